// eigdesc's sorted real parts and its refusal of matrices that cannot be
// balanced, and the search's grid: the inclusive test, the first factor
// taken, the missed flag and the not-a-number that never sets it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "covtune/search.h"
#include "matrix/bending_grid.h"

namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TraitMatrix diagonal(std::initializer_list<double> d)
{
    TraitMatrix m;
    int i = 1;
    for (double v : d) {
        m(i, i) = v;
        ++i;
    }
    return m;
}

TraitMatrix identity(int n)
{
    TraitMatrix m;
    for (int i = 1; i <= n; ++i)
        m(i, i) = 1.0;
    return m;
}

TEST(Solvedesc, DiagonalComesBackLargestFirstAndTheMatrixIsKept)
{
    TraitMatrix a = diagonal({-2.0, 7.0, 0.5, 7.0, -3.0});
    const TraitMatrix before = a;
    EigenWork work;
    TraitVector ev;
    ASSERT_EQ(solvedesc(a, 5, work, ev), SolveOk);
    const double want[] = {7.0, 7.0, 0.5, -2.0, -3.0};
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(ev(i), want[i - 1]) << i;
    EXPECT_EQ(a.cell, before.cell);
}

TEST(Solvedesc, ComplexPairGivesItsRealPartTwice)
{
    // [[1, -2], [2, 1]] has the roots 1 +- 2i; with 3 on the diagonal
    // beside them the real parts are 3, 1, 1.
    TraitMatrix a;
    a(1, 1) = 1;
    a(1, 2) = -2;
    a(2, 1) = 2;
    a(2, 2) = 1;
    a(3, 3) = 3;
    EigenWork work;
    TraitVector ev;
    ASSERT_EQ(solvedesc(a, 3, work, ev), SolveOk);
    EXPECT_EQ(ev(1), 3.0);
    EXPECT_NEAR(ev(2), 1.0, 1e-14);
    EXPECT_NEAR(ev(3), 1.0, 1e-14);
}

TEST(Solvedesc, ZeroMatrixIsEigensFailure)
{
    TraitMatrix a;
    EigenWork work;
    TraitVector ev;
    EXPECT_EQ(solvedesc(a, 2, work, ev), 402);
}

struct FiniteCase {
    const char* name;
    double value;  // written into every cell of the 3 x 3 block
    double corner;  // then written into (3, 1)
    int want;
};

const FiniteCase finiteCases[] = {
    {"infinity", 1.0, Inf, SolveNotFinite},
    {"negative infinity", 1.0, -Inf, SolveNotFinite},
    {"not a number", 1.0, NaN, SolveNotFinite},
    {"magnitudes overflow", 1e308, 1e308, SolveNotFinite},
    {"negative magnitudes overflow", -1e308, 1e308, SolveNotFinite},
};

class SolvedescFinite : public testing::TestWithParam<FiniteCase> {};

TEST_P(SolvedescFinite, RefusedBeforeEigen)
{
    const FiniteCase& fc = GetParam();
    TraitMatrix a;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            a(i, j) = fc.value;
    a(3, 1) = fc.corner;
    a(3, 3) = fc.value / 2;  // not singular, so eigen has work to do
    EigenWork work;
    TraitVector ev;
    EXPECT_EQ(solvedesc(a, 3, work, ev), fc.want) << fc.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SolvedescFinite, testing::ValuesIn(finiteCases));

TEST(Solvedesc, LargeMagnitudesThatStillAddUpAreSolved)
{
    // 1.5e308 in all: just below the largest double.
    TraitMatrix a = diagonal({5e307, -5e307, 5e307});
    EigenWork work;
    TraitVector ev;
    ASSERT_EQ(solvedesc(a, 3, work, ev), SolveOk);
    EXPECT_EQ(ev(1), 5e307);
    EXPECT_EQ(ev(3), -5e307);
}

TEST(Solvedesc, OnlyTheLeadingBlockIsLookedAt)
{
    TraitMatrix a = diagonal({1.0, 2.0, Inf});
    EigenWork work;
    TraitVector ev;
    EXPECT_EQ(solvedesc(a, 2, work, ev), SolveOk);
}

// orig = diag(4, -2), ref = identity: s = 1 and trial k is
// diag(4 - 3f, -2 + 3f), so the smallest eigenvalue -2 + 3f is exact
// wherever f and 1 - f are.
struct SearchCase {
    const char* name;
    double required;
    int wantTrial;
    bool wantMissed;
};

const SearchCase searchCases[] = {
    {"already reached at factor 0", -2.0, 0, false},
    {"reached exactly at k = 500 counts", -0.5, 500, false},
    {"between two trials", 0.5, 834, false},
    {"above s x smallest root of ref", 1.5, 1000, true},
    {"not a number never succeeds and is not missed", NaN, 1000, false},
};

class Bendsearch : public testing::TestWithParam<SearchCase> {};

TEST_P(Bendsearch, FirstTrialThatReachesTheRequiredValue)
{
    const SearchCase& sc = GetParam();
    static BendCase c;
    c.n = 2;
    c.orig = diagonal({4.0, -2.0});
    c.ref = identity(2);
    c.required = sc.required;
    static BendWork work;
    static BendOutcome outcome;
    outcome = BendOutcome{};
    ASSERT_EQ(bendsearch(c, work, outcome), SearchStatus::Ok) << sc.name;

    EXPECT_EQ(outcome.factor, BendStep * sc.wantTrial) << sc.name;
    EXPECT_EQ(outcome.missed, sc.wantMissed) << sc.name;
    const double f = BendStep * sc.wantTrial;
    EXPECT_EQ(outcome.bent(1, 1), (1.0 - f) * 4.0 + f) << sc.name;
    EXPECT_EQ(outcome.bent(2, 2), (1.0 - f) * -2.0 + f) << sc.name;
    EXPECT_EQ(outcome.benteig(1), outcome.bent(1, 1)) << sc.name;
    EXPECT_EQ(outcome.benteig(2), outcome.bent(2, 2)) << sc.name;
    EXPECT_EQ(outcome.origeig(1), 4.0);
    EXPECT_EQ(outcome.origeig(2), -2.0);
    EXPECT_EQ(outcome.refeig(1), 1.0);
    EXPECT_EQ(outcome.refeig(2), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, Bendsearch, testing::ValuesIn(searchCases));

TEST(Bendsearch, TrialMatrixIsTheFullMixWithTheScaledReference)
{
    // The example of the report: s = 5/3, and no trial reaches 100, so the
    // last is 5/3 x ref, both triangles.
    static BendCase c;
    c.n = 2;
    c.orig(1, 1) = 4;
    c.orig(2, 1) = c.orig(1, 2) = 1;
    c.orig(2, 2) = 2;
    c.ref(1, 1) = 2;
    c.ref(2, 1) = c.ref(1, 2) = 1;
    c.ref(2, 2) = 2;
    c.required = 100;
    static BendWork work;
    static BendOutcome outcome;
    ASSERT_EQ(bendsearch(c, work, outcome), SearchStatus::Ok);
    EXPECT_TRUE(outcome.missed);
    EXPECT_EQ(outcome.factor, 1.0);
    const double s = (work.product(1, 1) + work.product(2, 2)) / 2;
    EXPECT_NEAR(s, 5.0 / 3.0, 1e-15);
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 2; ++i)
            EXPECT_EQ(outcome.bent(i, j), 0.0 * c.orig(i, j) + s * c.ref(i, j)) << i << "," << j;
    EXPECT_NEAR(outcome.benteig(1), 5.0, 1e-14);
    EXPECT_NEAR(outcome.benteig(2), 5.0 / 3.0, 1e-14);
}

// A search that cannot be made says why, and the reference is solved before
// it is inverted: a zero reference is both unsolvable and singular, and its
// failed eigen solution is what the program reports.
struct StopCase {
    const char* name;
    TraitMatrix orig;
    TraitMatrix ref;
    SearchStatus want;
};

TraitMatrix ones2()
{
    TraitMatrix m;
    m(1, 1) = m(1, 2) = m(2, 1) = m(2, 2) = 1.0;
    return m;
}

TEST(Bendsearch, StatusOfASearchThatCannotBeMade)
{
    static const StopCase cases[] = {
        {"singular reference", diagonal({4.0, 2.0}), ones2(), SearchStatus::SingularReference},
        {"zero reference", diagonal({4.0, 2.0}), TraitMatrix{}, SearchStatus::EigenFailed},
        {"not-a-number in the original", diagonal({NaN, 2.0}), identity(2), SearchStatus::NotFinite},
        {"infinity in the reference", diagonal({4.0, 2.0}), diagonal({1.0, Inf}), SearchStatus::NotFinite},
    };
    for (const StopCase& sc : cases) {
        static BendCase c;
        c.n = 2;
        c.orig = sc.orig;
        c.ref = sc.ref;
        c.required = 0.1;
        static BendWork work;
        static BendOutcome outcome;
        EXPECT_EQ(bendsearch(c, work, outcome), sc.want) << sc.name;
    }
}

}  // namespace
