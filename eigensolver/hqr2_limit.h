// hqr2 with the number of double steps allowed per eigenvalue as a parameter.
// The programs only use hqr2 (limit QrStepLimit); tests use a smaller limit to
// reach the give-up path on matrices whose iteration count is known.
#pragma once

#include "eigensolver/eigensolver.h"

constexpr int QrStepLimit = 100;

int hqr2limit(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre,
              TraitVector& evim, TraitMatrix& vec, CountVector& cnt, double eps, int maxits);
