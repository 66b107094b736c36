// Clipping: the spectrum raised to the floor and nothing else changed; on
// the correlation scale a unit diagonal as well.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include <Eigen/Eigenvalues>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/methods/clip.h"
#include "vcbend/methods/low_eigenvectors.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/symmetric.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {
namespace {

TEST(Clip, RaisesOnlyTheEigenvaluesBelowTheFloor)
{
    std::mt19937_64 rng(5);
    for (int n : {1, 2, 5, 30, 80}) {
        const Eigen::MatrixXd a = n == 1 ? Eigen::MatrixXd::Constant(1, 1, -2.0) : testing::estimatedVc(n, 1.0, rng);
        const double floor = n == 1 ? 0.5 : 1e-3 * a.diagonal().mean();
        MethodSettings settings;
        settings.required = floor;
        const MethodResult r = clipEigenvalues(a, settings);
        ASSERT_EQ(r.outcome, Outcome::Reached) << n;
        EXPECT_TRUE(r.matrix.isApprox(r.matrix.transpose(), 0));
        const Eigen::VectorXd before = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(a).eigenvalues();
        const Eigen::VectorXd after = Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd>(r.matrix).eigenvalues();
        const double tolerance = 1e-12 * before.cwiseAbs().maxCoeff() * n;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(after(i), std::max(before(i), floor), tolerance) << "n " << n << ", eigenvalue " << i;
        EXPECT_GE(after(0), floor) << n;
    }
}

// The few eigenvectors found by inverse iteration give the clipping of a
// full decomposition, also where eigenvalues below the floor repeat (an
// eigenspace of several dimensions) or lie within rounding of each other.
TEST(Clip, LowRankCorrectionEqualsTheFullRebuild)
{
    std::mt19937_64 rng(13);
    struct Case {
        const char* what;
        std::vector<double> low;  // the eigenvalues below the floor
        bool rotated = true;  // else the diagonal matrix itself, whose reduction splits everywhere
        bool manyFold = false;  // an eigenvalue so many times over that inverse iteration misses its eigenspace
    };
    const Case cases[] = {
        {"one", {-0.7}},
        {"repeated three times", {-1, -1, -1}},
        {"within rounding", {-0.5, -0.5 * (1 + 1e-15), -0.5 * (1 + 3e-15)}},
        {"spread", {-2, -0.3, -1e-3, 1e-6}},
        // More than a quarter of the spectrum (and less than half), many
        // within a narrow band below the floor.
        {"forty-five", [] {
             std::vector<double> low;
             for (int i = 0; i < 45; ++i)
                 low.push_back(i < 15 ? -0.05 * (15 - i) : 1e-4 * (i - 15) / 30);
             return low;
         }()},
        {"tied exactly on a diagonal", {-1, -1, -0.25, -0.25, -0.25}, false},
        // Rank-deficient: a zero eigenvalue thirty times over, as in a
        // relationship matrix of related individuals.
        {"zero thirty times", std::vector<double>(30, 0.0), true, true},
    };
    const int n = 120;
    for (const Case& c : cases) {
        Eigen::VectorXd lambda(n);
        std::uniform_real_distribution<double> between(0.5, 3);
        for (int i = 0; i < n; ++i)
            lambda(i) = i < static_cast<int>(c.low.size()) ? c.low[static_cast<std::size_t>(i)] : between(rng);
        const Eigen::MatrixXd q =
            c.rotated ? testing::randomOrthogonal(n, rng) : Eigen::MatrixXd(Eigen::MatrixXd::Identity(n, n));
        Eigen::MatrixXd a = q * lambda.asDiagonal() * q.transpose();
        a = (a + a.transpose()) / 2;
        const double floor = 0.01;
        const Eigen::Index m = static_cast<Eigen::Index>(c.low.size());
        LowSpectrum low;
        ASSERT_TRUE(low.compute(a)) << c.what;
        ASSERT_LT(low.values()(m - 1), floor) << c.what;
        ASSERT_GE(low.values()(m), floor) << c.what;
        // Both ways to the tridiagonal matrix's vectors give orthonormal
        // vectors; dstemr's (where the build has LAPACK) are eigenvectors
        // of a in every case, inverse iteration's in all but the many-fold
        // eigenvalue, where clipping then takes dstemr's.
        for (const TridiagonalVectors by : {TridiagonalVectors::InverseIteration, TridiagonalVectors::Representations}) {
            const bool dstemr = by == TridiagonalVectors::Representations && haveLapack();
            Eigen::MatrixXd vectors;
            ASSERT_TRUE(low.lowestVectors(m, vectors, by)) << c.what;
            EXPECT_LT((vectors.transpose() * vectors - Eigen::MatrixXd::Identity(m, m)).cwiseAbs().maxCoeff(), 1e-14)
                << c.what;
            const double residual =
                (a * vectors - vectors * low.values().head(m).asDiagonal()).cwiseAbs().maxCoeff();
            if (dstemr || !c.manyFold) {
                EXPECT_LT(residual, 1e-13 * n) << c.what << (dstemr ? ", dstemr" : ", inverse iteration");
            }
        }
        // Clipping takes the low-rank path for up to half of the spectrum.
        Eigen::MatrixXd clipped;
        double smallest = 0;
        ASSERT_TRUE(clipOnce(a, floor, clipped, &smallest)) << c.what;
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> full(a);
        EXPECT_NEAR(smallest, full.eigenvalues()(0), 1e-14 * n) << c.what;
        const Eigen::MatrixXd want = full.eigenvectors() * full.eigenvalues().cwiseMax(floor).asDiagonal() *
                                     full.eigenvectors().transpose();
        EXPECT_LT((clipped - want).cwiseAbs().maxCoeff(), 1e-13 * n) << c.what;
        EXPECT_GE(smallestEigenvalue(clipped), floor) << c.what;
    }
}

TEST(Clip, KeepsAMatrixThatMeetsTheFloorBitForBit)
{
    std::mt19937_64 rng(6);
    const Eigen::MatrixXd a = testing::positiveDefinite(7, 0.5, 2, rng);
    MethodSettings settings;
    settings.required = 0.1;
    const MethodResult r = clipEigenvalues(a, settings);
    EXPECT_EQ(r.outcome, Outcome::Reached);
    EXPECT_EQ(*r.iterations, 0);
    EXPECT_TRUE(r.matrix == a);
}

TEST(Clip, OnCorrelationsKeepsTheUnitDiagonalAndReachesTheFloor)
{
    std::mt19937_64 rng(8);
    for (int n : {3, 10, 40}) {
        const Eigen::MatrixXd c = toCorrelation(testing::estimatedVc(n, 0.8, rng));
        MethodSettings settings;
        settings.required = 1e-2;
        settings.unitDiagonal = true;
        const MethodResult r = clipEigenvalues(c, settings);
        ASSERT_EQ(r.outcome, Outcome::Reached) << n;
        EXPECT_TRUE((r.matrix.diagonal().array() == 1.0).all()) << n;
        EXPECT_GE(smallestEigenvalue(r.matrix), settings.required) << n;
        EXPECT_GE(*r.iterations, 1);
    }
}

// One clipping meets the floor on the correlation scale too, and from the
// order where the method proves its result's smallest eigenvalue, the figure
// it gives lies within its margin of the full decomposition's, on both
// scales; below that order it gives none and the summary decomposes.
TEST(Clip, OneRoundMeetsTheFloorAndProvesTheSmallestEigenvalue)
{
    std::mt19937_64 rng(15);
    struct Case {
        int n;
        bool correlations;
        double required;  // on the correlation scale; times the mean variance on the other
    };
    // A required value far above 0 raises the floor by more than its own
    // size before the rescaling.
    for (const Case c : {Case{200, true, 1e-4}, Case{200, false, 1e-4}, Case{150, true, 1e-4}, Case{150, true, 0.6},
                         Case{60, true, 1e-4}, Case{40, true, 0.9}}) {
        const Eigen::MatrixXd v = testing::estimatedVc(c.n, 0.5, rng);
        const Eigen::MatrixXd a = c.correlations ? toCorrelation(v) : v;
        MethodSettings settings;
        settings.required = c.correlations ? c.required : c.required * v.diagonal().mean();
        settings.unitDiagonal = c.correlations;
        const MethodResult r = clipEigenvalues(a, settings);
        const std::string what =
            std::to_string(c.n) + (c.correlations ? " correlations, " : " covariances, ") + std::to_string(c.required);
        ASSERT_EQ(r.outcome, Outcome::Reached) << what;
        EXPECT_EQ(*r.iterations, 1) << what;
        const double full = smallestEigenvalue(r.matrix);
        EXPECT_GE(full, settings.required) << what;
        if (c.n < IterateFromOrder) {
            EXPECT_FALSE(r.smallestAfter) << what;
            continue;
        }
        ASSERT_TRUE(r.smallestAfter) << what;
        EXPECT_NEAR(*r.smallestAfter, full, 2e-8 * full) << what;
        if (c.correlations) {
            EXPECT_TRUE((r.matrix.diagonal().array() == 1.0).all()) << what;
        }
    }
}

// On a unit diagonal no eigenvalue can exceed 1 but where all are 1: a
// floor of 1 or more gives the identity at once, not ClipRounds rounds.
TEST(Clip, OnCorrelationsAFloorOfOneOrMoreGivesTheIdentity)
{
    std::mt19937_64 rng(14);
    const Eigen::MatrixXd c = toCorrelation(testing::estimatedVc(5, 0.5, rng));
    struct Case {
        double floor;
        Outcome outcome;
    };
    for (const Case& t : {Case{1.0, Outcome::Reached}, Case{1.5, Outcome::NotReached}}) {
        MethodSettings settings;
        settings.required = t.floor;
        settings.unitDiagonal = true;
        const MethodResult r = clipEigenvalues(c, settings);
        EXPECT_EQ(r.outcome, t.outcome) << t.floor;
        EXPECT_TRUE(r.matrix == Eigen::MatrixXd::Identity(5, 5)) << t.floor;
        EXPECT_EQ(*r.iterations, 0) << t.floor;
    }
}

TEST(Scale, CorrelationsAndBackKeepEveryVarianceAndSymmetry)
{
    std::mt19937_64 rng(9);
    const Eigen::MatrixXd v = testing::estimatedVc(12, 0.3, rng);
    const Eigen::MatrixXd c = toCorrelation(v);
    EXPECT_TRUE(c == c.transpose());
    EXPECT_TRUE((c.diagonal().array() == 1.0).all());
    EXPECT_NEAR(c(3, 1), v(3, 1) / std::sqrt(v(3, 3) * v(1, 1)), 1e-15);
    const Eigen::MatrixXd back = fromCorrelation(c, v);
    EXPECT_TRUE(back.diagonal() == v.diagonal());
    EXPECT_TRUE(back == back.transpose());
    EXPECT_TRUE(back.isApprox(v, 1e-14));

    Eigen::MatrixXd zero = v;
    zero(4, 4) = 0;
    EXPECT_EQ(firstNonPositiveVariance(zero), 4);
    EXPECT_EQ(firstNonPositiveVariance(v), -1);
}

TEST(Spectrum, CholeskyTestAgreesWithTheSmallestEigenvalue)
{
    // diag(1, 2, 3) rotated: smallest eigenvalue 1.
    std::mt19937_64 rng(10);
    const Eigen::MatrixXd q = testing::randomOrthogonal(3, rng);
    const Eigen::MatrixXd a = q * Eigen::Vector3d(1, 2, 3).asDiagonal() * q.transpose();
    struct Case {
        double r;
        bool atLeast;
    };
    for (const Case& t : {Case{0.999, true}, Case{-5, true}, Case{1.001, false}, Case{2.5, false}})
        EXPECT_EQ(smallestAtLeast(a, t.r), t.atLeast) << t.r;
    EXPECT_NEAR(smallestEigenvalue(a), 1.0, 1e-14);
    Eigen::MatrixXd overflowing = a * 1e308;
    EXPECT_FALSE(smallestAtLeast(overflowing * 10, 0));
}

}  // namespace
}  // namespace vcbend
