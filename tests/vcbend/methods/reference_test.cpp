// The grid search against a scan of every trial, on seeded matrices of
// order 2 to 60 with identity, diagonal and general references, and
// required values that the first trial, a later one, an inner run of trials
// or none reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <Eigen/Eigenvalues>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/methods/reference.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {
namespace {

using testing::estimatedVc;
using testing::positiveDefinite;

// The first trial reaching `required` by eigen decompositions of the
// trials in turn; -1 when none does. `smallest` gets each trial's value, up
// to the first that reaches it.
int scanAll(const Eigen::MatrixXd& v, const Eigen::MatrixXd& r, double s, double required,
            std::vector<double>& smallest)
{
    smallest.assign(GridLast + 1, NAN);
    for (int k = 0; k <= GridLast; ++k) {
        smallest[k] = smallestEigenvalue(gridTrial(v, r, s, k));
        if (smallest[k] >= required)
            return k;
    }
    return -1;
}

// 1000 cases in 8 blocks, which the test runner can run side by side.
class ReferenceScan : public ::testing::TestWithParam<int> {};
INSTANTIATE_TEST_SUITE_P(Blocks, ReferenceScan, ::testing::Range(0, 8));

TEST_P(ReferenceScan, AgreesWithAScanOfEveryTrial)
{
    const int block = GetParam();
    std::mt19937_64 rng(20261220 + block);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int reachedAtZero = 0, reachedLater = 0, innerRuns = 0, missed = 0, nearTies = 0;
    for (int c = block * 125; c < (block + 1) * 125; ++c) {
        const int n = 2 + c % 59;
        const Eigen::MatrixXd v = estimatedVc(n, 0.5 * unit(rng), rng);
        Eigen::MatrixXd r;
        switch (c % 3) {
        case 0: r = Eigen::MatrixXd::Identity(n, n); break;
        case 1: r = v.diagonal().cwiseAbs().asDiagonal(); break;
        default: r = positiveDefinite(n, 0.01, 2.0, rng); break;
        }
        const double s = *meanScale(v, r);
        std::vector<double> smallest;
        // The required value: around what f = 1 gives, sometimes below the
        // matrix's own smallest eigenvalue, sometimes out of reach.
        const double atOne = smallestEigenvalue(gridTrial(v, r, s, GridLast));
        const double atZero = smallestEigenvalue(v);
        double required;
        switch (c % 5) {
        case 0: required = atZero - std::abs(atZero) * unit(rng); break;
        case 1: required = atOne * (1.2 + unit(rng)); break;
        default: required = atOne * unit(rng); break;
        }
        const int scanned = scanAll(v, r, s, required, smallest);
        const GridSearch found = firstGridPoint(v, r, s, required);
        ASSERT_FALSE(found.failed);
        EXPECT_LE(found.decompositions, 40) << "case " << c;
        // Within rounding of the required value, a Cholesky test and an
        // eigen decomposition may decide a trial differently.
        const double scale = std::max({std::abs(atZero), std::abs(atOne), v.cwiseAbs().maxCoeff()});
        auto nearTie = [&](int k) {
            const double at = smallestEigenvalue(gridTrial(v, r, s, k));
            return std::abs(at - required) <= 1e-11 * scale;
        };
        if (scanned >= 0) {
            if (found.reached && found.k == scanned) {
                (scanned == 0 ? reachedAtZero : reachedLater) += 1;
                if (scanned > 0 && !smallestAtLeast(gridTrial(v, r, s, GridLast), required))
                    ++innerRuns;
                continue;
            }
            ++nearTies;
            const int lower = found.reached ? std::min(found.k, scanned) : scanned;
            EXPECT_TRUE(nearTie(lower) || (found.reached && nearTie(found.k)))
                << "case " << c << ", n " << n << ": scan " << scanned << ", search " << found.k
                << ", smallest " << smallest[lower] << ", required " << required;
        } else {
            const double best = *std::max_element(smallest.begin(), smallest.end());
            if (!found.reached) {
                ++missed;
                EXPECT_GE(smallest[found.k], best - 1e-11 * scale) << "case " << c;
            } else {
                ++nearTies;
                EXPECT_TRUE(nearTie(found.k)) << "case " << c;
            }
        }
    }
    // Every kind of case was met in each block, and near-ties stay rare.
    EXPECT_GT(reachedAtZero, 5);
    EXPECT_GT(reachedLater, 40);
    EXPECT_GT(missed, 5);
    EXPECT_LT(nearTies, 3);
    std::printf("at 0: %d, later: %d (inner runs %d), missed: %d, near-ties: %d\n", reachedAtZero, reachedLater,
                innerRuns, missed, nearTies);
}

// Correlations bent towards the identity: the search that starts from the
// factor the smallest eigenvalue gives in closed form finds the factor of
// the bisection over the whole grid, with at most four proofs, on seeded
// matrices up to order 300 and required values from below the matrix's own
// smallest eigenvalue to out of every trial's reach.
TEST(ReferenceGrid, ClosedFormGuessFindsTheBisectionsFactor)
{
    std::mt19937_64 rng(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int guessedRight = 0;
    for (int c = 0; c < 120; ++c) {
        const int n = c < 100 ? 2 + c % 40 : 100 + 10 * (c - 100);
        const Eigen::MatrixXd v = toCorrelation(estimatedVc(n, 0.5 * unit(rng), rng));
        const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(n, n);
        ASSERT_TRUE(guessesInClosedForm(identity, true));
        const double lambda = smallestEigenvalue(v);
        double required;
        switch (c % 4) {
        case 0: required = lambda - 0.1 * unit(rng); break;
        case 1: required = 1.0 + 0.1 * unit(rng); break;
        default: required = std::max(lambda, 0.0) + (1 - std::max(lambda, 0.0)) * unit(rng); break;
        }
        const GridSearch bisected = firstGridPoint(v, identity, 1.0, required, true);
        const GridSearch guessed = firstGridPoint(v, identity, 1.0, required, true, lambda);
        ASSERT_FALSE(bisected.failed || guessed.failed);
        EXPECT_EQ(guessed.k, bisected.k) << "case " << c << ", n " << n << ", required " << required;
        EXPECT_EQ(guessed.reached, bisected.reached) << "case " << c;
        if (bisected.reached && bisected.k > 0) {
            EXPECT_LE(guessed.decompositions, 4) << "case " << c;
            guessedRight += guessed.decompositions <= 3;
        }
    }
    EXPECT_GT(guessedRight, 40);
    // The identity held as its diagonal guesses as well; any other
    // reference, or the covariance scale, takes no guess.
    const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(3, 3);
    const Eigen::MatrixXd twice = 2 * identity;
    const Eigen::VectorXd ones = Eigen::VectorXd::Ones(3);
    EXPECT_TRUE(guessesInClosedForm(Reference::diagonal(ones), true));
    EXPECT_FALSE(guessesInClosedForm(identity, false));
    EXPECT_FALSE(guessesInClosedForm(twice, true));
}

// A diagonal reference held as its diagonal alone bends to the same bits
// as the same reference held whole, on both scales.
TEST(ReferenceGrid, DiagonalHeldAsAVectorGivesTheWholeOnesBits)
{
    std::mt19937_64 rng(11);
    for (const bool correlation : {false, true}) {
        for (int n : {3, 40, 150}) {
            const Eigen::MatrixXd raw = estimatedVc(n, 0.4, rng);
            const Eigen::MatrixXd v = correlation ? toCorrelation(raw) : raw;
            const Eigen::VectorXd d = correlation ? Eigen::VectorXd::Ones(n) : Eigen::VectorXd(v.diagonal());
            const Eigen::MatrixXd whole = d.asDiagonal();
            MethodSettings held, vector;
            held.reference = &whole;
            vector.referenceDiagonal = &d;
            held.unitDiagonal = vector.unitDiagonal = correlation;
            held.required = vector.required = correlation ? 0.05 : 0.05 * d.minCoeff();
            const MethodResult a = bendTowardsReference(v, held);
            const MethodResult b = bendTowardsReference(v, vector);
            ASSERT_EQ(a.outcome, b.outcome) << n;
            EXPECT_EQ(*a.factor, *b.factor) << n;
            EXPECT_GT(*a.factor, 0.0) << n;
            EXPECT_TRUE(a.matrix.cwiseEqual(b.matrix).all()) << n;
        }
    }
}

TEST(ReferenceGrid, MethodResults)
{
    std::mt19937_64 rng(7);
    const Eigen::MatrixXd v = estimatedVc(6, 0.3, rng);
    const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(6, 6);
    MethodSettings settings;
    settings.reference = &identity;

    // Already meets the value: the matrix itself, factor 0.
    settings.required = smallestEigenvalue(v) - 1;
    MethodResult kept = bendTowardsReference(v, settings);
    EXPECT_EQ(kept.outcome, Outcome::Reached);
    EXPECT_EQ(*kept.factor, 0.0);
    EXPECT_TRUE(kept.matrix == v);

    // Out of reach (above s, all of f = 1's eigenvalues): the best trial.
    const double s = *meanScale(v, identity);
    settings.required = 2 * s;
    MethodResult missed = bendTowardsReference(v, settings);
    EXPECT_EQ(missed.outcome, Outcome::NotReached);
    EXPECT_EQ(*missed.factor, 1.0);
    EXPECT_TRUE(missed.matrix.isApprox(s * identity, 1e-15));

    // A reference that is not positive definite cannot be bent towards.
    Eigen::MatrixXd singular = identity;
    singular(5, 5) = 0;
    settings.reference = &singular;
    settings.required = 0.1;
    MethodResult refused = bendTowardsReference(v, settings);
    EXPECT_EQ(refused.outcome, Outcome::NotComputable);
    EXPECT_NE(refused.problem.find("not positive definite"), std::string::npos);
}

TEST(ReferenceGrid, MeanScaleIsTheMeanRootOfInverseReferenceTimesMatrix)
{
    std::mt19937_64 rng(11);
    const Eigen::MatrixXd v = estimatedVc(8, 0.2, rng);
    const Eigen::MatrixXd r = positiveDefinite(8, 0.5, 3, rng);
    const Eigen::MatrixXd diagonal = v.diagonal().cwiseAbs().asDiagonal();
    for (const Eigen::MatrixXd* ref : {&r, &diagonal}) {
        const Eigen::VectorXcd roots = (ref->inverse() * v).eigenvalues();
        EXPECT_NEAR(*meanScale(v, *ref), roots.real().mean(), 1e-9 * std::abs(roots.real().mean()));
    }
}

}  // namespace
}  // namespace vcbend
