// The seeded inputs every benchmark runs on, so that our code and LAPACK
// time the same matrices: estimated VC-matrices (symmetric, not always
// positive definite, as covtune solves them), general matrices with complex
// roots, and one thirty-trait case for each program's search.
#pragma once

#include <array>

#include "covtune/bend_case.h"
#include "matrix/trait_matrix.h"
#include "partune/par_case.h"

constexpr std::array<int, 4> BenchOrders{5, 10, 20, 30};

enum class MatrixKind { Covariance, General };

// Symmetric: a positive definite product L L' / n with symmetric noise on
// top, so that some roots may be negative. General: every element uniform
// in [-1, 1), with complex pairs among the roots.
TraitMatrix benchMatrix(MatrixKind kind, int n);

// Thirty traits, a required smallest eigenvalue that no trial reaches, so
// bendsearch makes all 1001 trials.
BendCase covtuneCase();

// Thirty traits, the optimized procedure, half-sib relationship, prior
// parameters and unequal weights; every trial phenotypic matrix is
// positive definite.
ParCase partuneCase();
