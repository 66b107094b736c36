// covtune's report file, one write operation per line group. Matrix rows and
// eigenvalue lists share one layout of 80 fields of 12: with at most 30
// values the fields run out first, so a row is one line and no empty line
// follows it. Captions carry a leading blank; value lines do not.
#include "report.h"

#include <vector>

#include "textio/run.h"

namespace {

const Layout titleLine{skip(1), chars(79), newline()};
const Layout origCaption{skip(1), text("Original VC-matrix (lower triangle):")};
const Layout origUnderline{skip(1), group(36, {text("=")})};
const Layout values{repeat(80, fixed(12, 4))};
const Layout origEigCaption{newline(), skip(1), text("Eigenvalues of original VC-matrix:")};
const Layout origEigUnderline{skip(1), group(34, {text("=")})};
const Layout refCaption{newline(), newline(), skip(1), text("Reference VC-matrix (lower triangle):")};
const Layout refUnderline{skip(1), group(37, {text("=")})};
const Layout refEigCaption{newline(), skip(1), text("Eigenvalues of reference VC-matrix:")};
const Layout refEigUnderline{skip(1), group(35, {text("=")})};
const Layout separator{newline(), skip(1), group(70, {text("*")}), newline()};
const Layout bentCaption{skip(1), text("VC-matrix after bending with factor "), fixed(5, 3), text(" (lower triangle):")};
const Layout bentUnderline{skip(1), group(59, {text("=")})};
const Layout bentEigCaption{newline(), skip(1), text("Eigenvalues of VC-matrix after bending:")};
const Layout bentEigUnderline{skip(1), group(39, {text("=")})};
const Layout hint1{newline(), skip(1), text("Hint: The required limit of the lowest eigenvalue was failed because")};
const Layout hint2{skip(1), text("either the chosen value was above its theoretical possible limit")};
const Layout hint3{skip(1), text("(mean of eigenvalues of the original VC-matrix) or of lacking properties")};
const Layout hint4{skip(1), text("of the used reference matrix!")};

// One statement per row: row i holds columns 1 to i.
void lowerTriangle(const TraitMatrix& m, int n)
{
    std::vector<Value> row;
    for (int i = 1; i <= n; ++i) {
        row.clear();
        for (int j = 1; j <= i; ++j)
            row.emplace_back(m(i, j));
        report(values, row);
    }
}

void eigenvalues(const TraitVector& v, int n)
{
    std::vector<Value> list;
    for (int i = 1; i <= n; ++i)
        list.emplace_back(v(i));
    report(values, list);
}

}  // namespace

void covreport(const BendCase& c, const BendOutcome& outcome)
{
    report(titleLine, {Value(c.title)});
    report(origCaption);
    report(origUnderline);
    lowerTriangle(c.orig, c.n);
    report(origEigCaption);
    report(origEigUnderline);
    eigenvalues(outcome.origeig, c.n);

    report(refCaption);
    report(refUnderline);
    lowerTriangle(c.ref, c.n);
    report(refEigCaption);
    report(refEigUnderline);
    eigenvalues(outcome.refeig, c.n);

    report(separator);
    report(bentCaption, {outcome.factor});
    report(bentUnderline);
    lowerTriangle(outcome.bent, c.n);
    report(bentEigCaption);
    report(bentEigUnderline);
    eigenvalues(outcome.benteig, c.n);

    if (outcome.missed) {
        report(hint1);
        report(hint2);
        report(hint3);
        report(hint4);
    }
}
