// The driver between the command line and the methods. On the correlation
// scale both the matrix and a given reference are changed to correlations
// (the identity and the diagonal then both become the identity), and the
// result is scaled back with the input's own variances.
//
// A large matrix is hundreds of megabytes, so no copy lives longer than it
// must: the covariance scale works on the input itself, the correlation
// form is freed once the method is done with it (and made again for a
// retry), and the result is scaled back in its own storage. An input lent
// to the bending is folded into half its storage while a method works on
// its correlation form, and unfolded after.
#include "vcbend/bend.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "textio/number_chars.h"
#include "textio/csv.h"
#include "vcbend/methods/certificate.h"
#include "vcbend/methods/clip.h"
#include "vcbend/methods/reference.h"
#include "vcbend/methods/scale.h"
#include "vcbend/options.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {

double defaultRequired(const Eigen::MatrixXd& v, bool onCorrelation)
{
    if (onCorrelation)
        return DefaultMinEigenvalue;
    // The smallest variance, not the mean: with variances over orders of
    // magnitude a share of the mean can lie beyond the small traits' reach.
    // Only variances above 0 give a scale: a half-sib estimate of 0, or
    // below, is what the bending is to repair.
    double smallest = std::numeric_limits<double>::infinity();
    for (Eigen::Index i = 0; i < v.rows(); ++i)
        if (v(i, i) > 0)
            smallest = std::min(smallest, v(i, i));
    return std::isfinite(smallest) ? DefaultMinEigenvalue * smallest : std::numeric_limits<double>::quiet_NaN();
}

double suggestedRequired(const Eigen::MatrixXd& v)
{
    const double largest = v.size() > 0 ? v.cwiseAbs().maxCoeff() : 0.0;
    return largest > 0 && std::isfinite(largest) ? DefaultMinEigenvalue * largest : DefaultMinEigenvalue;
}

namespace {

Bent cannot(const std::string& problem)
{
    Bent b;
    b.problem = problem;
    return b;
}

// How many of the proof's margins a method aims above the value, and a
// retry after a refusal.
constexpr double AimMargins = 2;
constexpr double RetryMargins = 1000;

// The matrix on the scale the method works on: the input itself on the
// covariance scale; on the correlation scale its correlation form, made
// when asked for and freed once no step needs it.
class WorkingMatrix {
public:
    WorkingMatrix(const Eigen::MatrixXd& v, bool onCorrelation) : v(v), onCorrelation(onCorrelation) {}

    const Eigen::MatrixXd& get()
    {
        if (!onCorrelation)
            return v;
        if (correlations.size() == 0 && v.size() > 0)
            correlations = toCorrelation(v);
        return correlations;
    }
    void release() { correlations = Eigen::MatrixXd(); }

private:
    const Eigen::MatrixXd& v;
    bool onCorrelation;
    Eigen::MatrixXd correlations;
};

// The lower triangle of an input lent to the bending, column by column,
// while a method runs on its correlation form: half the storage of the
// matrix, unfolded into it bit for bit. Only an input whose two triangles
// are the same bits (as every matrix read or handed in is) is folded.
class FoldedInput {
public:
    explicit FoldedInput(Eigen::MatrixXd* lent)
    {
        if (lent == nullptr || !exactlySymmetric(*lent))
            return;
        const Eigen::Index n = lent->rows();
        lower.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n + 1) / 2);
        std::size_t k = 0;
        for (Eigen::Index j = 0; j < n; ++j)
            for (Eigen::Index i = j; i < n; ++i)
                lower[k++] = (*lent)(i, j);
        order = n;
        *lent = Eigen::MatrixXd();
        v = lent;
    }
    FoldedInput(const FoldedInput&) = delete;
    FoldedInput& operator=(const FoldedInput&) = delete;
    // Where the method ended by an exception (memory ran out): the input
    // back where there is room for it, else left empty, as the run then
    // ends for want of memory anyway.
    ~FoldedInput()
    {
        try {
            unfold();
        } catch (const std::bad_alloc&) {
        }
    }

    void unfold()
    {
        if (v == nullptr)
            return;
        v->resize(order, order);
        std::size_t k = 0;
        for (Eigen::Index j = 0; j < order; ++j)
            for (Eigen::Index i = j; i < order; ++i)
                (*v)(i, j) = (*v)(j, i) = lower[k++];
        std::vector<double>().swap(lower);
        v = nullptr;
    }

private:
    static bool exactlySymmetric(const Eigen::MatrixXd& m)
    {
        for (Eigen::Index j = 0; j < m.cols(); ++j)
            for (Eigen::Index i = j + 1; i < m.rows(); ++i)
                if (textio::bitCast<std::uint64_t>(m(i, j)) != textio::bitCast<std::uint64_t>(m(j, i)))
                    return false;
        return m.rows() == m.cols();
    }

    Eigen::MatrixXd* v = nullptr;
    Eigen::Index order = 0;
    std::vector<double> lower;
};

// The result for an input proved to meet the value: the input, with the
// figures of a method that had nothing to do.
Bent keptAsProved(const Eigen::MatrixXd& v, WorkingMatrix& work, const BendRequest& request)
{
    Bent b;
    b.outcome = Outcome::Reached;
    b.method = request.method->keptFigures();
    b.method.outcome = Outcome::Reached;
    b.smallestBefore = b.smallestAfter = smallestEigenvalue(work.get());
    work.release();
    b.matrix = v;
    const Certificate c = certify(v, request.onCorrelation, request.required, b.smallestAfter);
    b.provenSmallest = c.proven;
    return b;
}

// One run of the method and the proof on what it writes: the outcome is
// Reached only where both the method and the proof say so.
Bent run(const Eigen::MatrixXd& v, Eigen::MatrixXd* lent, WorkingMatrix& working, const BendRequest& request,
         const MethodSettings& settings)
{
    Bent b;
    const Eigen::MatrixXd& work = working.get();
    bool finite = false;
    {
        // v (the lent matrix) is not read until it is unfolded, after the
        // figure before (the decomposition's room then comes out of what
        // the fold saves).
        FoldedInput folded(request.onCorrelation ? lent : nullptr);
        b.method = request.method->run(work, settings);
        finite = b.method.outcome != Outcome::NotComputable && allFinite(b.method.matrix);
        // The method's own decomposition of the matrix gives the figure
        // before where it made one, and its own proof the figure after; else
        // a result that meets the required value has it below its smallest
        // eigenvalue, which then needs no full decomposition.
        if (finite)
            b.smallestBefore = b.method.smallestBefore ? *b.method.smallestBefore : smallestEigenvalue(work);
        folded.unfold();
    }
    b.outcome = b.method.outcome;
    if (b.outcome == Outcome::NotComputable) {
        b.problem = b.method.problem;
        return b;
    }
    if (!finite)
        return cannot("the result holds values that are not finite");
    // A result equal to the matrix on the scale worked on is the input
    // itself, with every bit.
    const bool unchanged = b.method.matrix == work;
    // The last step that reads it: a retry makes it again.
    working.release();
    if (unchanged)
        b.smallestAfter = b.smallestBefore;
    else if (b.method.smallestAfter)
        b.smallestAfter = *b.method.smallestAfter;
    else if (b.outcome == Outcome::Reached)
        b.smallestAfter = smallestEigenvalueAbove(b.method.matrix, request.required);
    else
        b.smallestAfter = smallestEigenvalue(b.method.matrix);
    if (unchanged)
        b.matrix = v;
    else if (request.onCorrelation)
        b.matrix = fromCorrelation(std::move(b.method.matrix), v);
    else
        b.matrix = std::move(b.method.matrix);
    // Not kept beside the result: at n = 5000 a copy is 200 MB.
    b.method.matrix = Eigen::MatrixXd();
    // What is written is what is proved.
    const Certificate c = certify(b.matrix, request.onCorrelation, request.required, b.smallestAfter);
    b.provenSmallest = c.proven;
    if (!c.reached && b.outcome == Outcome::Reached) {
        b.outcome = Outcome::NotReached;
        b.notProved = true;
    } else if (c.reached && b.outcome == Outcome::NotReached)
        b.outcome = Outcome::Reached;
    // Aimed above the value (and the proof's margin) by more than a
    // thousandth of it: the decomposition's rounding set the floor, not the
    // value, and the result's smallest eigenvalue says so.
    if (b.outcome == Outcome::Reached && b.method.aimedAt &&
        *b.method.aimedAt > settings.required + 1e-3 * std::abs(request.required))
        b.unresolvedBelow = b.method.aimedAt;
    return b;
}

// `lent` is v itself where the caller lends it, else nullptr.
Bent bendMatrix(const Eigen::MatrixXd& v, Eigen::MatrixXd* lent, const BendRequest& request)
{
    const Eigen::Index n = v.rows();
    if (!allFinite(v))
        return cannot("the matrix holds values that are not finite");
    if (request.onCorrelation) {
        const Eigen::Index i = firstNonPositiveVariance(v);
        // The advice is a command line that runs: on the covariance scale
        // the default value needs a variance above 0, else the value is
        // given.
        if (i >= 0)
            return cannot("the variance of trait " + std::to_string(i + 1) +
                          " is not above 0, so the matrix has no correlations (bend with --on covariance" +
                          (std::isnan(defaultRequired(v, false))
                               ? " --min-eigenvalue " + shortestDecimal(suggestedRequired(v))
                               : std::string()) +
                          ")");
    }
    WorkingMatrix work(v, request.onCorrelation);

    // The reference on the scale worked on: a given one on the covariance
    // scale is used where it is, without a copy.
    // A diagonal one is held as its diagonal alone.
    Eigen::MatrixXd madeReference;
    Eigen::VectorXd diagonalReference;
    const Eigen::MatrixXd* reference = nullptr;
    if (request.method->usesReference) {
        if (request.reference == ReferenceKind::Identity ||
            (request.onCorrelation && request.reference == ReferenceKind::Diagonal)) {
            diagonalReference = Eigen::VectorXd::Ones(n);
        } else if (request.reference == ReferenceKind::Diagonal) {
            diagonalReference = v.diagonal();
        } else {
            if (!allFinite(request.givenReference))
                return cannot("the reference matrix holds values that are not finite");
            if (request.onCorrelation) {
                if (firstNonPositiveVariance(request.givenReference) >= 0)
                    return cannot("the reference matrix is not positive definite");
                madeReference = toCorrelation(request.givenReference);
                reference = &madeReference;
            } else {
                reference = &request.givenReference;
            }
        }
    }

    // A reference the method cannot use is refused whatever the matrix.
    const auto referenceOnScale = [&] {
        return reference != nullptr ? Reference(*reference) : Reference::diagonal(diagonalReference);
    };
    if (request.method->usesReference && !meanScale(work.get(), referenceOnScale()))
        return cannot("the reference matrix is not positive definite");

    // The result is the input itself where the input is proved to meet the
    // value: every method then writes it back bit for bit.
    const auto proved = [&](const Eigen::MatrixXd& m) {
        return request.onCorrelation ? correlationProvedAtLeast(m, request.required)
                                     : provedAtLeast(m, request.required);
    };
    if (proved(v))
        return keptAsProved(v, work, request);

    MethodSettings settings;
    settings.reference = request.method->usesReference ? reference : nullptr;
    settings.referenceDiagonal = request.method->usesReference && reference == nullptr ? &diagonalReference : nullptr;
    settings.unitDiagonal = request.onCorrelation;
    settings.weights = request.weights.size() > 0 ? &request.weights : nullptr;
    settings.maxIterations = request.maxIterations;
    settings.tolerance = request.tolerance;
    // The method aims above the value by several times what the proof
    // takes for its own rounding (measured on a diagonal raised by the value,
    // as a clipped one can be), and by the rescaling's on the correlation
    // scale, so that its result passes the proof.
    // (On the correlation scale the diagonal is exactly 1.)
    const Eigen::VectorXd diagonal = request.onCorrelation ? Eigen::VectorXd::Ones(n) : Eigen::VectorXd(v.diagonal());
    const double margin = aimMargin(diagonal, -std::abs(request.required), request.onCorrelation, false);
    settings.required = request.required + AimMargins * margin;
    settings.progress = request.progress;
    settings.acceleration = request.acceleration;

    const MethodSettings firstSettings = settings;
    Bent b = run(v, lent, work, request, settings);
    // The grid's trials are decided by the proof itself, so a trial that
    // reaches the value but not the margin above it (the diagonal at f = 1,
    // whose smallest variance may be the value exactly) is found by a search
    // at the value.
    if (b.outcome == Outcome::NotReached && !b.notProved && request.method->usesReference) {
        MethodSettings atValue = settings;
        atValue.required = request.required;
        Bent second = run(v, lent, work, request, atValue);
        if (second.outcome == Outcome::Reached)
            return second;
    }
    // A converged result that the method's own check then refused fell
    // short by the decomposition's rounding alone (a value below u times the
    // largest variance: its decomposition said the aim was met, the check's
    // factorisation did not): which side of the value that rounding lands on
    // changes with the trait order, so it takes the same retry as a refusal
    // by the proof.
    const bool shortByRounding = b.outcome == Outcome::NotReached && !request.method->usesReference &&
                                 b.method.converged.value_or(false);
    if (!b.notProved && !shortByRounding)
        return b;
    // Refused: once more on the safe path, aiming farther above by what the
    // first result fell short and by the margin that suits any eigenvector
    // (the largest trait's), or a thousand of the first. The largest trait's
    // margin is u n times its variance: where that is above the smallest
    // variance, a result aimed by it would raise the small traits' variances
    // by more than themselves (a variance of 1e60 beside 2 and 0.5 raised
    // them to 1e45), and the decomposition that made the refused result
    // cannot resolve their eigenvalues anyway; the retry then aims by the
    // first margin alone, and a result it cannot prove either is written
    // with a note that says why.
    const double shortfall = std::max(0.0, request.required - b.smallestAfter);
    const double wide = aimMargin(diagonal, -std::abs(request.required), request.onCorrelation, true);
    const double smallestVariance = diagonal.minCoeff();
    const bool tooSpread = !request.onCorrelation && smallestVariance > 0 && AimMargins * wide > smallestVariance;
    settings.fullDecomposition = true;
    settings.required =
        request.required + std::max(tooSpread ? 0.0 : AimMargins * wide, RetryMargins * margin) + 2 * shortfall;
    // The refused result is not held beside the retry's work (at n = 5000
    // it is 200 MB); the rare retry that falls short as well makes it again,
    // bit for bit.
    b = Bent();
    Bent retried = run(v, lent, work, request, settings);
    if (retried.outcome == Outcome::Reached)
        return retried;
    retried = Bent();
    Bent first = run(v, lent, work, request, firstSettings);
    first.tooSpread = first.notProved && tooSpread;
    return first;
}

}  // namespace

Bent bend(const Eigen::MatrixXd& v, const BendRequest& request) { return bendMatrix(v, nullptr, request); }

Bent bend(Eigen::MatrixXd& v, const BendRequest& request) { return bendMatrix(v, &v, request); }

}  // namespace vcbend
