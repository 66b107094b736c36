#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "matrix/matrix.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

void fill(TraitMatrix& m, double v) { m.cell.fill(v); }

TEST(Mpro, OneByOne)
{
    TraitMatrix a, b, c;
    a(1, 1) = 3.0;
    b(1, 1) = -0.5;
    mpro(a, b, c, 1, 1, 1);
    EXPECT_EQ(c(1, 1), -1.5);
}

TEST(Mpro, SumsInIncreasingJFromZero)
{
    // ((0 + 1) + 1e16) - 1e16 is 0; any other order, or a wider sum, gives 1.
    TraitMatrix a, b, c;
    a(1, 1) = 1.0;
    a(1, 2) = 1.0e16;
    a(1, 3) = -1.0e16;
    b(1, 1) = b(2, 1) = b(3, 1) = 1.0;
    mpro(a, b, c, 1, 3, 1);
    EXPECT_EQ(c(1, 1), 0.0);
}

TEST(Mpro, EachProductIsRoundedBeforeItIsAdded)
{
    // (1 + 2^-30)^2 rounds to 1 + 2^-29; a fused multiply-add would keep
    // the 2^-60 and leave it after the second term cancels the rest.
    const double e = std::ldexp(1.0, -30);
    TraitMatrix a, b, c;
    a(1, 1) = 1.0 + e;
    b(1, 1) = 1.0 + e;
    a(1, 2) = -(1.0 + 2.0 * e);
    b(2, 1) = 1.0;
    mpro(a, b, c, 1, 2, 1);
    EXPECT_EQ(c(1, 1), 0.0);
}

TEST(Mpro, RectangularProductOfLeadingBlocks)
{
    // 2 x 3 times 3 x 2, with everything outside the blocks a not-a-number
    // that must not be read, and c's surroundings a sentinel that must stay.
    TraitMatrix a, b, c;
    fill(a, NaN);
    fill(b, NaN);
    fill(c, 7.0);
    const double av[2][3] = {{1, 2, 3}, {4, 5, 6}};
    const double bv[3][2] = {{7, 8}, {9, 10}, {11, 12}};
    for (int i = 1; i <= 2; ++i)
        for (int j = 1; j <= 3; ++j)
            a(i, j) = av[i - 1][j - 1];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 2; ++j)
            b(i, j) = bv[i - 1][j - 1];
    mpro(a, b, c, 2, 3, 2);
    EXPECT_EQ(c(1, 1), 58.0);
    EXPECT_EQ(c(1, 2), 64.0);
    EXPECT_EQ(c(2, 1), 139.0);
    EXPECT_EQ(c(2, 2), 154.0);
    EXPECT_EQ(c(3, 1), 7.0);
    EXPECT_EQ(c(1, 3), 7.0);
    EXPECT_EQ(c(30, 30), 7.0);
}

TEST(Mpro, MatrixTimesVectorAndRowTimesMatrix)
{
    TraitMatrix a;
    a(1, 1) = 1;
    a(1, 2) = 2;
    a(2, 1) = 3;
    a(2, 2) = 4;
    TraitVector v, av;
    v(1) = 5;
    v(2) = 6;
    av(3) = 9;
    mpro(a, v, av, 2, 2);
    EXPECT_EQ(av(1), 17.0);
    EXPECT_EQ(av(2), 39.0);
    EXPECT_EQ(av(3), 9.0);

    // A 1 x 2 row, its elements 30 apart, times a: (5 6) x a = (23 34).
    TraitMatrix row, rowA;
    row(1, 1) = 5;
    row(1, 2) = 6;
    rowA(2, 1) = 9;
    mpro(row, a, rowA, 1, 2, 2);
    EXPECT_EQ(rowA(1, 1), 23.0);
    EXPECT_EQ(rowA(1, 2), 34.0);
    EXPECT_EQ(rowA(2, 1), 9.0);

    // The row times the vector: a 1 x 1 result in element 1.
    TraitVector s;
    mpro(row, v, s, 1, 2);
    EXPECT_EQ(s(1), 61.0);
}

TEST(Mpro, FullCapacityUsesEveryColumn)
{
    // 30 x 30 times the vector of ones gives the row sums.
    TraitMatrix a;
    TraitVector ones, sums;
    for (int j = 1; j <= MaxTraits; ++j) {
        ones(j) = 1.0;
        for (int i = 1; i <= MaxTraits; ++i)
            a(i, j) = i * 100 + j;
    }
    mpro(a, ones, sums, MaxTraits, MaxTraits);
    for (int i = 1; i <= MaxTraits; ++i)
        EXPECT_EQ(sums(i), i * 100.0 * MaxTraits + MaxTraits * (MaxTraits + 1) / 2.0) << "row " << i;
}

TEST(Mpro, InfinitiesFlowThrough)
{
    TraitMatrix a, b, c;
    a(1, 1) = Inf;
    a(2, 1) = 1.0;
    b(1, 1) = 0.0;
    b(1, 2) = 2.0;
    mpro(a, b, c, 2, 1, 2);
    EXPECT_TRUE(std::isnan(c(1, 1)));  // 0 x infinity
    EXPECT_EQ(c(1, 2), Inf);
    EXPECT_EQ(c(2, 2), 2.0);
}

TEST(Mpro, EmptyDimensionsWriteNothing)
{
    TraitMatrix a, b, c;
    fill(a, 1.0);
    fill(b, 1.0);
    fill(c, 7.0);
    mpro(a, b, c, 0, 3, 3);
    mpro(a, b, c, 3, 3, 0);
    EXPECT_EQ(c(1, 1), 7.0);
    // m = 0: c is cleared and nothing is added.
    mpro(a, b, c, 2, 0, 2);
    EXPECT_EQ(c(2, 2), 0.0);
    EXPECT_EQ(c(3, 3), 7.0);
}

}  // namespace
