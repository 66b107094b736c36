// std::to_chars without a format gives the shortest text that reads back as
// the same double, independent of the locale; only the not-a-numbers are
// written by hand, without the sign that to_chars would give some of them.
#include "csv.h"

#include <charconv>
#include <cmath>

#include "textio/printable.h"

std::string shortestDecimal(double v)
{
    if (std::isnan(v))
        return "nan";
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
}

void exportMatrix(Run& run, const std::string& name, const TraitMatrix& m, int n)
{
    // Replacing the input or the report by a matrix would lose them.
    if (const char* role = run.roleOf(name))
        run.fail("export file " + quotedName(name) + " is the " + role);
    ReplacedFile& file = run.openOutput(name, "export file");
    run.write(file, matrixCsv(m, n));
}

std::string matrixCsv(const TraitMatrix& m, int n)
{
    std::string csv;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (j > 1)
                csv += ',';
            csv += shortestDecimal(m(i, j));
        }
        csv += '\n';
    }
    return csv;
}
