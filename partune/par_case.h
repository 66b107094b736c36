// What partune's dialog and input file give the rest of the run.
#pragma once

#include <string>

#include "matrix/trait_matrix.h"

constexpr int OptimizedProcedure = 1;
constexpr int FixedProcedure = 2;

struct ParCase {
    std::string infile;  // as answered, without trailing blanks
    std::string outfile;  // as answered, without trailing blanks
    double cr = 0;  // coefficient of relationship
    int procedure = 0;  // OptimizedProcedure or FixedProcedure
    double factor = 0;  // the typed bending factor (fixed procedure)
    std::string title;  // 80 characters, the last a blank
    int n = 0;
    TraitMatrix vcg;  // additive genetic component as read, mirrored
    TraitMatrix vce;  // residual VC-matrix, mirrored
    TraitMatrix prior;  // prior heritabilities and genetic correlations
    int weighting = 0;  // 1 equal, 2 different, 0 not asked
    TraitVector weights;
};

inline bool isFixed(const ParCase& c) { return c.procedure == FixedProcedure; }
