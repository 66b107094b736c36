// mpro and minv against the element-by-element loops that define them,
// written here in their plainest form: on seeded matrices of every shape up
// to 30 x 30, with values of very different size, signed zeros, infinities
// and not-a-numbers, every element must come out as the same bits. The
// kernels may arrange their loops for speed, never the operations of an
// element.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "matrix/matrix.h"

namespace {

// c(i, k) from 0, adding a(i, j) x b(j, k) in increasing j.
void plainProduct(const TraitMatrix& a, const TraitMatrix& b, TraitMatrix& c, int l, int m, int n)
{
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= l; ++i) {
            double sum = 0.0;
            for (int j = 1; j <= m; ++j) sum = sum + a(i, j) * b(j, k);
            c(i, k) = sum;
        }
}

// Gauss-Jordan with the identity added, one row at a time, as the
// inversion is defined.
int plainInverse(TraitMatrix& a, int n)
{
    for (int i = 1; i <= n; ++i) a(i, i) = a(i, i) + 1.0;
    for (int i = 1; i <= n; ++i) {
        const double p = a(i, i) - 1.0;
        if (std::fabs(p) < SingularLimit) return MinvSingular;
        const double r = 1.0 / p;
        for (int k = 1; k <= n; ++k) a(i, k) = r * a(i, k);
        for (int j = 1; j <= n; ++j) {
            if (j == i) continue;
            const double o = a(j, i);
            for (int k = 1; k <= n; ++k) a(j, k) = a(j, k) - o * a(i, k);
        }
    }
    for (int i = 1; i <= n; ++i) a(i, i) = a(i, i) - 1.0;
    return MinvOk;
}

// Bits of numbers; any not-a-number matches any other, since which of two
// not-a-number operands an operation passes on is not fixed, and nothing
// downstream looks further than that it is one.
bool same(double want, double got)
{
    if (std::isnan(want)) return std::isnan(got);
    return std::bit_cast<std::uint64_t>(want) == std::bit_cast<std::uint64_t>(got);
}

::testing::AssertionResult sameBits(const TraitMatrix& want, const TraitMatrix& got)
{
    for (int j = 1; j <= MaxTraits; ++j)
        for (int i = 1; i <= MaxTraits; ++i)
            if (!same(want(i, j), got(i, j)))
                return ::testing::AssertionFailure()
                       << "(" << i << ", " << j << "): " << want(i, j) << " wanted, " << got(i, j) << " got";
    return ::testing::AssertionSuccess();
}

class Values {
public:
    explicit Values(std::uint64_t seed) : rng(seed) {}
    int upTo(int k) { return 1 + static_cast<int>(rng() % static_cast<std::uint64_t>(k)); }
    // Mostly ordinary numbers of mixed size and sign, so that the order of
    // the sums shows in the last bits; now and then a signed zero, and with
    // `special` an infinity or a not-a-number.
    double next(bool special)
    {
        const int kind = static_cast<int>(rng() % 64);
        if (kind == 0) return (rng() & 1) != 0 ? 0.0 : -0.0;
        if (special && kind == 1) return (rng() & 1) != 0 ? Inf : -Inf;
        if (special && kind == 2) return std::numeric_limits<double>::quiet_NaN();
        const double u = std::uniform_real_distribution<double>(-1.0, 1.0)(rng);
        return std::ldexp(u, static_cast<int>(rng() % 41) - 20);
    }
    void fill(TraitMatrix& a, bool special)
    {
        for (double& v : a.cell) v = next(special);
    }

    std::mt19937_64 rng;
    static constexpr double Inf = std::numeric_limits<double>::infinity();
};

TEST(KernelOrder, ProductGivesTheBitsOfThePlainLoops)
{
    Values v(11);
    for (int c = 0; c < 3000; ++c) {
        // Every shape: vectors, rows and square blocks among them.
        const int l = c % 10 == 0 ? 1 : v.upTo(MaxTraits);
        const int m = v.upTo(MaxTraits);
        const int n = c % 10 == 1 ? 1 : v.upTo(MaxTraits);
        TraitMatrix a, b, want, got;
        v.fill(a, c % 4 == 0);
        v.fill(b, c % 4 == 0);
        v.fill(want, true);
        got = want;
        plainProduct(a, b, want, l, m, n);
        mpro(a, b, got, l, m, n);
        ASSERT_TRUE(sameBits(want, got)) << "case " << c << ": " << l << " x " << m << " by " << m << " x " << n;
    }
}

TEST(KernelOrder, InverseGivesTheBitsOfThePlainLoops)
{
    Values v(12);
    int singular = 0;
    for (int c = 0; c < 2000; ++c) {
        const int n = v.upTo(MaxTraits);
        TraitMatrix a;
        v.fill(a, c % 10 == 0);
        // Most cases diagonally dominant, so the inversion runs to the end;
        // the others stop at some pivot, half transformed.
        if (c % 3 != 0)
            for (int i = 1; i <= n; ++i) a(i, i) = a(i, i) + (c % 2 == 0 ? 4096.0 : -4096.0);
        if (c % 7 == 0) a(v.upTo(n), v.upTo(n)) = 0.0;
        TraitMatrix want = a;
        TraitMatrix got = a;
        const int wantStatus = plainInverse(want, n);
        ASSERT_EQ(minv(got, n), wantStatus) << "case " << c << ", n " << n;
        ASSERT_TRUE(sameBits(want, got)) << "case " << c << ", n " << n;
        singular += wantStatus == MinvSingular;
    }
    EXPECT_GT(singular, 20);
    EXPECT_LT(singular, 1500);
}

}  // namespace
