// hqr2 and comdiv: argument checks, the isolated-root path, the double root
// of a 2 x 2 block, the iteration limit, and complex division.
#include <cmath>
#include <gtest/gtest.h>

#include "eigen_checks.h"

namespace {

using namespace eigensolver;

struct DivCase {
    double ar, ai, br, bi, cr, ci;
};

const DivCase divCases[] = {
    {1, 0, 0, 1, 0, -1},
    {5, 7, 0, 0, 0, 0},        // zero divisor gives zero, not NaN
    {3, 4, 1, 2, 2.2, -0.4},   // |br| <= |bi| branch
    {1, 2, 3, -4, -0.2, 0.4},  // |br| <= |bi| with a negative imaginary part
    {1, 1, 2, 0, 0.5, 0.5},    // |br| > |bi| branch
    {1e300, 1e300, 1e300, 1e300, 1, 0},  // no intermediate overflow
};

TEST(Comdiv, DividesComplexNumbers)
{
    for (const DivCase& c : divCases) {
        SCOPED_TRACE(testing::Message() << "(" << c.ar << "," << c.ai << ") / (" << c.br << "," << c.bi << ")");
        double cr = 99, ci = 99;
        comdiv(c.ar, c.ai, c.br, c.bi, cr, ci);
        EXPECT_EQ(cr, c.cr);
        EXPECT_EQ(ci, c.ci);
        // Stored over the dividend, the second result must still use the old real part.
        double ar = c.ar, ai = c.ai;
        comdiv(ar, ai, c.br, c.bi, ar, ai);
        EXPECT_EQ(ar, c.cr);
        EXPECT_EQ(ai, c.ci);
    }
}

struct Arrays {
    TraitMatrix h, z;
    TraitVector evre, evim;
    CountVector cnt;
    explicit Arrays(const TraitMatrix& m) : h(m)
    {
        for (int i = 1; i <= MaxTraits; ++i) z(i, i) = 1.0;
        evre.cell.fill(99.0);
        evim.cell.fill(99.0);
        cnt.cell.fill(99);
    }
};

TEST(Hqr2, RejectsBadBoundsWithoutWriting)
{
    struct Case {
        int n, low, high;
    };
    const TraitMatrix m = byRows(3, {1, 2, 3, 4, 5, 6, 0, 8, 9});
    for (const Case c : {Case{0, 1, 0}, Case{3, 0, 3}, Case{3, 1, 4}}) {
        Arrays a(m);
        const Arrays before = a;
        EXPECT_EQ(hqr2(MaxTraits, c.n, c.low, c.high, a.h, a.evre, a.evim, a.z, a.cnt, relprec(), DefaultMaxIterations),
                  QrBadBounds);
        EXPECT_EQ(a.h.cell, before.h.cell);
        EXPECT_EQ(a.z.cell, before.z.cell);
        EXPECT_EQ(a.evre.cell, before.evre.cell);
        EXPECT_EQ(a.evim.cell, before.evim.cell);
        EXPECT_EQ(a.cnt.cell, before.cnt.cell);
    }
}

// Everything isolated (low 1, high 0): no iteration, the roots are the
// diagonal and the vectors come from back-substitution alone. A diagonal
// element equal to the root (w = 0) gives -r / (eps * norm), norm being 3.
TEST(Hqr2, BackSubstitutesTriangularMatrices)
{
    const double eps = relprec();
    struct Case {
        TraitMatrix h;
        double evre1, evre2, z12;
    };
    const Case cases[] = {
        {byRows(2, {1, 2, 0, 3}), 1, 3, 1},
        {byRows(2, {1, 1, 0, 1}), 1, 1, -1.0 / (eps * 3.0)},
    };
    for (const Case& c : cases) {
        Arrays a(c.h);
        EXPECT_EQ(hqr2(MaxTraits, 2, 1, 0, a.h, a.evre, a.evim, a.z, a.cnt, eps, DefaultMaxIterations), QrDone);
        EXPECT_EQ(a.evre(1), c.evre1);
        EXPECT_EQ(a.evre(2), c.evre2);
        EXPECT_EQ(a.evim(1), 0.0);
        EXPECT_EQ(a.evim(2), 0.0);
        EXPECT_EQ(a.cnt(1), 0);
        EXPECT_EQ(a.cnt(2), 0);
        EXPECT_EQ(a.z(1, 1), 1.0);
        EXPECT_EQ(a.z(2, 1), 0.0);
        EXPECT_EQ(a.z(1, 2), c.z12);
        EXPECT_EQ(a.z(2, 2), 1.0);
    }
}

// [2 0; 1 2] has the double root 2 and a 2 x 2 block that never splits:
// zz = 0, where the root formula would be 0 / 0. Both roots must be 2.
TEST(Hqr2, DoubleRootOfATwoByTwoBlockIsNotNaN)
{
    const TraitMatrix m = byRows(2, {2, 0, 1, 2});
    Arrays a(m);
    EXPECT_EQ(hqr2(MaxTraits, 2, 1, 2, a.h, a.evre, a.evim, a.z, a.cnt, relprec(), DefaultMaxIterations), QrDone);
    EXPECT_EQ(a.evre(1), 2.0);
    EXPECT_EQ(a.evre(2), 2.0);
    EXPECT_EQ(a.evim(1), 0.0);
    EXPECT_EQ(a.evim(2), 0.0);
    EXPECT_EQ(a.cnt(1), 0);
    EXPECT_EQ(a.cnt(2), 0);
    for (int j = 1; j <= 2; ++j) EXPECT_LT(residual(m, 2, a.z, a.evre, a.evim, j), 1e-14) << "vector " << j;
}

// The cyclic permutation of order 3 in rows 1..3 needs 15 double steps;
// row 4 splits off at once and row 5 is outside the core (isolated).
TEST(Hqr2, GivesUpAfterTheStepLimitKeepingWhatWasFound)
{
    const TraitMatrix m = byRows(5, {0, 0, 1, 2, 1,
                                     1, 0, 0, 3, 1,
                                     0, 1, 0, 1, 1,
                                     0, 0, 0, 5, 1,
                                     0, 0, 0, 0, 7});
    struct Case {
        int limit, status;
    };
    for (const Case c : {Case{14, QrStepLimit}, Case{15, QrDone}, Case{DefaultMaxIterations, QrDone}}) {
        SCOPED_TRACE(testing::Message() << "limit " << c.limit);
        Arrays a(m);
        EXPECT_EQ(hqr2(MaxTraits, 5, 1, 4, a.h, a.evre, a.evim, a.z, a.cnt, relprec(), c.limit), c.status);
        EXPECT_EQ(a.evre(5), 7.0);
        EXPECT_EQ(a.evre(4), 5.0);
        EXPECT_EQ(a.evim(4), 0.0);
        EXPECT_EQ(a.cnt(5), 0);
        EXPECT_EQ(a.cnt(4), 0);
        if (c.status == QrStepLimit) {
            EXPECT_EQ(a.cnt(3), c.limit + 1);
            EXPECT_EQ(a.cnt(2), -1);
            EXPECT_EQ(a.cnt(1), -1);
            for (int i = 1; i <= 3; ++i) {
                EXPECT_EQ(a.evre(i), 99.0) << i;
                EXPECT_EQ(a.evim(i), 99.0) << i;
            }
        } else {
            EXPECT_EQ(a.cnt(3), 15);
            EXPECT_EQ(a.cnt(2), 0);
            EXPECT_EQ(a.cnt(1), 0);
            EXPECT_NEAR(a.evre(3), 1.0, 1e-15);
            EXPECT_GT(a.evim(1), 0.0);
            EXPECT_EQ(a.evim(2), -a.evim(1));
        }
    }
}

}  // namespace
