// What covtune's dialog and input file give the search and the report, and
// what the search gives the report. Plain records over fixed-capacity
// matrices: the run owns one of each for its whole length.
#pragma once

#include <string>

#include "matrix/trait_matrix.h"

struct BendCase {
    std::string infile;  // as answered, without trailing blanks
    std::string outfile;  // as answered, without trailing blanks
    std::string title;  // 80 characters, the last a blank
    int n = 0;
    TraitMatrix orig;  // original VC-matrix, lower triangle as read, mirrored
    TraitMatrix ref;  // reference VC-matrix, the same way
    double required = 0;  // required value of the smallest eigenvalue after bending
};

struct BendOutcome {
    TraitVector refeig;  // eigenvalues of ref, largest first
    TraitVector origeig;  // eigenvalues of trial 0 (orig itself), largest first
    double factor = 0;  // factor of the last trial made
    TraitMatrix bent;  // matrix of the last trial made, full n x n
    TraitVector benteig;  // its eigenvalues, largest first
    bool missed = false;  // all trials made and the last one still below required
};
