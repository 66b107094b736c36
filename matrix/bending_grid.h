// The grid of trial bending factors and the scale of the matrix bent
// towards, shared by both programs' searches. Each factor is one product
// BendStep x k, never a running sum, so trial 1000 is exactly 1.
#pragma once

#include "matrix/trait_matrix.h"

constexpr double BendStep = 0.001;
constexpr int BendTrials = 1001;

// trace(targetInverse x source) / n, the mean root of inverse(target) x
// source; the diagonal is summed from 0 in increasing i. The product is
// formed in `product`, which the caller owns.
double meanscale(const TraitMatrix& targetInverse, const TraitMatrix& source, int n, TraitMatrix& product);
