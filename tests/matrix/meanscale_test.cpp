#include <gtest/gtest.h>

#include "matrix/bending_grid.h"

namespace {

TraitMatrix identity(int n)
{
    TraitMatrix m;
    for (int i = 1; i <= n; ++i)
        m(i, i) = 1.0;
    return m;
}

TEST(Meanscale, IdentityTargetGivesTheMeanDiagonalOfTheSource)
{
    TraitMatrix source;
    for (int i = 1; i <= 4; ++i)
        for (int j = 1; j <= 4; ++j)
            source(i, j) = i == j ? i : 100.0;
    TraitMatrix product;
    EXPECT_EQ(meanscale(identity(4), source, 4, product), 2.5);
}

TEST(Meanscale, TraceOfTheProductNotOfTheSource)
{
    // inverse(target) = [[0.5, 0], [0, 0.25]]: trace of (target^-1 x
    // source) is 0.5 x 2 + 0.25 x 8 = 3, over n = 2.
    TraitMatrix inverse;
    inverse(1, 1) = 0.5;
    inverse(2, 2) = 0.25;
    TraitMatrix source;
    source(1, 1) = 2;
    source(2, 2) = 8;
    source(1, 2) = source(2, 1) = 5;
    TraitMatrix product;
    EXPECT_EQ(meanscale(inverse, source, 2, product), 1.5);
}

TEST(Meanscale, DiagonalSummedInIncreasingOrder)
{
    // ((0 + 1) + 1e16) - 1e16 = 0, where the reverse order gives 1.
    TraitMatrix source;
    source(1, 1) = 1.0;
    source(2, 2) = 1.0e16;
    source(3, 3) = -1.0e16;
    TraitMatrix product;
    EXPECT_EQ(meanscale(identity(3), source, 3, product), 0.0);
}

TEST(BendGrid, LastTrialIsExactlyOne)
{
    EXPECT_EQ(BendStep * (BendTrials - 1), 1.0);
    // One multiplication, not a running sum: the sum drifts.
    double sum = 0;
    for (int k = 1; k < BendTrials; ++k)
        sum += BendStep;
    EXPECT_NE(sum, 1.0);
}

}  // namespace
