// The proof against exact arithmetic: matrices of doubles whose elements and
// required values are integers over a power of 2, so that A - rI scaled up
// is an integer matrix whose principal minors (128-bit integers) decide
// exactly whether its smallest eigenvalue is above, at or below r. The proof
// must never pass a matrix below r, must pass one a little above it, and
// must refuse the matrices that only rounding makes look positive definite
// to a plain Cholesky test.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include <Eigen/Core>

#include "vcbend/methods/certificate.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {
namespace {

using Int = __int128;

enum class Exact { Below, At, Above };

// Where the smallest eigenvalue of a (n <= 3) lies against r, every element
// and r a multiple of 2^-bits small enough that the minors fit.
Exact exactly(const Eigen::MatrixXd& a, double r, int bits)
{
    const Eigen::Index n = a.rows();
    std::vector<std::vector<Int>> k(static_cast<std::size_t>(n), std::vector<Int>(static_cast<std::size_t>(n)));
    for (Eigen::Index i = 0; i < n; ++i)
        for (Eigen::Index j = 0; j < n; ++j) {
            const double scaled = std::ldexp(i == j ? a(i, j) : a(i, j), bits);
            const double shift = i == j ? std::ldexp(r, bits) : 0.0;
            EXPECT_EQ(scaled, std::trunc(scaled));
            EXPECT_EQ(shift, std::trunc(shift));
            k[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
                static_cast<Int>(static_cast<long long>(scaled)) - static_cast<Int>(static_cast<long long>(shift));
        }
    const auto at = [&](Eigen::Index i, Eigen::Index j) {
        return k[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
    };
    const auto minor2 = [&](Eigen::Index i, Eigen::Index j) { return at(i, i) * at(j, j) - at(i, j) * at(j, i); };
    std::vector<Int> leading, all;
    for (Eigen::Index i = 0; i < n; ++i)
        all.push_back(at(i, i));
    leading.push_back(at(0, 0));
    for (Eigen::Index j = 1; j < n; ++j)
        for (Eigen::Index i = 0; i < j; ++i)
            all.push_back(minor2(i, j));
    if (n >= 2)
        leading.push_back(minor2(0, 1));
    if (n == 3) {
        const Int det = at(0, 0) * (at(1, 1) * at(2, 2) - at(1, 2) * at(2, 1)) -
                        at(0, 1) * (at(1, 0) * at(2, 2) - at(1, 2) * at(2, 0)) +
                        at(0, 2) * (at(1, 0) * at(2, 1) - at(1, 1) * at(2, 0));
        leading.push_back(det);
        all.push_back(det);
    }
    bool positive = true;
    for (Int m : leading)
        positive = positive && m > 0;
    if (positive)
        return Exact::Above;  // Sylvester: positive definite
    for (Int m : all)
        if (m < 0)
            return Exact::Below;  // a principal minor below 0: not semidefinite
    return Exact::At;
}

TEST(Certificate, JustAboveIsProvedAndJustBelowNeverOnExactIntegerMatrices)
{
    std::mt19937_64 rng(26);
    std::uniform_int_distribution<int> element(-1000, 1000);
    constexpr int Bits = 30;  // r's resolution; elements are integers up to 2^11
    int provedAbove = 0;
    for (int trial = 0; trial < 400; ++trial) {
        const Eigen::Index n = 2 + trial % 2;
        Eigen::MatrixXd a(n, n);
        for (Eigen::Index j = 0; j < n; ++j)
            for (Eigen::Index i = j; i < n; ++i)
                a(i, j) = a(j, i) = element(rng) + (i == j ? 1000 : 0);
        const double lambda = smallestEigenvalue(a);
        const double unit = std::ldexp(1, Bits);
        const double above = std::floor(std::ldexp(lambda - 1e-9 * std::abs(lambda) - 1e-9, Bits)) / unit;
        const double below = std::ceil(std::ldexp(lambda, Bits) + 4) / std::ldexp(1, Bits);
        ASSERT_EQ(exactly(a, above, Bits), Exact::Above) << trial;
        ASSERT_EQ(exactly(a, below, Bits), Exact::Below) << trial;
        EXPECT_TRUE(provedAtLeast(a, above)) << trial;
        EXPECT_FALSE(provedAtLeast(a, below)) << trial;
        provedAbove += provedAtLeast(a, above);
        // Every bound the proof gives is below the exact eigenvalue.
        const Certificate c = certify(a, false, above, lambda);
        ASSERT_TRUE(c.reached && c.proven) << trial;
        EXPECT_NE(exactly(a, std::floor(std::ldexp(*c.proven, Bits)) / std::ldexp(1, Bits), Bits), Exact::Below);
    }
    EXPECT_EQ(provedAbove, 400);
}

TEST(Certificate, RefusesWhatOnlyRoundingMakesLookPositiveDefinite)
{
    // [[a, b], [b, c]] with c within a few units in the last place of
    // b^2 / a: singular to rounding, and a plain Cholesky factorisation
    // passes some of those that the exact test finds indefinite.
    constexpr int Bits = 60;  // elements in [1, 2) have 52 bits after the point
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> between(1.0, 1.4);
    int fooled = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        const double a = between(rng);
        const double b = between(rng);
        double c = b * b / a;
        for (int step = 0; step < 3; ++step)
            c = std::nextafter(c, 0.0);
        for (int step = 0; step < 6; ++step, c = std::nextafter(c, 2.0)) {
            if (!(c >= 1 && c < 2))
                continue;
            Eigen::MatrixXd m(2, 2);
            m << a, b, b, c;
            if (exactly(m, 0, Bits) != Exact::Below)
                continue;
            EXPECT_FALSE(provedAtLeast(m, 0)) << a << " " << b << " " << c;
            fooled += smallestAtLeast(m, 0);
        }
    }
    EXPECT_GT(fooled, 0) << "no case fooled the plain test: the search shows nothing";
}

TEST(Certificate, DiagonalMatricesAreProvedByTheirDiagonalExactly)
{
    const Eigen::MatrixXd twice = 2 * Eigen::MatrixXd::Identity(4, 4);
    EXPECT_TRUE(provedAtLeast(twice, 2));
    EXPECT_FALSE(provedAtLeast(twice, std::nextafter(2.0, 3.0)));
    const Certificate c = certify(twice, false, 2, 2);
    EXPECT_TRUE(c.reached);
    EXPECT_EQ(c.proven, 2.0);
    // On the correlation scale any diagonal matrix is the identity.
    Eigen::MatrixXd d = Eigen::MatrixXd::Zero(3, 3);
    d.diagonal() << 1e-300, 4, 1e300;
    EXPECT_TRUE(correlationProvedAtLeast(d, 1));
    EXPECT_FALSE(correlationProvedAtLeast(d, std::nextafter(1.0, 2.0)));
}

TEST(Certificate, ScaleDoesNotMatterAndWideVariancesStillProve)
{
    Eigen::MatrixXd a(3, 3);
    a << 1e16, 1e3, 0, 1e3, 2, 0.9, 0, 0.9, 0.5;
    // The small block's smallest eigenvalue is near 0.07: a trace-wide shift
    // of about 3 would prove nothing, the per-trait shift proves 0.05.
    EXPECT_TRUE(provedAtLeast(a, 0.05));
    EXPECT_FALSE(provedAtLeast(a, 0.1));
    for (int k : {-200, -64, 0, 64, 200}) {
        const Eigen::MatrixXd s = std::ldexp(1.0, k) * a;
        EXPECT_TRUE(provedAtLeast(s, std::ldexp(0.05, k))) << k;
        EXPECT_FALSE(provedAtLeast(s, std::ldexp(0.1, k))) << k;
    }
}

TEST(Certificate, EachTraitsUnitsLeaveTheOthersMarginsAlone)
{
    // Correlations 0.1, 0.1 and 0.5 (smallest eigenvalue about 0.49), the
    // first trait's variance 4^k: the small traits' block keeps its
    // eigenvalues near 0.5 whatever k, so 0.4 is proved for every k, and a
    // congruence by a power of two changes no verdict at 0.
    Eigen::MatrixXd c(3, 3);
    c << 1, 0.1, 0.1, 0.1, 1, 0.5, 0.1, 0.5, 1;
    Eigen::MatrixXd below = c;
    below(1, 2) = below(2, 1) = 1.0625;  // smallest eigenvalue below 0
    for (int k = -480; k <= 480; k += 40) {
        Eigen::MatrixXd s = c;
        Eigen::MatrixXd b = below;
        for (Eigen::MatrixXd* m : {&s, &b}) {
            m->row(0) *= std::ldexp(1.0, k);
            m->col(0) *= std::ldexp(1.0, k);
        }
        EXPECT_TRUE(provedAtLeast(s, 0.0)) << k;
        if (k >= 0) {
            EXPECT_TRUE(provedAtLeast(s, 0.4)) << k;
        }
        EXPECT_FALSE(provedAtLeast(b, 0.0)) << k;
        EXPECT_FALSE(provedAtLeast(b, -1e-300)) << k;
    }
}

TEST(Certificate, CorrelationFormIsProvedOnTheRescaledExactMatrix)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int trial = 0; trial < 50; ++trial) {
        const int n = 3 + trial % 20;
        Eigen::MatrixXd c = Eigen::MatrixXd::Identity(n, n);
        for (int j = 0; j < n; ++j)
            for (int i = j + 1; i < n; ++i)
                c(i, j) = c(j, i) = (unit(rng) - 0.5) / n;
        Eigen::VectorXd sd(n);
        for (int i = 0; i < n; ++i)
            sd(i) = std::pow(10.0, 8 * unit(rng) - 4);
        Eigen::MatrixXd w(n, n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                w(i, j) = c(i, j) * sd(i) * sd(j);
        const double lambda = smallestEigenvalue(toCorrelation(w));
        EXPECT_TRUE(correlationProvedAtLeast(w, lambda - 1e-9)) << trial;
        EXPECT_FALSE(correlationProvedAtLeast(w, lambda + 1e-9)) << trial;
    }
}

}  // namespace
}  // namespace vcbend
