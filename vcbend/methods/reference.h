// Bending towards a reference matrix on the grid of factors 0, 0.001, ...,
// 1: the result is the first trial (1 - f) V + f s R whose smallest
// eigenvalue reaches the required value, with s = trace(inverse(R) V) / n,
// as covtune bends. The smallest eigenvalue of the trial is concave in f, so
// the factors that reach the value form one run of the grid: the search
// finds a grid point inside that run (or the best point when there is none)
// and bisects below it, deciding each trial by one Cholesky factorisation
// instead of scanning up to 1001 eigen decompositions.
#pragma once

#include <limits>
#include <optional>

#include <Eigen/Core>

#include "vcbend/methods/method_result.h"

namespace vcbend {

// A reference matrix, held whole or, for a diagonal one (the identity, the
// variances), as its diagonal alone: at n = 5000 a whole one is 200 MB. Its
// elements off the diagonal are then 0.0, as a whole diagonal one's are.
class Reference {
public:
    Reference(const Eigen::MatrixXd& whole) : whole(&whole), n(whole.rows()) {}  // NOLINT: a matrix is one
    static Reference diagonal(const Eigen::VectorXd& d) { return Reference(d); }

    Eigen::Index rows() const { return n; }
    double operator()(Eigen::Index i, Eigen::Index j) const
    {
        return whole != nullptr ? (*whole)(i, j) : i == j ? (*diagonalOnly)(i) : 0.0;
    }
    bool isDiagonal() const;
    double largestMagnitude() const;
    // The whole matrix; nullptr for one held as its diagonal.
    const Eigen::MatrixXd* matrix() const { return whole; }

private:
    explicit Reference(const Eigen::VectorXd& d) : diagonalOnly(&d), n(d.size()) {}

    const Eigen::MatrixXd* whole = nullptr;
    const Eigen::VectorXd* diagonalOnly = nullptr;
    Eigen::Index n = 0;
};

constexpr double GridStep = 0.001;  // the double nearest to 0.001
constexpr int GridLast = 1000;  // trial k has the factor GridStep x k, k = 0 .. GridLast

// s = trace(inverse(r) v) / n; nothing when r is not positive definite.
std::optional<double> meanScale(const Eigen::MatrixXd& v, const Reference& r);

// Trial k: every element c1 v(i, j) + c2 r(i, j), c1 = 1 - f, c2 = f s,
// f = GridStep x k (one multiplication, so trial GridLast has exactly 1);
// computed on the lower triangle and mirrored. With `unitDiagonal` (v and r
// correlation matrices) divided by its diagonal c1 + c2, so that it is a
// correlation matrix again.
Eigen::MatrixXd gridTrial(const Eigen::MatrixXd& v, const Reference& r, double s, int k,
                          bool unitDiagonal = false);

struct GridSearch {
    // The first trial proved to reach the value, or the best when none does
    // (the largest smallest eigenvalue, the smallest factor on ties).
    int k = 0;
    bool reached = false;
    int decompositions = 0;  // Cholesky factorisations and eigen decompositions made
    bool failed = false;  // the eigen solver did not converge on a trial
    // The found trial's smallest eigenvalue, where the search proved it
    // within a relative 1e-8 (and n eps rounding).
    std::optional<double> smallestAfter;
};

// The search on the grid for the first trial whose smallest eigenvalue is
// proved at least `required` (certificate.h). It differs from a scan of
// every trial only where a trial's smallest eigenvalue lies within rounding
// of `required`.
//
// With `unitDiagonal` and the identity as r, the trials are (1 - f) v + f I,
// whose smallest eigenvalue is (1 - f) lambda + f: given `smallestOfV`
// (lambda) the search starts at the first factor that this puts at the
// value and confirms it with two proofs, the bisection running only where
// they disagree (guessesInClosedForm says where it applies). The factor
// found is the one the search finds without it.
GridSearch firstGridPoint(const Eigen::MatrixXd& v, const Reference& r, double s, double required,
                          bool unitDiagonal = false,
                          double smallestOfV = std::numeric_limits<double>::quiet_NaN());

// Whether the search above takes its first factor in closed form.
bool guessesInClosedForm(const Reference& r, bool unitDiagonal);

// The method: v bent towards *settings.reference, or the diagonal matrix of
// *settings.referenceDiagonal (which must be positive definite), until
// settings.required is reached.
MethodResult bendTowardsReference(const Eigen::MatrixXd& v, const MethodSettings& settings);

// An input proved to meet the value: factor 0, found by the one proof.
MethodResult referenceKeptFigures();

}  // namespace vcbend
