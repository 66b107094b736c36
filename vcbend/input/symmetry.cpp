#include "vcbend/input/symmetry.h"

#include "textio/csv.h"
#include "textio/printable.h"

namespace vcbend {

namespace {

// "(2, 1)" for row 1, column 0 (appended piece by piece: GCC 12 warns of
// an overlap that is not there in "(" + std::to_string(...)).
std::string cellText(long i, long j)
{
    std::string text(1, '(');
    text += std::to_string(i + 1);
    text += ", ";
    text += std::to_string(j + 1);
    text += ')';
    return text;
}

// A name as a message shows it: quoted, control bytes escaped, cut after 40
// characters.
std::string shownName(const std::string& name)
{
    constexpr std::size_t Shown = 40;
    return name.size() <= Shown ? quotedName(name) : quotedName(name.substr(0, Shown)) + "...";
}

}  // namespace

std::string asymmetryText(const std::string& what, const Asymmetry& a, const std::vector<std::string>& names,
                          const std::function<std::string(long, long)>& cell,
                          const std::function<std::string(long)>& trait)
{
    const auto i = static_cast<std::size_t>(a.row);
    const auto j = static_cast<std::size_t>(a.column);
    const std::string traits = i < names.size() && j < names.size()
                                   ? shownName(names[i]) + " and " + shownName(names[j])
                                   : "traits " + trait(a.row) + " and " + trait(a.column);
    return what + " is not symmetric: " + cell(a.row, a.column) + " is " + shortestDecimal(a.below) + " but " +
           cell(a.column, a.row) + " is " + shortestDecimal(a.above) + " (" + traits +
           "); they may differ by at most " + shortestDecimal(a.allowed) +
           ", 1e-9 of the larger of the two and of the root of the product of the two traits' variances";
}

std::string asymmetryText(const std::string& what, const Asymmetry& a, const std::vector<std::string>& names)
{
    return asymmetryText(what, a, names, cellText, [](long t) { return std::to_string(t + 1); });
}

}  // namespace vcbend
