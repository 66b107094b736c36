// elmhes and elmtra: pivoting, the stored multipliers and interchanges, and
// the similarity B Z = Z H that the accumulated transformation must satisfy.
#include <cmath>
#include <random>
#include <gtest/gtest.h>

#include "eigen_checks.h"

namespace {

using namespace eigensolver;

// Elimination of A(3, 1) = 2 against A(2, 1) = 1: rows and columns 2 and 3
// are exchanged first, then the multiplier 1/2 is stored in A(3, 1).
TEST(Elmhes, ExchangesForTheLargerPivotAndStoresTheMultiplier)
{
    TraitMatrix a = byRows(3, {1, 2, 3, 1, 4, 5, 2, 6, 7});
    CountVector cnt;
    EXPECT_EQ(elmhes(MaxTraits, 3, 1, 3, a, cnt), 0);
    EXPECT_EQ(cnt(2), 3);
    const TraitMatrix want = byRows(3, {1, 4, 2, 2, 10, 6, 0.5, 2, 1});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(i, j), want(i, j)) << "at (" << i << "," << j << ")";

    TraitMatrix z;
    EXPECT_EQ(elmtra(MaxTraits, 3, 1, 3, a, cnt, z), 0);
    const TraitMatrix wantZ = byRows(3, {1, 0, 0, 0, 0.5, 1, 0, 1, 0});
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_EQ(z(i, j), wantZ(i, j)) << "at (" << i << "," << j << ")";
}

struct PivotCase {
    const char* name;
    TraitMatrix in;
    TraitMatrix want;
};

const PivotCase pivotCases[] = {
    // |2| = |-2|: the smaller row index is the pivot, no exchange.
    {"equal magnitudes", byRows(3, {1, 2, 3, 2, 4, 5, -2, 6, 7}), byRows(3, {1, -1, 3, 2, -1, 5, -1, -2, 12})},
    // Nothing to eliminate and no pivot: the matrix is left as it is.
    {"zero column", byRows(3, {1, 2, 3, 0, 4, 5, 0, 6, 7}), byRows(3, {1, 2, 3, 0, 4, 5, 0, 6, 7})},
};

TEST(Elmhes, PivotsOnTheFirstLargestAndSkipsZeroColumns)
{
    for (const PivotCase& c : pivotCases) {
        SCOPED_TRACE(c.name);
        TraitMatrix a = c.in;
        CountVector cnt;
        elmhes(MaxTraits, 3, 1, 3, a, cnt);
        EXPECT_EQ(cnt(2), 2);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) EXPECT_EQ(a(i, j), c.want(i, j)) << "at (" << i << "," << j << ")";
    }
}

// With fewer than three core rows nothing is reduced, yet elmtra still
// writes the whole n x n identity over whatever vec held.
TEST(Elmtra, WritesTheIdentityWhenThereIsNothingToReduce)
{
    struct Case {
        int n, low, high;
    };
    for (const Case c : {Case{2, 1, 2}, Case{4, 1, 0}, Case{5, 2, 3}}) {
        TraitMatrix a;
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) a(i, j) = i + 2 * j;
        const TraitMatrix before = a;
        CountVector cnt;
        cnt.cell.fill(-7);
        elmhes(MaxTraits, c.n, c.low, c.high, a, cnt);
        EXPECT_EQ(a.cell, before.cell);
        EXPECT_EQ(cnt.cell[0], -7);
        TraitMatrix z;
        z.cell.fill(9.0);
        elmtra(MaxTraits, c.n, c.low, c.high, a, cnt, z);
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) EXPECT_EQ(z(i, j), i == j ? 1.0 : 0.0);
    }
}

// On random matrices, with and without a core smaller than the matrix:
// H is upper Hessenberg once the multipliers are ignored, and B Z = Z H.
TEST(Elmtra, AccumulatesASimilarityToTheHessenbergForm)
{
    std::mt19937_64 gen(11);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    struct Case {
        int n, low, high;
    };
    for (const Case c : {Case{6, 1, 6}, Case{8, 2, 7}, Case{30, 1, 30}}) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " core " << c.low << ".." << c.high);
        TraitMatrix b;
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) {
                // Outside the core the matrix has the triangular shape balan leaves.
                const bool outside = (j < c.low && i > j) || (i > c.high && j < i);
                b(i, j) = outside ? 0.0 : u(gen);
            }
        TraitMatrix h = b;
        CountVector cnt;
        elmhes(MaxTraits, c.n, c.low, c.high, h, cnt);
        TraitMatrix z;
        elmtra(MaxTraits, c.n, c.low, c.high, h, cnt, z);
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j < i - 1; ++j) h(i, j) = 0.0;
        double worst = 0.0;
        for (int i = 1; i <= c.n; ++i)
            for (int j = 1; j <= c.n; ++j) {
                double bz = 0.0, zh = 0.0;
                for (int k = 1; k <= c.n; ++k) {
                    bz += b(i, k) * z(k, j);
                    zh += z(i, k) * h(k, j);
                }
                worst = std::max(worst, std::fabs(bz - zh));
            }
        EXPECT_LT(worst, 1e-13 * c.n * infNorm(b, c.n) * infNorm(z, c.n));
    }
}

}  // namespace
