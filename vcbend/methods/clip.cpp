// Clipping: where few eigenvalues lie below the floor, by the eigenvectors
// of those alone (low_eigenvectors.h) as a correction of low rank; else by a
// full symmetric eigen decomposition (symmetric.h), the
// eigenvalues below the floor raised and the matrix rebuilt.
//
// On a correlation matrix the clipped matrix is rescaled to a unit
// diagonal, D^-1/2 C' D^-1/2 with D the clipped diagonal. For any unit x,
// x' D^-1/2 C' D^-1/2 x = y' C' y with |y|^2 >= 1 / max D, so a floor f
// above 0 becomes at least f / max D: clipping at the f that solves
// f = r max D(f) (D grows with f, by less than f does) gives at least r
// after the rescaling, in one decomposition rather than rounds of
// clipping and rescaling.
#include "vcbend/methods/clip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "vcbend/methods/low_eigenvectors.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/spectrum.h"
#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

// Every eigenvalue, and the eigenvectors of the lowest of them.
struct LowPairs {
    Eigen::VectorXd values;  // ascending
    Eigen::MatrixXd vectors;  // n x m: of values(0 .. m-1)
    bool full = false;  // every eigenvector, from the full decomposition
};

Eigen::Index countBelow(const Eigen::VectorXd& lambda, double floor)
{
    Eigen::Index m = 0;
    while (m < lambda.size() && lambda(m) < floor)
        ++m;
    return m;
}

// Whether the vectors found by inverse iteration are orthonormal
// eigenvectors of a for the lowest eigenvalues, to a few hundred times the
// rounding of a full decomposition. Exactly tied eigenvalues (a diagonal or
// block-diagonal matrix, a singular genomic relationship matrix) and a
// tridiagonal form that splits into blocks can leave inverse iteration with
// vectors that span too little of an eigenspace; the full decomposition is
// then taken instead. The test costs one product of a with the vectors.
bool arePairs(const Eigen::MatrixXd& a, const Eigen::VectorXd& lambda, const Eigen::MatrixXd& y)
{
    const Eigen::Index m = y.cols();
    if (m == 0)
        return true;
    if (!y.allFinite())
        return false;
    const double n = static_cast<double>(a.rows());
    const double tolerance = 100 * n * std::numeric_limits<double>::epsilon();
    const double scale = std::max(std::abs(lambda(0)), std::abs(lambda(lambda.size() - 1)));
    Eigen::MatrixXd residual;
    symmetricTimes(a, y, residual);
    residual -= y * lambda.head(m).asDiagonal();
    if (!(residual.colwise().norm().maxCoeff() <= tolerance * scale))
        return false;
    Eigen::MatrixXd gram;
    multiply(y, true, y, gram);
    gram -= Eigen::MatrixXd::Identity(m, m);
    return gram.cwiseAbs().maxCoeff() <= tolerance;
}

// A clipping's eigenpairs, the vectors of the eigenvalues below the bound
// that `boundOf` sets from the eigenvalues. By the low-rank path where
// those are few: from the order where the iteration pays (IterateFromOrder)
// up to half of the spectrum, below it a quarter (at small orders the full
// decomposition costs next to nothing and keeps the bits it always gave);
// the inverse iteration and the back-transformation of n/2 vectors still
// cost less than the full decomposition with every eigenvector, about 1 s
// at n = 1000. `full` takes the full decomposition whatever the spectrum.
template <class Bound>
bool lowPairs(const Eigen::MatrixXd& a, const LowSpectrum* spectrum, Bound boundOf, LowPairs& out, bool full = false)
{
    const Eigen::Index n = a.rows();
    const Eigen::Index most = n >= IterateFromOrder ? n / 2 : n / 4;
    LowSpectrum own;
    if (!full && spectrum == nullptr && own.compute(a))
        spectrum = &own;
    if (!full && spectrum != nullptr) {
        const Eigen::VectorXd& lambda = spectrum->values();
        const Eigen::Index m = countBelow(lambda, boundOf(lambda));
        // Inverse iteration first, the cheaper; where its vectors are not
        // eigenpairs (a many-fold eigenvalue, as of a rank-deficient
        // matrix), dstemr's relatively robust representations, which need
        // LAPACK; the full decomposition last.
        for (const TridiagonalVectors by : {TridiagonalVectors::InverseIteration, TridiagonalVectors::Representations}) {
            if (m > most || (by == TridiagonalVectors::Representations && !haveLapack()))
                break;
            if (spectrum->lowestVectors(m, out.vectors, by) && arePairs(a, lambda, out.vectors)) {
                out.values = lambda;
                out.full = false;
                return true;
            }
        }
    }
    SymmetricEigen solver;
    if (!decomposeSymmetric(a, solver))
        return false;
    out.values = std::move(solver.values);
    out.vectors = std::move(solver.vectors);
    out.full = true;
    return true;
}

// How many eigenvectors a floor lifts, never more than the pairs hold (the
// bound they were found for lies above every floor the method reaches; a
// rounding beyond it must not read past them, and the proof of the result
// then refuses what comes of it).
Eigen::Index lifted(const LowPairs& pairs, double floor)
{
    return std::min(countBelow(pairs.values, floor), pairs.vectors.cols());
}

// max|lambda| of an ascending spectrum.
double largestMagnitude(const Eigen::VectorXd& lambda)
{
    return std::max(std::abs(lambda(0)), std::abs(lambda(lambda.size() - 1)));
}

// The floor raised by a rounding margin of n eps max|lambda|, so that the
// rebuilt matrix's own smallest eigenvalue does not come out below the
// floor by the rounding of the rebuilding.
double withMargin(double floor, const Eigen::VectorXd& lambda)
{
    return floor +
           static_cast<double>(lambda.size()) * std::numeric_limits<double>::epsilon() * largestMagnitude(lambda);
}

// a with the eigenvalues below `raised` raised to it: a + Y diag(raised -
// lambda) Y' over their eigenvectors, or the whole rebuild from a full
// decomposition; exactly symmetric.
Eigen::MatrixXd rebuilt(const Eigen::MatrixXd& a, const LowPairs& pairs, double raised)
{
    const Eigen::Index n = a.rows();
    if (pairs.full) {
        const Eigen::VectorXd kept = pairs.values.array().max(raised);
        const Eigen::MatrixXd& q = pairs.vectors;
        // Made symmetric in its own storage: each pair is read, then
        // written, once.
        Eigen::MatrixXd whole = q * kept.asDiagonal() * q.transpose();
        for (Eigen::Index j = 0; j < n; ++j)
            for (Eigen::Index i = j + 1; i < n; ++i)
                whole(j, i) = whole(i, j) = (whole(i, j) + whole(j, i)) / 2;
        return whole;
    }
    Eigen::MatrixXd clipped(n, n);
    const Eigen::Index m = lifted(pairs, raised);
    // Nothing lifted: the matrix as it is (and no product with an inner
    // dimension of 0, which Eigen's blocking divides by).
    if (m == 0)
        return a;
    // a + (Y L^1/2)(Y L^1/2)' with L the lifts, all above 0: the lower
    // triangle alone, half the products of the whole, mirrored.
    const Eigen::VectorXd root = (raised - pairs.values.head(m).array()).sqrt().matrix();
    const Eigen::MatrixXd scaled = pairs.vectors.leftCols(m) * root.asDiagonal();
    clipped.triangularView<Eigen::Lower>() = a;
    addLowerProduct(scaled, clipped);
    clipped.triangularView<Eigen::StrictlyUpper>() = clipped.transpose();
    return clipped;
}

// The floor f for a correlation matrix that keeps `target` after the
// rescaling: the least f with f >= target max_i D_i(f), D_i(f) = a_ii +
// sum over lambda_k < f of y_ik^2 (f - lambda_k). g(f) = f - target max
// D(f) is concave (each D_i is convex) and rises with slope at least
// 1 - target, so Newton's steps from f = target stay below its root and
// reach it, the function being piecewise linear, in a few steps. A target
// not above 0 needs no rise: the diagonal only grows, and a floor below 0
// only moves towards 0 by the rescaling.
double floorKeptByRescaling(const Eigen::MatrixXd& a, const LowPairs& pairs, double target)
{
    double f = target;
    for (int step = 0; step < 100 && target > 0; ++step) {
        const Eigen::Index m = lifted(pairs, f);
        const auto y = pairs.vectors.leftCols(m);
        const Eigen::VectorXd lift = (f - pairs.values.head(m).array()).matrix();
        const Eigen::VectorXd diagonal = a.diagonal() + y.array().square().matrix() * lift;
        Eigen::Index largest = 0;
        const double next = target * diagonal.maxCoeff(&largest);
        if (!(next > f))
            break;  // g(f) >= 0: f keeps the target
        const double slope = 1 - target * y.row(largest).squaredNorm();
        f = std::max(next, f + (next - f) / slope);
    }
    return f;
}

// A close upper bound of the clipped matrix's smallest eigenvalue and a
// vector close to its eigenvector, from the lifted eigenvectors Y alone.
struct LowestEstimate {
    double value = std::numeric_limits<double>::quiet_NaN();  // none where nothing was lifted
    Eigen::VectorXd vector;
};

// On the covariance scale the lifted eigenvectors span the eigenspace of
// the floor, the smallest eigenvalue. After the rescaling, over x = D^1/2 Y
// z the Rayleigh quotient is f |z|^2 / z' Y' D Y z, least at f / the
// largest eigenvalue of Y' D Y, for z its eigenvector: the lifted
// eigenvectors span an eigenspace of the clipped matrix, so x stays close
// to the lowest eigenvectors and the quotient close to the eigenvalue.
LowestEstimate lowestEstimate(const LowPairs& pairs, double floor, const Eigen::MatrixXd& clipped, bool rescaled)
{
    LowestEstimate estimate;
    const Eigen::Index m = lifted(pairs, floor);
    if (m == 0)
        return estimate;
    const auto y = pairs.vectors.leftCols(m);
    if (!rescaled) {
        estimate.value = floor;
        estimate.vector = y.col(0);
        return estimate;
    }
    const Eigen::VectorXd d = clipped.diagonal();
    const Eigen::MatrixXd gram = y.transpose() * (d.asDiagonal() * y);
    SymmetricEigen solver;
    if (!decomposeSymmetric(gram, solver))
        return estimate;
    estimate.value = floor / solver.values(m - 1);
    estimate.vector = d.array().sqrt().matrix().asDiagonal() * (y * solver.vectors.col(m - 1));
    return estimate;
}

// Whether m meets the required value, and from the order where the method
// proves it (IterateFromOrder), its smallest eigenvalue: one Cholesky
// factorisation proves m - p I positive definite at p = the larger of the
// required value and estimate - margin, margin = 1e-8 |estimate| + 2
// `rounding` (a hundred times finer than the summary's six digits, and
// twice the rounding of the rebuilding), which puts the eigenvalue between
// p and the estimate. Where the estimate is not that close, inverse
// iteration from its vector finds the eigenvalue (smallestEigenvalueAbove,
// which also tests the required value); below that order only the required
// value is tested and the summary finds the eigenvalue itself.
bool meetsFloor(const Eigen::MatrixXd& m, double required, const LowestEstimate& estimate, double rounding,
                std::optional<double>& smallest)
{
    if (m.rows() < IterateFromOrder || !std::isfinite(estimate.value))
        return smallestAtLeast(m, required);
    const double rho = estimate.value;
    const double p = std::max(required, rho - (1e-8 * std::abs(rho) + 2 * rounding));
    if (smallestAtLeast(m, p)) {
        smallest = rho;
        return true;
    }
    if (p == required)
        return false;
    bool bounded = false;
    smallest = smallestEigenvalueAbove(m, required, &bounded, &estimate.vector);
    return bounded || smallestAtLeast(m, required);
}

// Whether a meets the floor as it is. Decided by a Cholesky factorisation,
// except where the spectrum, already found for the clipping, puts the
// smallest eigenvalue far below it (by 1e-8 of the largest magnitude, many
// times the rounding of either).
bool alreadyMeets(const Eigen::MatrixXd& a, double required, const LowSpectrum* spectrum)
{
    if (spectrum != nullptr) {
        const Eigen::VectorXd& lambda = spectrum->values();
        if (lambda(0) < required - 1e-8 * largestMagnitude(lambda))
            return false;
    }
    return smallestAtLeast(a, required);
}

}  // namespace

bool clipOnce(const Eigen::MatrixXd& a, double floor, Eigen::MatrixXd& clipped, double* smallest)
{
    LowPairs pairs;
    if (!lowPairs(a, nullptr, [floor](const Eigen::VectorXd& lambda) { return withMargin(floor, lambda); }, pairs))
        return false;
    if (smallest != nullptr)
        *smallest = pairs.values(0);
    clipped = rebuilt(a, pairs, withMargin(floor, pairs.values));
    return true;
}

MethodResult clipEigenvalues(const Eigen::MatrixXd& a, const MethodSettings& settings)
{
    const bool unitDiagonal = settings.unitDiagonal;
    const double required = settings.required;
    MethodResult result;
    // From the order where the clipping takes the low-rank path, the
    // spectrum comes first: it often tells at once that the matrix falls
    // short, and the clipping goes on from it.
    LowSpectrum spectrum;
    const bool spectrumFirst = !settings.fullDecomposition && a.rows() >= IterateFromOrder && spectrum.compute(a);
    // A matrix that already meets the floor is left as it is, bit for bit.
    if (alreadyMeets(a, required, spectrumFirst ? &spectrum : nullptr)) {
        result.outcome = Outcome::Reached;
        result.matrix = a;
        result.iterations = 0;
        return result;
    }
    // A unit diagonal makes the eigenvalues' mean 1, so none is above 1
    // unless all are 1: the identity is then the best there is.
    if (unitDiagonal && required >= 1) {
        result.matrix = Eigen::MatrixXd::Identity(a.rows(), a.cols());
        result.outcome = required == 1 ? Outcome::Reached : Outcome::NotReached;
        result.iterations = 0;
        return result;
    }
    // The value with the rebuilding's rounding margin. On a unit diagonal
    // the margin, n eps max|lambda| of the matrix before the rescaling,
    // shrinks with it: where a huge spectrum (a correlation of 1e16) makes
    // it as large as the value, twice the value is aimed at instead and the
    // proof of the result decides, so that the floor stays below 1 and the
    // rescaling's fixed point exists.
    const auto target = [&](const Eigen::VectorXd& lambda) {
        const double t = withMargin(required, lambda);
        return unitDiagonal && required > 0 ? std::min(t, 2 * required) : t;
    };
    // One round meets the floor but where rounding takes the rescaled
    // matrix just below it; the next round then starts from there.
    Eigen::MatrixXd current;
    bool reached = false;
    for (int round = 1; round <= ClipRounds && !reached; ++round) {
        const Eigen::MatrixXd& from = round == 1 ? a : current;
        LowPairs pairs;
        // On the correlation scale the floor rises to at most t (1 -
        // lambda_min) / (1 - t), t the floor with its margin: no diagonal
        // element grows by more than f - lambda_min.
        const auto boundOf = [&](const Eigen::VectorXd& lambda) {
            const double t = target(lambda);
            return unitDiagonal && t > 0 ? t * (1 - lambda(0)) / (1 - t) * (1 + 1e-12) : t;
        };
        if (!lowPairs(from, round == 1 && spectrumFirst ? &spectrum : nullptr, boundOf, pairs,
                      settings.fullDecomposition)) {
            result.problem = "the eigen solver did not converge";
            return result;
        }
        if (round == 1) {
            result.smallestBefore = pairs.values(0);
            result.aimedAt = target(pairs.values);
            spectrum.release();
        }
        const double floor = unitDiagonal ? floorKeptByRescaling(from, pairs, target(pairs.values))
                                          : target(pairs.values);
        Eigen::MatrixXd clipped = rebuilt(from, pairs, floor);
        // Below a floor of 0 a clipped variance can be 0, and then there is
        // no unit diagonal to rescale to.
        if (unitDiagonal && firstNonPositiveVariance(clipped) >= 0) {
            result.problem = "clipping at a floor not above 0 left a variance of 0";
            return result;
        }
        const LowestEstimate estimate = lowestEstimate(pairs, floor, clipped, unitDiagonal);
        // The vectors are spent: the test below needs room for a copy.
        pairs.vectors = Eigen::MatrixXd();
        if (unitDiagonal)
            toCorrelationInPlace(clipped);
        current = std::move(clipped);
        result.iterations = round;
        result.smallestAfter.reset();
        reached = meetsFloor(current, required, estimate, target(pairs.values) - required, result.smallestAfter);
        if (!unitDiagonal)
            break;
    }
    result.matrix = std::move(current);
    result.outcome = reached ? Outcome::Reached : Outcome::NotReached;
    return result;
}

MethodResult clipKeptFigures()
{
    MethodResult result;
    result.outcome = Outcome::Reached;
    result.iterations = 0;
    return result;
}

}  // namespace vcbend
