// std::to_chars without a format (number_chars.h) gives the shortest text that reads back as
// the same double, independent of the locale; only the not-a-numbers are
// written by hand, without the sign that to_chars would give some of them.
#include "csv.h"

#include <cmath>

#include "textio/number_chars.h"

void appendShortestDecimal(std::string& text, double v)
{
    if (std::isnan(v)) {
        text += "nan";
        return;
    }
    char digits[64];
    const auto result = textio::writeShortest(digits, digits + sizeof digits, v);
    text.append(digits, result.ptr);
}

std::string shortestDecimal(double v)
{
    std::string text;
    appendShortestDecimal(text, v);
    return text;
}

std::string matrixCsv(const TraitMatrix& m, int n)
{
    std::string csv;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            if (j > 1)
                csv += ',';
            appendShortestDecimal(csv, m(i, j));
        }
        csv += '\n';
    }
    return csv;
}
