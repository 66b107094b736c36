// A proof, not an estimate, that a symmetric matrix of doubles has every
// eigenvalue at least p: a floating-point Cholesky factorisation of A - pI
// shifted further down by a bound on that factorisation's own rounding
// (Rump, "Verification of positive definiteness", BIT 46, 2006), which
// succeeds only where the exact A - pI is positive definite. A diagonal
// matrix needs no factorisation: its eigenvalues are its diagonal.
//
// The correlation form of a matrix W is D^-1/2 W D^-1/2 in exact
// arithmetic; it is proved on the doubles that toCorrelation gives, with the
// rounding of that rescaling bounded and added to the shift.
#pragma once

#include <optional>

#include <Eigen/Core>

namespace vcbend {

// Whether every eigenvalue of the exact matrix a (its lower triangle read,
// every element finite) is proved to be at least p. A matrix handed over
// (a trial made for the test alone) is factorised in its own storage, and
// left unspecified; any other is copied for the factorisation.
bool provedAtLeast(const Eigen::MatrixXd& a, double p);
bool provedAtLeast(Eigen::MatrixXd&& a, double p);

// Whether every eigenvalue of the exact correlation matrix of w (every
// variance above 0) is proved to be at least p; the correlation form is
// made once, and factorised in its own storage.
bool correlationProvedAtLeast(const Eigen::MatrixXd& w, double p);

// The largest value the proof of a at p needs below its smallest eigenvalue
// for the factorisation to succeed whatever its rounding, for a matrix of
// this order and diagonal: a method that aims this far above the required
// value (and above its own rounding) makes a result that the proof passes.
double proofMargin(const Eigen::MatrixXd& a, double p, bool correlation);

// The margin a method aims above p by for a result with this diagonal
// (on the correlation scale, of the variances' count only): what the proof
// takes for a positive semidefinite result, whatever its other elements.
// On the covariance scale each trait has its own: the least, which suits a
// smallest eigenvalue whose eigenvector lies on the smallest variances (the
// largest variance's, 3 for a variance of 1e16, would put a value of 0.5 out
// of every method's reach), or with `largest` the largest, which suits any.
double aimMargin(const Eigen::VectorXd& diagonal, double p, bool correlation, bool largest);

struct Certificate {
    bool reached = false;  // the smallest eigenvalue is proved at least the required value
    // The largest value proved below the smallest eigenvalue (the required
    // value, or closer to `estimate` where that was proved); nothing where
    // neither was.
    std::optional<double> proven;
};

// The proof for a written matrix: on its correlation form with
// `correlation`, else as it is; `estimate` is its computed smallest
// eigenvalue on that scale, from which a bound closer than `required` is
// tried first.
Certificate certify(const Eigen::MatrixXd& written, bool correlation, double required, double estimate);

}  // namespace vcbend
