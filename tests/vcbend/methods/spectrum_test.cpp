// The smallest eigenvalue from a known value below it (inverse iteration and
// a Cholesky bound) against the full decomposition, on the matrices the
// summary meets: a clipped result with a cluster at the floor, a spectrum
// far above the value below, one whose two lowest eigenvalues lie close
// together, and a value that is not below.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include <Eigen/Core>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/methods/clip.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {
namespace {

Eigen::MatrixXd withSpectrum(const Eigen::VectorXd& lambda, std::mt19937_64& rng)
{
    const Eigen::MatrixXd q = testing::randomOrthogonal(static_cast<int>(lambda.size()), rng);
    const Eigen::MatrixXd a = q * lambda.asDiagonal() * q.transpose();
    return (a + a.transpose()) / 2;
}

TEST(SmallestEigenvalueAbove, AgreesWithTheFullDecompositionWithinItsMargin)
{
    std::mt19937_64 rng(21);
    struct Case {
        const char* what;
        Eigen::MatrixXd a;
        double below;
        bool bounded;  // the iteration's bound is proved, no full decomposition
    };
    std::vector<Case> cases;
    {
        const Eigen::MatrixXd v = testing::estimatedVc(150, 1.0, rng);
        const double floor = 1e-4 * v.diagonal().mean();
        Eigen::MatrixXd clipped;
        EXPECT_TRUE(clipOnce(v, floor, clipped));
        cases.push_back({"clipped covariances, raw units", clipped, floor, true});
    }
    {
        Eigen::VectorXd lambda = Eigen::VectorXd::LinSpaced(120, 1.0, 3.0);
        lambda(0) = 0.5;
        cases.push_back({"far above the value below, a gap above it", withSpectrum(lambda, rng), 0.0, true});
    }
    {
        // The iteration turns too slowly between the two to settle within
        // the margin: the full decomposition answers.
        Eigen::VectorXd lambda = Eigen::VectorXd::LinSpaced(120, 0.5, 3.0);
        lambda(1) = 0.5 * (1 + 1e-3);
        cases.push_back({"two lowest close together, far above the value below", withSpectrum(lambda, rng), 0.0, false});
    }
    {
        Eigen::VectorXd lambda = Eigen::VectorXd::LinSpaced(110, 1e-3, 2.0);
        lambda(0) = -0.25;
        cases.push_back({"a value that is not below", withSpectrum(lambda, rng), 0.0, false});
    }
    for (const Case& c : cases) {
        const double full = smallestEigenvalue(c.a);
        bool bounded = !c.bounded;
        const double found = smallestEigenvalueAbove(c.a, c.below, &bounded);
        EXPECT_EQ(bounded, c.bounded) << c.what;
        const double margin = 1e-10 * std::abs(full) + static_cast<double>(c.a.rows()) *
                                                           std::numeric_limits<double>::epsilon() *
                                                           c.a.cwiseAbs().maxCoeff();
        EXPECT_NEAR(found, full, 2 * margin) << c.what;
        // Six significant digits, as the summary prints them, at the least.
        EXPECT_NEAR(found, full, 5e-7 * std::abs(full)) << c.what;
    }
}

TEST(SmallestEigenvalueAbove, BelowTheOrderToIterateFromGivesTheFullDecompositionsBits)
{
    std::mt19937_64 rng(22);
    const Eigen::MatrixXd v = testing::estimatedVc(static_cast<int>(IterateFromOrder) - 1, 1.0, rng);
    Eigen::MatrixXd clipped;
    ASSERT_TRUE(clipOnce(v, 0.01, clipped));
    bool bounded = true;
    EXPECT_EQ(smallestEigenvalueAbove(clipped, 0.01, &bounded), smallestEigenvalue(clipped));
    EXPECT_FALSE(bounded);
}

}  // namespace
}  // namespace vcbend
