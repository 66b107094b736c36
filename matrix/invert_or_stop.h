// The inversion as the programs use it: a singular matrix cannot be gone on
// from, so it ends the run with the program's one-line message. Kept apart
// from minv so that the kernel itself stays free of any input and output.
#pragma once

#include <string_view>

#include "matrix/trait_matrix.h"

// Inverts the leading n x n block of a in place (minv); on a singular
// matrix shows `message` on a line of its own and ends the run with
// ExitNotComputable, before anything reaches the report file.
void invertOrStop(TraitMatrix& a, int n, std::string_view message);
