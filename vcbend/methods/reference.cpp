// The grid search in three steps: the matrix itself (one Cholesky test); the
// last trial, f = 1 (one more), after which the first trial that reaches the
// value lies between them and is found by bisection; and only when f = 1
// falls short as well, a search for the best trial (first at the last
// trial, the best when the reference is; then a ternary search of the
// concave smallest eigenvalue, ties to the smaller factor), stopped at the
// first trial that reaches the value, below which the bisection runs as
// before.
#include "vcbend/methods/reference.h"

#include <cmath>
#include <algorithm>
#include <limits>
#include <map>

#include <Eigen/Cholesky>

#include "vcbend/methods/certificate.h"
#include "vcbend/methods/spectrum.h"
#include "vcbend/methods/symmetric.h"

namespace vcbend {

bool Reference::isDiagonal() const
{
    if (whole == nullptr)
        return true;
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = 0; i < n; ++i)
            if (i != j && (*whole)(i, j) != 0)
                return false;
    return true;
}

double Reference::largestMagnitude() const
{
    if (n == 0)
        return 0;
    return whole != nullptr ? whole->cwiseAbs().maxCoeff() : diagonalOnly->cwiseAbs().maxCoeff();
}

std::optional<double> meanScale(const Eigen::MatrixXd& v, const Reference& r)
{
    const Eigen::Index n = v.rows();
    // A diagonal reference (identity, or v's own diagonal) needs neither a
    // factorisation nor a solve: it is positive definite where its diagonal
    // is above 0 and finite, and the trace is the sum of v(i, i) / r(i, i).
    double trace = 0;
    if (r.isDiagonal()) {
        for (Eigen::Index i = 0; i < n; ++i) {
            if (!(r(i, i) > 0) || !std::isfinite(r(i, i)))
                return std::nullopt;
            trace += v(i, i) / r(i, i);
        }
    } else {
        Eigen::MatrixXd factor = *r.matrix();
        if (!choleskyInPlace(factor))
            return std::nullopt;
        Eigen::MatrixXd product = v;
        choleskySolveInPlace(factor, product);
        for (Eigen::Index i = 0; i < n; ++i)
            trace += product(i, i);
    }
    const double s = trace / static_cast<double>(n);
    if (!std::isfinite(s))
        return std::nullopt;
    return s;
}

Eigen::MatrixXd gridTrial(const Eigen::MatrixXd& v, const Reference& r, double s, int k, bool unitDiagonal)
{
    const Eigen::Index n = v.rows();
    const double f = GridStep * k;
    const double c1 = 1 - f;
    const double c2 = f * s;
    Eigen::MatrixXd m(n, n);
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = j; i < n; ++i)
            m(j, i) = m(i, j) = c1 * v(i, j) + c2 * r(i, j);
    // Correlations bent towards s R have the diagonal c1 + c2: the trial
    // divided by it is the correlation matrix written, which is what is
    // tested, with a unit diagonal exactly.
    if (unitDiagonal) {
        const double diagonal = c1 + c2;
        for (Eigen::Index j = 0; j < n; ++j) {
            m(j, j) = 1.0;
            for (Eigen::Index i = j + 1; i < n; ++i)
                m(j, i) = m(i, j) = m(i, j) / diagonal;
        }
    }
    return m;
}

namespace {

class Search {
public:
    Search(const Eigen::MatrixXd& v, const Reference& r, double s, double required, bool unitDiagonal,
           double smallestOfV)
        : v(v), r(r), s(s), required(required), unitDiagonal(unitDiagonal), smallestOfV(smallestOfV),
          ties(8 * static_cast<double>(v.rows()) * std::numeric_limits<double>::epsilon() *
               std::max(v.cwiseAbs().maxCoeff(), std::abs(s) * r.largestMagnitude()))
    {
    }

    bool reaches(int k)
    {
        ++result.decompositions;
        return provedAtLeast(trial(k), required);
    }

    double smallest(int k)
    {
        auto known = smallestOf.find(k);
        if (known != smallestOf.end())
            return known->second;
        ++result.decompositions;
        const double value = smallestEigenvalue(trial(k));
        if (std::isnan(value))
            result.failed = true;
        smallestOf[k] = value;
        return value;
    }

    // The first trial that reaches the value in (below, above], where
    // `below` does not reach it and `above` does: the trials between reach
    // it from some point on, the run of those that reach it being unbroken.
    int bisect(int below, int above)
    {
        while (above - below > 1) {
            const int middle = below + (above - below) / 2;
            if (reaches(middle))
                above = middle;
            else
                below = middle;
        }
        return above;
    }

    GridSearch run()
    {
        const int guess = closedFormGuess();
        if (!(guess > 0 && farBelow()) && reaches(0))
            return found(0);
        if (guess > 0)
            return confirmed(guess);
        if (reaches(GridLast))
            return found(bisect(0, GridLast));
        return searchBest();
    }

private:
    GridSearch searchBest()
    {
        // Neither end reaches the value. The smallest eigenvalue is concave
        // in f (on the correlation scale the trial's scaling to a unit
        // diagonal keeps it unimodal): a ternary search keeps the third that
        // holds the best, comparing trials a third of the range apart, so
        // that rounding decides only where the two lie within `ties` of
        // each other (neighbouring trials differ by less than rounding where
        // the eigenvalue is small beside the matrix). A trial seen to reach
        // the value ends the climb.
        // Where it still rises into the last trial by more than rounding, as
        // it does when the reference is the best there is (a diagonal
        // reference that no factor below 1 beats), the last is the best: two
        // decompositions, not thirty.
        int low = 0;
        int high = GridLast;
        if (smallest(GridLast) > smallest(GridLast - 1) + ties && !result.failed)
            low = GridLast;
        while (high - low > 8) {
            const int m1 = low + (high - low) / 3;
            const int m2 = high - (high - low) / 3;
            const double f1 = smallest(m1);
            const double f2 = smallest(m2);
            if (result.failed)
                return result;
            if (f1 >= required)
                return found(bisect(0, m1));
            if (f2 >= required)
                return found(bisect(0, m2));
            if (f1 >= f2 - ties)
                high = m2;  // the best lies at or below m2 (or ties with m1)
            else
                low = m1 + 1;
        }
        // The best of what is left, the smallest factor among those within
        // rounding of it: the same trial whatever the order of the traits.
        double best = -INFINITY;
        for (int k = low; k <= high; ++k)
            best = std::max(best, smallest(k));
        if (result.failed)
            return result;
        int k = low;
        while (smallest(k) < best - ties)
            ++k;
        if (smallest(k) >= required)
            return found(bisect(0, k));
        result.k = k;
        result.reached = false;
        return result;
    }

    // Correlations bent towards the identity: trial k is (1 - f) C + f I
    // (to the rounding of its rescaling by c1 + c2), whose smallest
    // eigenvalue is (1 - f) lambda + f for lambda that of C, so the first
    // factor that reaches the value follows from lambda; 0 where there is
    // no such guess (another reference, lambda unknown, or no factor below
    // 1 reaching the value).
    int closedFormGuess() const
    {
        if (s != 1 || !std::isfinite(smallestOfV) || !(smallestOfV < 1) || !guessesInClosedForm(r, unitDiagonal))
            return 0;
        const double f = (required - smallestOfV) / (1 - smallestOfV);
        if (!(f > 0) || !(f <= 1))
            return 0;
        return std::clamp(static_cast<int>(std::ceil(f / GridStep)), 1, GridLast);
    }

    // The first trial that reaches the value, from the guess k: two proofs
    // (k - 1 falls short, k reaches it) confirm it, as the bisection over
    // the whole grid would find it; where they disagree, the bisection on
    // the side the guess missed.
    GridSearch confirmed(int k)
    {
        const bool belowFails = k == 1 || !reaches(k - 1);
        if (!belowFails)
            return found(bisect(0, k - 1));
        // Trial k proved at its closed-form eigenvalue less a margin, where
        // that lies above the value: the proof that it reaches the value
        // then gives the summary its smallest eigenvalue as well.
        const double f = GridStep * k;
        const double rho = (1 - f) * smallestOfV + f;
        const double p = rho - (1e-8 * std::abs(rho) + eigenvalueError());
        if (p > required) {
            ++result.decompositions;
            if (provedAtLeast(trial(k), p)) {
                result.smallestAfter = rho;
                return found(k);
            }
        }
        if (reaches(k))
            return found(k);
        if (k < GridLast && reaches(GridLast))
            return found(bisect(k, GridLast));
        return searchBest();
    }

    // A bound, generous, of the computed smallest eigenvalue's error: many
    // times n eps ||v||, with ||v|| at most its largest row sum.
    double eigenvalueError() const
    {
        const double largestRowSum = v.cwiseAbs().rowwise().sum().maxCoeff();
        return 1e-8 * std::max(1.0, largestRowSum);
    }

    // Whether v's computed smallest eigenvalue lies so far below the value
    // that v itself cannot be proved to reach it.
    bool farBelow() const { return smallestOfV < required - eigenvalueError(); }

    Eigen::MatrixXd trial(int k) const { return k == 0 ? v : gridTrial(v, r, s, k, unitDiagonal); }

    GridSearch found(int k)
    {
        result.k = k;
        result.reached = true;
        return result;
    }

    const Eigen::MatrixXd& v;
    const Reference& r;
    double s;
    double required;
    bool unitDiagonal;
    double smallestOfV;  // of v, where known; else not a number
    double ties;  // smallest eigenvalues this close are equal to rounding
    std::map<int, double> smallestOf;
    GridSearch result;
};

}  // namespace

GridSearch firstGridPoint(const Eigen::MatrixXd& v, const Reference& r, double s, double required,
                          bool unitDiagonal, double smallestOfV)
{
    return Search(v, r, s, required, unitDiagonal, smallestOfV).run();
}

bool guessesInClosedForm(const Reference& r, bool unitDiagonal)
{
    if (!unitDiagonal || !r.isDiagonal())
        return false;
    for (Eigen::Index i = 0; i < r.rows(); ++i)
        if (r(i, i) != 1)
            return false;
    return true;
}

MethodResult bendTowardsReference(const Eigen::MatrixXd& v, const MethodSettings& settings)
{
    MethodResult result;
    const Reference r = settings.reference != nullptr ? Reference(*settings.reference)
                                                      : Reference::diagonal(*settings.referenceDiagonal);
    const std::optional<double> s = meanScale(v, r);
    if (!s) {
        result.problem = "the reference matrix is not positive definite";
        return result;
    }
    // The smallest eigenvalue of v, which the summary needs anyway, gives
    // the first factor in closed form where the reference allows it.
    double smallestOfV = std::numeric_limits<double>::quiet_NaN();
    if (guessesInClosedForm(r, settings.unitDiagonal)) {
        smallestOfV = smallestEigenvalue(v);
        if (!std::isnan(smallestOfV))
            result.smallestBefore = smallestOfV;
    }
    GridSearch search = firstGridPoint(v, r, *s, settings.required, settings.unitDiagonal, smallestOfV);
    if (result.smallestBefore)
        ++search.decompositions;
    if (search.failed) {
        result.problem = "the eigen solver did not converge on a trial matrix";
        return result;
    }
    result.outcome = search.reached ? Outcome::Reached : Outcome::NotReached;
    result.matrix = search.k == 0 ? v : gridTrial(v, r, *s, search.k, settings.unitDiagonal);
    result.factor = GridStep * search.k;
    result.smallestAfter = search.smallestAfter;
    result.iterations = search.decompositions;
    return result;
}

MethodResult referenceKeptFigures()
{
    MethodResult result;
    result.outcome = Outcome::Reached;
    result.factor = 0.0;
    result.iterations = 1;
    return result;
}

}  // namespace vcbend
