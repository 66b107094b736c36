// The eigenvalue-only path against the whole of eigen: on thousands of
// seeded matrices of orders 1 to 30 (general, symmetric, with isolated rows
// and columns, with zero blocks, with entries -1, 0 and 1, with extreme
// magnitudes) every status, eigenvalue, count and balancing output must be
// the same bits. Also at stage level with small iteration limits, so that
// the give-up path is compared at many different points of the iteration.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <random>

#include "eigen_checks.h"
#include "eigensolver/eigenvalues.h"

namespace {

using namespace eigensolver;

constexpr double Stale = 42.0;  // what the outputs hold before the call
constexpr int StaleCount = 7777;

// A workspace whose outputs hold stale values before the call.
struct Outputs : Workspace {
    int status = -9;
    Outputs(const TraitMatrix& a, int maxits = DefaultMaxIterations)
    {
        mat = a;
        vec.cell.fill(Stale);
        scale.cell.fill(Stale);
        evre.cell.fill(Stale);
        evim.cell.fill(Stale);
        cnt.cell.fill(StaleCount);
        low = high = -9;
        maxIterations = maxits;
    }
};

Outputs solveWhole(const TraitMatrix& a, int n, int maxits = DefaultMaxIterations)
{
    Outputs o(a, maxits);
    o.status = eigen(2, MaxTraits, n, o);
    return o;
}

Outputs solveValues(const TraitMatrix& a, int n, int maxits = DefaultMaxIterations)
{
    Outputs o(a, maxits);
    o.status = eigenvalues(2, MaxTraits, n, o);
    return o;
}

// The bits of a number; every not-a-number counts as the same, since which
// of two not-a-number operands an operation passes on is not fixed, and
// every comparison is false for all of them.
bool same(double a, double b)
{
    if (std::isnan(a)) return std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Every output the eigenvalue path promises, element by element as bits.
::testing::AssertionResult sameOutputs(const Outputs& whole, const Outputs& values, int n)
{
    auto fail = [](const char* what, int i) {
        return ::testing::AssertionFailure() << what << " differs at " << i;
    };
    if (whole.status != values.status)
        return ::testing::AssertionFailure() << "status " << whole.status << " / " << values.status;
    if (whole.low != values.low || whole.high != values.high) return fail("low or high", 0);
    for (int i = 1; i <= n; ++i) {
        if (!same(whole.evre(i), values.evre(i))) return fail("evre", i);
        if (!same(whole.evim(i), values.evim(i))) return fail("evim", i);
        if (whole.cnt(i) != values.cnt(i)) return fail("cnt", i);
        if (!same(whole.scale(i), values.scale(i))) return fail("scale", i);
    }
    return ::testing::AssertionSuccess();
}

class Seeded {
public:
    explicit Seeded(std::uint64_t seed) : rng(seed) {}
    double uniform() { return std::uniform_real_distribution<double>(-1.0, 1.0)(rng); }
    int below(int k) { return static_cast<int>(rng() % static_cast<std::uint64_t>(k)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(rng) < p; }

private:
    std::mt19937_64 rng;
};

enum class Family { General, Symmetric, Isolating, ZeroBlocks, Signs, Magnitudes, Count };

const char* familyName(Family f)
{
    switch (f) {
    case Family::General: return "general";
    case Family::Symmetric: return "symmetric";
    case Family::Isolating: return "isolated rows and columns";
    case Family::ZeroBlocks: return "zero blocks";
    case Family::Signs: return "entries -1, 0, 1";
    case Family::Magnitudes: return "extreme magnitudes";
    default: return "?";
    }
}

TraitMatrix makeMatrix(Family family, int n, Seeded& s)
{
    TraitMatrix a;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = s.uniform();
    switch (family) {
    case Family::General:
        break;
    case Family::Symmetric:
        mirrorLower(a, n);
        break;
    case Family::Isolating:
        // Rows and columns with a zero off-diagonal part: balancing pushes
        // them out of the core, so low > 1 and high < n.
        for (int k = 1; k <= n; ++k) {
            if (s.chance(0.2))
                for (int j = 1; j <= n; ++j) a(k, j) = j == k ? a(k, j) : 0.0;
            else if (s.chance(0.2))
                for (int i = 1; i <= n; ++i) a(i, k) = i == k ? a(i, k) : 0.0;
        }
        break;
    case Family::ZeroBlocks: {
        // A zero matrix, a strictly upper triangular one (all roots 0, no
        // iteration), or a random block of zeros (rows r1..r2, columns c1..c2).
        const int shape = s.below(4);
        if (shape == 0) {
            a = TraitMatrix{};
        } else if (shape == 1) {
            for (int j = 1; j <= n; ++j)
                for (int i = j; i <= n; ++i) a(i, j) = 0.0;
        } else {
            const int r1 = 1 + s.below(n), r2 = r1 + s.below(n - r1 + 1);
            const int c1 = 1 + s.below(n), c2 = c1 + s.below(n - c1 + 1);
            for (int j = c1; j <= c2; ++j)
                for (int i = r1; i <= r2; ++i) a(i, j) = 0.0;
            if (shape == 3) {
                // Zero diagonal as well: roots near 0 and exact zeros in the iteration.
                for (int i = 1; i <= n; ++i) a(i, i) = 0.0;
            }
        }
        break;
    }
    case Family::Signs:
        // Integer entries make exact cancellations, defective roots and
        // slow convergence: the family in which step-limit failures occur.
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) a(i, j) = static_cast<double>(s.below(3) - 1);
        break;
    case Family::Magnitudes: {
        // Rows and columns scaled by very different powers of two (work for
        // the balancing), then the whole matrix by a tiny or a huge factor,
        // down into subnormal numbers.
        for (int k = 1; k <= n; ++k) {
            const double f = std::ldexp(1.0, s.below(41) - 20);
            for (int j = 1; j <= n; ++j) a(k, j) *= f;
            for (int i = 1; i <= n; ++i) a(i, k) /= f;
        }
        const double overall[] = {1.0e-310, 1.0e-300, 1.0e-150, 1.0e150, 1.0e250};
        const double g = overall[s.below(5)];
        for (int j = 1; j <= n; ++j)
            for (int i = 1; i <= n; ++i) a(i, j) *= g;
        break;
    }
    default:
        break;
    }
    return a;
}

TEST(Eigenvalues, SameAsEigenOnThousandsOfSeededMatrices)
{
    constexpr int PerFamily = 700;
    Seeded s(20240611);
    std::map<int, int> statuses;
    int cases = 0;
    for (int f = 0; f < static_cast<int>(Family::Count); ++f) {
        const Family family = static_cast<Family>(f);
        for (int c = 0; c < PerFamily; ++c) {
            // Small orders more often for the integer family: there the
            // iteration limit is reached at orders like 6.
            const int n = family == Family::Signs && c % 2 == 0 ? 2 + s.below(8) : 1 + s.below(MaxTraits);
            const TraitMatrix a = makeMatrix(family, n, s);
            const Outputs whole = solveWhole(a, n);
            const Outputs values = solveValues(a, n);
            ASSERT_TRUE(sameOutputs(whole, values, n)) << familyName(family) << ", case " << c << ", n " << n;
            ++statuses[whole.status];
            ++cases;
        }
    }
    EXPECT_EQ(cases, PerFamily * static_cast<int>(Family::Count));
    // Every status must have been compared, not only success.
    EXPECT_GT(statuses[Solved], 1000);
    EXPECT_GT(statuses[ZeroNorm], 10);
    EXPECT_GT(statuses[StepLimitExceeded], 0);
    EXPECT_EQ(statuses[Solved] + statuses[ZeroNorm] + statuses[StepLimitExceeded], cases);
}

// Fixed cases for each way the result is decided, including those the
// random families reach only by chance.
TEST(Eigenvalues, SameAsEigenOnTheDecidingCases)
{
    struct Case {
        const char* name;
        int n;
        TraitMatrix a;
        int status;
    };
    TraitMatrix nan = byRows(3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    nan(2, 3) = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"order 0", 0, byRows(1, {1}), BadBounds},
        {"zero of order 1", 1, TraitMatrix{}, ZeroNorm},
        {"zero of order 30", 30, TraitMatrix{}, ZeroNorm},
        // Only the strictly upper part is non-zero: every root is isolated,
        // the final diagonals are 0 and only hqr2's norm can decide.
        {"strictly upper", 3, byRows(3, {0, 1, 2, 0, 0, 3, 0, 0, 0}), Solved},
        {"defective pair never splits", StallingOrder, stallingMatrix(), StepLimitExceeded},
        {"cyclic permutation", 3, byRows(3, {0, 0, 1, 1, 0, 0, 0, 1, 0}), Solved},
        {"real pair rotated", 2, byRows(2, {2, 1, 1, 2}), Solved},
        {"complex pair", 2, byRows(2, {0, -1, 1, 0}), Solved},
        {"not a number inside", 3, nan, -1},
        // Balancing used to run for ever on these.
        {"row norm 1e-320 against column norm 1e300", 2, byRows(2, {1, 1e-320, 1e300, 1}), Solved},
        {"norms that underflow to 0", 3, byRows(3, {0, -5e-324, 0, -1e-300, 0, -1e-300, -5e-324, 0, 0}), Solved},
        {"column sum that overflows", 3, byRows(3, {1, 1, 1, 1e308, 1, 0, 1e308, 0, 1}), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outputs whole = solveWhole(c.a, c.n);
        const Outputs values = solveValues(c.a, c.n);
        if (c.status >= 0) {
            EXPECT_EQ(whole.status, c.status);
        }
        EXPECT_TRUE(sameOutputs(whole, values, c.n));
    }
}

// The stages after balan and elmhes with iteration limits far below the default:
// many matrices now stop part-way, each at another point of the iteration,
// and what was found by then must agree to the bit. Where hqr2 finishes,
// hqrvalues must finish too, and status 0 of hqrvalues must mean hqr2's
// norm is not 0.
TEST(Eigenvalues, QrStageSameAsHqr2UnderSmallIterationLimits)
{
    Seeded s(77);
    const double eps = relprec();
    int stopped = 0;
    int finished = 0;
    for (int c = 0; c < 600; ++c) {
        const Family family = c % 3 == 0 ? Family::Signs : c % 3 == 1 ? Family::General : Family::Isolating;
        const int n = 1 + s.below(MaxTraits);
        const int limit = 1 + s.below(12);
        const TraitMatrix a = makeMatrix(family, n, s);
        Outputs whole(a);
        Outputs values(a);
        for (Outputs* o : {&whole, &values}) {
            balan(MaxTraits, n, o->mat, o->scale, o->low, o->high, 2);
            elmhes(MaxTraits, n, o->low, o->high, o->mat, o->cnt);
        }
        elmtra(MaxTraits, n, whole.low, whole.high, whole.mat, whole.cnt, whole.vec);
        whole.status = hqr2(MaxTraits, n, whole.low, whole.high, whole.mat, whole.evre, whole.evim, whole.vec,
                            whole.cnt, eps, limit);
        values.status = hqrvalues(MaxTraits, n, values.low, values.high, values.mat, values.evre, values.evim,
                                  values.cnt, eps, limit);
        SCOPED_TRACE(testing::Message() << familyName(family) << ", case " << c << ", n " << n << ", limit " << limit);
        if (values.status == QrNormUndecided) {
            EXPECT_TRUE(whole.status == QrDone || whole.status == QrZeroNorm) << whole.status;
            values.status = whole.status;
        }
        ASSERT_TRUE(sameOutputs(whole, values, n));
        (whole.status == QrStepLimit ? stopped : finished) += 1;
    }
    EXPECT_GT(stopped, 100);
    EXPECT_GT(finished, 100);
}

}  // namespace
