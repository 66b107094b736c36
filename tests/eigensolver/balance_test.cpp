// balan and balbak: isolation by permutation, scaling by powers of the radix,
// and the back-transformation that undoes both.
#include <cmath>
#include <limits>
#include <gtest/gtest.h>

#include "eigen_checks.h"

namespace {

using namespace eigensolver;

void expectBlock(const TraitMatrix& got, const TraitMatrix& want, int n)
{
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) EXPECT_EQ(got(i, j), want(i, j)) << "at (" << i << "," << j << ")";
}

struct PermuteCase {
    const char* name;
    int n;
    TraitMatrix in;
    TraitMatrix want;
    int low, high;
    double scale[4];
};

const PermuteCase permuteCases[] = {
    {"single element", 1, byRows(1, {7}), byRows(1, {7}), 1, 0, {1}},
    {"upper triangular taken in place", 3, byRows(3, {1, 2, 3, 0, 4, 5, 0, 0, 6}),
     byRows(3, {1, 2, 3, 0, 4, 5, 0, 0, 6}), 1, 0, {1, 2, 3}},
    {"last row zero off the diagonal", 3, byRows(3, {1, 2, 3, 4, 5, 6, 0, 0, 9}),
     byRows(3, {1, 2, 3, 4, 5, 6, 0, 0, 9}), 1, 2, {1, 1, 3}},
    {"first row isolated, moved to the bottom", 3, byRows(3, {5, 0, 0, 1, 2, 3, 4, 6, 7}),
     byRows(3, {7, 6, 4, 3, 2, 1, 0, 0, 5}), 1, 2, {1, 1, 1}},
    {"last column isolated, moved to the left", 3, byRows(3, {4, 5, 0, 6, 7, 0, 1, 2, 3}),
     byRows(3, {3, 2, 1, 0, 7, 6, 0, 5, 4}), 2, 3, {3, 1, 1}},
    {"symmetric, nothing isolated, never scaled", 3, byRows(3, {2, 1e6, 3, 1e6, 5, 1e-6, 3, 1e-6, 1}),
     byRows(3, {2, 1e6, 3, 1e6, 5, 1e-6, 3, 1e-6, 1}), 1, 3, {1, 1, 1}},
};

TEST(Balan, PermutesIsolatedRowsAndColumns)
{
    for (const PermuteCase& c : permuteCases) {
        SCOPED_TRACE(c.name);
        TraitMatrix a = c.in;
        TraitVector scale;
        int low = -9, high = -9;
        EXPECT_EQ(balan(MaxTraits, c.n, a, scale, low, high, 2), 0);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        for (int i = 1; i <= c.n; ++i) EXPECT_EQ(scale(i), c.scale[i - 1]) << "scale(" << i << ")";
        expectBlock(a, c.want, c.n);
    }
}

// Two by two cores [1 r; c 1]: the off-diagonal column norm c and row norm r.
struct ScaleCase {
    double c, r;
    double scale1;  // factor for index 1; index 2 stays 1
    double a12, a21;
};

const ScaleCase scaleCases[] = {
    {1, 1024, 32, 32, 32},  // five doublings balance it exactly
    {1, 3, 2, 1.5, 2},      // one doubling: 1.5 + 2 is below 0.95 of 1 + 3
    {1, 2.1, 1, 2.1, 1},    // a doubling would give 3.05, not below 0.95 of 3.1
    {1024, 1, 1.0 / 32, 32, 32},
};

TEST(Balan, ScalesOnlyForAFivePercentGain)
{
    for (const ScaleCase& c : scaleCases) {
        SCOPED_TRACE(testing::Message() << "c = " << c.c << ", r = " << c.r);
        TraitMatrix a = byRows(2, {1, c.r, c.c, 1});
        TraitVector scale;
        int low, high;
        balan(MaxTraits, 2, a, scale, low, high, 2);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, 2);
        EXPECT_EQ(scale(1), c.scale1);
        EXPECT_EQ(scale(2), 1.0);
        expectBlock(a, byRows(2, {1, c.a12, c.a21, 1}), 2);
    }
}

// D B D^-1 with a symmetric B and D = diag(2^12, 1, 2^-12): balancing finds B
// again, with factors proportional to D.
TEST(Balan, RecoversBadlyScaledSymmetricMatrixExactly)
{
    const TraitMatrix b = byRows(3, {4, 1, 2, 1, 3, 1, 2, 1, 5});
    const double d[] = {std::ldexp(1.0, 12), 1.0, std::ldexp(1.0, -12)};
    TraitMatrix a;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) a(i, j) = b(i, j) * d[i - 1] / d[j - 1];
    TraitVector scale;
    int low, high;
    balan(MaxTraits, 3, a, scale, low, high, 2);
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 3);
    expectBlock(a, b, 3);
    for (int i = 1; i <= 3; ++i) {
        int e;
        EXPECT_EQ(std::frexp(scale(i), &e), 0.5) << "scale(" << i << ") is a power of 2";
        EXPECT_EQ(scale(i) / d[i - 1], scale(1) / d[0]);
    }
}

// Matrices on which the scaling loops never ended: a norm that scaling
// drives to 0 or to infinity, a factor that would leave the normal range, a
// column sum that overflows, and an infinity or a not-a-number in the core.
// balan must end, every core factor a power of 2 that is a normal double,
// and nothing finite turned into an infinity or a not-a-number.
TEST(Balan, EndsOnNormsThatScalingCannotBalance)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int n;
        TraitMatrix a;
    };
    const Case cases[] = {
        {"row norm 1e-320 against column norm 1e300", 2, byRows(2, {1, 1e-320, 1e300, 1})},
        {"norms that underflow to 0", 3, byRows(3, {0, -5e-324, 0, -1e-300, 0, -1e-300, -5e-324, 0, 0})},
        {"column sum that overflows", 3, byRows(3, {1, 1, 1, 1e308, 1, 0, 1e308, 0, 1})},
        {"balancing factor beyond 2^-1022", 2, byRows(2, {1, 5e-324, 1e308, 1})},
        {"balancing factor beyond 2^1022", 2, byRows(2, {1, 1e308, 5e-324, 1})},
        {"infinity in the core", 3, byRows(3, {1, Inf, 2, 3, 1, 4, 5, 6, 1})},
        {"not-a-number in the core", 3, byRows(3, {1, NaN, 2e-300, 3e300, 1, 4, 5, 6, 1})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraitMatrix a = c.a;
        TraitVector scale;
        int low = -9, high = -9;
        EXPECT_EQ(balan(MaxTraits, c.n, a, scale, low, high, 2), 0);
        EXPECT_EQ(low, 1);
        EXPECT_EQ(high, c.n);
        for (int i = low; i <= high; ++i) {
            int e = 0;
            EXPECT_EQ(std::frexp(scale(i), &e), 0.5) << "scale(" << i << ") = " << scale(i);
            EXPECT_GE(e - 1, -1022) << "scale(" << i << ")";
            EXPECT_LE(e - 1, 1022) << "scale(" << i << ")";
        }
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) {
                if (std::isfinite(c.a(i, j))) {
                    EXPECT_TRUE(std::isfinite(a(i, j))) << "at (" << i << "," << j << ")";
                }
            }
    }
}

// 2^-1074 against 2^1023 wants a factor of about 2^-1048 for index 1,
// whose inverse is not a double: balan stops at 2^-1022, the smallest
// normal power, leaving [1 2^-52; 2 1], which index 2 then balances with
// 2^26, and index 1 is not scaled again.
TEST(Balan, StopsAFactorAtTheEndOfTheNormalRange)
{
    TraitMatrix a = byRows(2, {1, std::ldexp(1.0, -1074), std::ldexp(1.0, 1023), 1});
    TraitVector scale;
    int low, high;
    balan(MaxTraits, 2, a, scale, low, high, 2);
    EXPECT_EQ(scale(1), std::ldexp(1.0, -1022));
    EXPECT_EQ(scale(2), std::ldexp(1.0, 26));
    expectBlock(a, byRows(2, {1, std::ldexp(1.0, -26), std::ldexp(1.0, -25), 1}), 2);
}

// balbak applied to the identity gives T = P D, and A T = T A' must hold
// exactly: T has one power of 2 per column, so no product rounds.
TEST(Balbak, UndoesPermutationAndScalingOfBalan)
{
    struct Case {
        int n;
        TraitMatrix a;
    };
    const Case cases[] = {
        {4, byRows(4, {1, 2048, 0, 3, 1, 2, 0, 1, 0, 0, 5, 0, 7, 1, 0, 6})},
        {4, byRows(4, {4, 0, 0, 0, 1e5, 2, 3e-4, 7, 9, 1e-3, 3, 0, 8, 0, 0, 6})},
        {5, byRows(5, {1, 0, 0, 0, 0, 3, 2, 1e8, 0, 4, 5, 1e-8, 3, 0, 1, 0, 0, 0, 4, 0, 2, 7, 1, 0, 5})},
    };
    for (const auto& [n, a] : cases) {
        TraitMatrix balanced = a;
        TraitVector scale;
        int low, high;
        balan(MaxTraits, n, balanced, scale, low, high, 2);
        bool scaled = false;
        for (int i = low; i <= high; ++i) scaled = scaled || scale(i) != 1.0;
        EXPECT_TRUE(scaled && (low > 1 || high < n)) << "case should isolate and scale";
        TraitMatrix t;
        for (int i = 1; i <= n; ++i) t(i, i) = 1.0;
        EXPECT_EQ(balbak(MaxTraits, n, low, high, scale, t), 0);
        for (int i = 1; i <= n; ++i) {
            for (int j = 1; j <= n; ++j) {
                double at = 0.0, ta = 0.0;
                for (int k = 1; k <= n; ++k) {
                    at += a(i, k) * t(k, j);
                    ta += t(i, k) * balanced(k, j);
                }
                EXPECT_EQ(at, ta) << "n " << n << " at (" << i << "," << j << ")";
            }
        }
    }
}

// Left isolations are undone from low - 1 down to 1, then bottom ones from
// high + 1 up to n; with these records the other order gives (4, 2, 3, 1).
TEST(Balbak, ExchangesRowsInTheOrderTheyAreRecorded)
{
    TraitVector scale;
    scale(1) = 3;
    scale(2) = 2;  // core factor
    scale(3) = 4;
    scale(4) = 1;
    TraitMatrix z;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j) z(i, j) = 10 * i + j;
    EXPECT_EQ(balbak(MaxTraits, 4, 2, 2, scale, z), 0);
    const int wantRow[] = {1, 2, 4, 3};
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            EXPECT_EQ(z(i, j), (i == 2 ? 2 : 1) * (10 * wantRow[i - 1] + j)) << "at (" << i << "," << j << ")";
}

}  // namespace
