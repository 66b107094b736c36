// Clipping: the eigenvalues below the floor raised to it and the matrix
// rebuilt from its eigen decomposition, the rest of the spectrum and every
// eigenvector kept. This is the smallest change in the Frobenius norm that
// gives a matrix whose eigenvalues are all at least the floor.
#pragma once

#include <Eigen/Core>

#include "vcbend/methods/method_result.h"

namespace vcbend {

// One clipping of a at `floor`, rebuilt as Q diag(max(lambda, floor')) Q^T
// and made exactly symmetric. floor' lies above the floor by a rounding
// margin of n eps max|lambda|, so that the rebuilt matrix's own smallest
// eigenvalue does not come out below the floor by the rounding of the
// rebuilding. False when the eigen solver does not converge. With
// `smallest`, a's smallest eigenvalue from the decomposition made.
bool clipOnce(const Eigen::MatrixXd& a, double floor, Eigen::MatrixXd& clipped, double* smallest = nullptr);

// The method. With settings.unitDiagonal (a correlation matrix), the
// clipping is followed by the rescaling to a unit diagonal, which keeps the
// matrix positive definite but can lower its smallest eigenvalue: the floor
// is raised beforehand by what the rescaling can take (clip.cpp), so one
// round meets the value; a round that misses it by rounding is followed by
// another, for at most ClipRounds rounds.
constexpr int ClipRounds = 100;
MethodResult clipEigenvalues(const Eigen::MatrixXd& a, const MethodSettings& settings);

// An input proved to meet the value: no eigenvalue raised, no round.
MethodResult clipKeptFigures();

}  // namespace vcbend
