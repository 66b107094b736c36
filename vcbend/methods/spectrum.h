// What the methods ask of a symmetric matrix's spectrum. "Smallest
// eigenvalue at least r" is decided by a Cholesky factorisation of M - r I,
// several times cheaper than an eigen decomposition; the smallest eigenvalue
// itself, for the summary and the search for the best factor, comes from the
// symmetric eigen solver without eigenvectors.
#pragma once

#include <Eigen/Core>

namespace vcbend {

// Whether every element is a finite number.
bool allFinite(const Eigen::MatrixXd& a);

// Whether a - r I is positive definite: its Cholesky factorisation finds
// every pivot above 0. a must be finite.
bool smallestAtLeast(const Eigen::MatrixXd& a, double r);

// The smallest eigenvalue of the symmetric matrix a (its lower triangle is
// read); a not-a-number when the solver does not converge.
double smallestEigenvalue(const Eigen::MatrixXd& a);

// The smallest eigenvalue of a, given a value `below` under it (a - below I
// positive definite), without a full decomposition where a is large: inverse
// iteration with the Cholesky factor of a - below I gives a Rayleigh
// quotient rho, never below the smallest eigenvalue, and a second Cholesky
// factorisation proves a - (rho - margin) I positive definite, margin =
// 1e-10 |rho| + n eps max|a|; rho is returned, within that margin of the
// smallest eigenvalue (and of smallestEigenvalue, whose own error is of the
// order n eps max|a|). Where a is small, where `below` is not below, or where
// the iteration does not settle within the margin, smallestEigenvalue;
// `bounded` (where given) says whether the bound was proved. `start`, where
// given, is a vector close to the smallest eigenvalue's eigenvector to
// iterate from.
double smallestEigenvalueAbove(const Eigen::MatrixXd& a, double below, bool* bounded = nullptr,
                               const Eigen::VectorXd* start = nullptr);

// The order from which smallestEigenvalueAbove iterates; below it the full
// decomposition costs no more, and gives the bits it always gave.
constexpr Eigen::Index IterateFromOrder = 100;

}  // namespace vcbend
