// A matrix as comma-separated text for other software: every value the
// shortest decimal that reads back as the same double, so a result travels
// without the rounding of the report's fixed fields.
#pragma once

#include <string>

#include "matrix/trait_matrix.h"

// The shortest decimal text of v that reads back (strtod, numpy, R) as v
// itself; "inf", "-inf" and "nan" for the values that have no digits.
std::string shortestDecimal(double v);

// The same text appended to `text`, without a string of its own: a large
// matrix's CSV is written a million values at a time.
void appendShortestDecimal(std::string& text, double v);

// The leading n x n block: n lines of n values separated by commas, each
// line ended by a line feed, no header.
std::string matrixCsv(const TraitMatrix& m, int n);
