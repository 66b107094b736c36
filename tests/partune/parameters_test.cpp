#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "partune/parameters.h"
#include "two_traits.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Parest, TwoTraitHalfSibExample)
{
    const ParCase c = twoTraits();
    TraitMatrix vcp, vca, par;
    formvcp(c.vcg, c.vce, 2, vcp);
    formvca(c.vcg, c.cr, 2, vca);
    EXPECT_EQ(vca(1, 1), 4.0);
    EXPECT_EQ(vca(2, 2), 9.0);
    EXPECT_EQ(vca(1, 2), 3.0);
    EXPECT_EQ(vca(2, 1), 3.0);
    EXPECT_EQ(vcp(1, 1), 16.0);
    EXPECT_EQ(vcp(2, 2), 36.0);
    EXPECT_EQ(vcp(2, 1), 7.0);

    EXPECT_FALSE(parest(vca, vcp, 2, par));
    EXPECT_EQ(par(1, 1), 0.25);
    EXPECT_EQ(par(2, 2), 0.25);
    EXPECT_EQ(par(2, 1), 0.5);  // genetic correlation, below the diagonal
    EXPECT_EQ(par(1, 2), 7.0 / 24.0);  // phenotypic correlation, above it
    EXPECT_NEAR(par(1, 2), 0.2917, 0.00005);
}

// Trait 2's genetic variance (full additive scale) against VarFloor.
struct ZeroVarianceCase {
    const char* what;
    double gen22;
    bool zero;
};
const ZeroVarianceCase zeroVarianceCases[] = {
    {"exactly the floor is not zero", 1.0e-6, false},
    {"just below the floor", std::nextafter(1.0e-6, 0.0), true},
    {"zero", 0.0, true},
    {"negative", -2.0, true},
    {"not a number fails the comparison", NaN, false},
};

TEST(Parest, ZeroVarianceRule)
{
    for (const ZeroVarianceCase& t : zeroVarianceCases) {
        SCOPED_TRACE(t.what);
        TraitMatrix gen, phen, par;
        gen(1, 1) = 4.0;
        gen(2, 2) = t.gen22;
        setSymmetric(gen, 1, 2, 1.0e-4);
        phen(1, 1) = 16.0;
        phen(2, 2) = 36.0;
        setSymmetric(phen, 1, 2, 7.0);
        // A third trait whose pair with trait 1 is never affected.
        gen(3, 3) = 1.0;
        phen(3, 3) = 4.0;
        setSymmetric(gen, 1, 3, 1.0);
        setSymmetric(phen, 1, 3, 2.0);

        EXPECT_EQ(parest(gen, phen, 3, par), t.zero);
        // The heritability is computed all the same.
        if (std::isnan(t.gen22))
            EXPECT_TRUE(std::isnan(par(2, 2)));
        else
            EXPECT_EQ(par(2, 2), t.gen22 / 36.0);
        if (t.zero) {
            EXPECT_EQ(par(2, 1), 0.0);
            EXPECT_EQ(par(1, 2), 0.0) << "the phenotypic correlation is zeroed too";
            EXPECT_EQ(par(3, 2), 0.0);
            EXPECT_EQ(par(2, 3), 0.0);
        } else {
            EXPECT_EQ(par(1, 2), 7.0 / 24.0);
        }
        EXPECT_EQ(par(3, 1), 0.5);
        EXPECT_EQ(par(1, 3), 0.25);
    }
}

TEST(Parest, FloorAppliesToTheScaledGeneticVariance)
{
    // With cr = 0.25 a component of 2.5e-7 is a full variance of 1.0e-6.
    for (double component : {2.5e-7, std::nextafter(2.5e-7, 0.0)}) {
        TraitMatrix vcg, vca, phen, par;
        vcg(1, 1) = 1.0;
        vcg(2, 2) = component;
        phen(1, 1) = phen(2, 2) = 10.0;
        formvca(vcg, 0.25, 2, vca);
        EXPECT_EQ(parest(vca, phen, 2, par), component < 2.5e-7) << component;
    }
}

TEST(Parest, OneTraitHasNoPairsAndNoFlag)
{
    TraitMatrix gen, phen, par;
    phen(1, 1) = 5.0;
    EXPECT_FALSE(parest(gen, phen, 1, par));
    EXPECT_EQ(par(1, 1), 0.0);
}

TEST(Parest, ZeroPhenotypicVarianceGivesNonNumbersWithoutStopping)
{
    TraitMatrix gen, phen, par;
    gen(1, 1) = gen(2, 2) = 1.0;
    phen(1, 1) = 0.0;
    phen(2, 2) = 4.0;
    setSymmetric(phen, 1, 2, 1.0);
    EXPECT_FALSE(parest(gen, phen, 2, par));
    EXPECT_EQ(par(1, 1), std::numeric_limits<double>::infinity());
    EXPECT_EQ(par(1, 2), std::numeric_limits<double>::infinity());  // 1 / sqrt(0)
}

TEST(Priorvc, PriorParametersOnThePhenotypicScale)
{
    TraitMatrix prior, vcp, vcq;
    prior(1, 1) = 0.25;
    prior(2, 2) = 0.25;
    setSymmetric(prior, 1, 2, 0.5);
    vcp(1, 1) = 16.0;
    vcp(2, 2) = 36.0;
    setSymmetric(vcp, 1, 2, 7.0);
    priorvc(prior, vcp, 2, vcq);
    EXPECT_EQ(vcq(1, 1), 4.0);
    EXPECT_EQ(vcq(2, 2), 9.0);
    EXPECT_EQ(vcq(1, 2), 3.0);
    EXPECT_EQ(vcq(2, 1), 3.0);

    // A prior heritability of 0 gives a zero row and column.
    prior(2, 2) = 0.0;
    priorvc(prior, vcp, 2, vcq);
    EXPECT_EQ(vcq(2, 2), 0.0);
    EXPECT_EQ(vcq(1, 2), 0.0);
    EXPECT_EQ(vcq(2, 1), 0.0);
}

}  // namespace
