// The bending as the command line runs it, on the matrices that once gave a
// wrong result or a crash: a reference file on the correlation scale, clip
// on exactly tied eigenvalues from order 100, huge correlations and tiny
// variances, values near 2^-100, the units of the matrix, a variance of 1e16
// beside small ones, the best factor when the value is out of reach, and a
// matrix that already meets the value. Every result called reached must be
// proved on the doubles written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/bend.h"
#include "vcbend/method_table.h"
#include "vcbend/methods/certificate.h"
#include "vcbend/methods/reference.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/spectrum.h"

namespace vcbend {
namespace {

const char* const Methods[] = {"reference", "clip", "weighted", "nearest"};

Bent bendWith(const Eigen::MatrixXd& v, const char* method, bool onCorrelation, double required,
              const Eigen::MatrixXd* reference = nullptr)
{
    BendRequest request;
    request.method = findMethod(method);
    request.onCorrelation = onCorrelation;
    request.required = required;
    if (reference != nullptr) {
        request.reference = ReferenceKind::Given;
        request.givenReference = *reference;
    }
    return bend(v, request);
}

// Reached means proved on what is written, and that what is written is a
// matrix on the scale asked for.
void expectProvedWhereReached(const Bent& b, const Eigen::MatrixXd& v, bool onCorrelation, double required)
{
    if (b.outcome != Outcome::Reached) {
        return;
    }
    EXPECT_TRUE(onCorrelation ? correlationProvedAtLeast(b.matrix, required) : provedAtLeast(b.matrix, required));
    ASSERT_TRUE(b.provenSmallest);
    EXPECT_GE(*b.provenSmallest, required);
    if (onCorrelation) {
        EXPECT_TRUE(b.matrix.diagonal() == v.diagonal());
    }
}

double smallestOfWritten(const Bent& b, bool onCorrelation)
{
    return smallestEigenvalue(onCorrelation ? toCorrelation(b.matrix) : b.matrix);
}

TEST(BendFaults, ReferenceFileOnTheCorrelationScaleWritesACorrelationMatrixThatReaches)
{
    Eigen::MatrixXd m(2, 2), r(2, 2);
    m << 1, 1.2, 1.2, 1;
    r << 1, -0.5, -0.5, 1;
    const Bent b = bendWith(m, "reference", true, 1e-4, &r);
    ASSERT_EQ(b.outcome, Outcome::Reached);
    EXPECT_LT(std::abs(b.matrix(0, 1)), 1);
    EXPECT_GE(smallestOfWritten(b, true), 1e-4);
    expectProvedWhereReached(b, m, true, 1e-4);

    std::mt19937_64 rng(40);
    int reached = 0;
    for (int c = 0; c < 40; ++c) {
        const int n = 2 + c % 9;
        const Eigen::MatrixXd v = testing::estimatedVc(n, 0.5, rng);
        const Eigen::MatrixXd given = testing::positiveDefinite(n, 0.05, 3.0, rng);
        const Bent bent = bendWith(v, "reference", true, 1e-3, &given);
        ASSERT_NE(bent.outcome, Outcome::NotComputable) << c;
        if (bent.outcome == Outcome::Reached) {
            ++reached;
            EXPECT_GE(smallestOfWritten(bent, true), 1e-3) << c;
            expectProvedWhereReached(bent, v, true, 1e-3);
        }
    }
    EXPECT_GT(reached, 30);
}

// The clipping by the full decomposition, as the low-rank path must give it.
Eigen::MatrixXd fullClip(const Eigen::MatrixXd& a, double floor)
{
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a);
    const Eigen::VectorXd kept = solver.eigenvalues().array().max(floor);
    return solver.eigenvectors() * kept.asDiagonal() * solver.eigenvectors().transpose();
}

Eigen::MatrixXd genomicRelationship(int animals, int markers, std::mt19937_64& rng)
{
    std::uniform_int_distribution<int> genotype(0, 2);
    Eigen::MatrixXd m(animals, markers);
    for (int i = 0; i < animals; ++i)
        for (int j = 0; j < markers; ++j)
            m(i, j) = genotype(rng);
    const Eigen::RowVectorXd p = m.colwise().mean() / 2;
    const Eigen::MatrixXd z = m.rowwise() - 2 * p;
    const double scale = 2 * (p.array() * (1 - p.array())).sum();
    Eigen::MatrixXd g = z * z.transpose() / scale;
    return (g + g.transpose()) / 2;
}

TEST(BendFaults, ClipOnExactlyTiedEigenvaluesFromOrder100IsOneClipAsTheFullDecompositionGives)
{
    std::mt19937_64 rng(100);
    struct Case {
        const char* what;
        Eigen::MatrixXd a;
    };
    std::vector<Case> cases;
    for (int n : {100, 200, 300}) {
        Eigen::VectorXd d(n);
        for (int i = 0; i < n; ++i)
            d(i) = i < 2 * n / 5 ? -0.5 : 1.0;
        cases.push_back({"diagonal", d.asDiagonal()});
        Eigen::MatrixXd blocks = Eigen::MatrixXd::Zero(n, n);
        for (int i = 0; i + 1 < n; i += 2) {
            blocks(i, i) = blocks(i + 1, i + 1) = 1;
            blocks(i, i + 1) = blocks(i + 1, i) = 1.2;
        }
        cases.push_back({"block-diagonal", blocks});
        cases.push_back({"singular genomic", genomicRelationship(n, 3 * n / 5, rng)});
    }
    for (const Case& c : cases) {
        const double required = 1e-3;
        const Bent b = bendWith(c.a, "clip", false, required);
        ASSERT_EQ(b.outcome, Outcome::Reached) << c.what << " " << c.a.rows();
        expectProvedWhereReached(b, c.a, false, required);
        EXPECT_EQ(b.method.iterations, 1) << c.what;
        // As the full decomposition clips, to far below the summary's digits.
        const Eigen::MatrixXd want = fullClip(c.a, required);
        EXPECT_LT((b.matrix - want).cwiseAbs().maxCoeff(), 1e-8) << c.what << " " << c.a.rows();
    }
}

TEST(BendFaults, HugeCorrelationsTinyVariancesAndTinyValuesEndWithAStatusNotASignal)
{
    Eigen::MatrixXd huge(2, 2), tiny(2, 2);
    huge << 1, 1e16, 1e16, 1;
    tiny << 1e-320, 0.5, 0.5, 1;
    for (const char* method : Methods) {
        for (const Eigen::MatrixXd* m : {&huge, &tiny}) {
            // Any status but a signal; clip bends these.
            const Bent b = bendWith(*m, method, true, 1e-4);
            if (std::string(method) == "clip") {
                EXPECT_EQ(b.outcome, Outcome::Reached) << (*m)(0, 0) << ": " << b.problem;
            }
            expectProvedWhereReached(b, *m, true, 1e-4);
        }
        std::mt19937_64 rng(2);
        const Eigen::MatrixXd small = std::ldexp(1.0, -100) * testing::estimatedVc(120, 0.5, rng);
        const double required = 1e-4 * small.diagonal().minCoeff();
        const Bent b = bendWith(small, method, false, required);
        EXPECT_EQ(b.outcome, Outcome::Reached) << method << ": " << b.problem;
        expectProvedWhereReached(b, small, false, required);
    }
}

TEST(BendFaults, ScalingBy2ToTheKKeepsTheStatusAndScalesTheResult)
{
    std::mt19937_64 rng(64);
    const Eigen::MatrixXd small = testing::estimatedVc(6, 0.5, rng);
    const Eigen::MatrixXd large = testing::estimatedVc(110, 0.3, rng);
    const int ks[] = {-200, -150, -100, -80, -64, -30, 0, 30, 64, 100, 150, 200};
    for (const Eigen::MatrixXd* v : {&small, &large}) {
        for (const char* method : Methods) {
            for (bool onCorrelation : {false, true}) {
                // Within reach of the reference towards the diagonal, whose
                // last trial has the smallest variance as its eigenvalue.
                const double required0 = onCorrelation ? 1e-3 : 1e-4 * v->diagonal().minCoeff();
                const Bent at0 = bendWith(*v, method, onCorrelation, required0);
                ASSERT_EQ(at0.outcome, Outcome::Reached) << method << " on correlation " << onCorrelation;
                for (int k : ks) {
                    const double unit = std::ldexp(1.0, k);
                    const double required = onCorrelation ? required0 : unit * required0;
                    const Bent b = bendWith(unit * *v, method, onCorrelation, required);
                    EXPECT_EQ(b.outcome, at0.outcome) << method << " k " << k << " on correlation " << onCorrelation;
                    const double change = ((b.matrix / unit) - at0.matrix).cwiseAbs().maxCoeff();
                    EXPECT_LE(change, 1e-9 * at0.matrix.cwiseAbs().maxCoeff())
                        << method << " k " << k << " on correlation " << onCorrelation;
                }
            }
        }
    }
}

TEST(BendFaults, AVarianceOf1e16BesideSmallOnesIsReachedOnlyWhereProved)
{
    Eigen::MatrixXd v(3, 3);
    v << 1e16, 1e7, 0, 1e7, 2, -1.5, 0, -1.5, 0.5;
    for (double big : {1e16, 1e18}) {
        v(0, 0) = big;
        for (const char* method : Methods) {
            // Reachable by every method (the diagonal at f = 1 has the
            // smallest variance 0.5), and reached only where proved.
            const Bent b = bendWith(v, method, false, 0.5);
            ASSERT_EQ(b.outcome, Outcome::Reached) << method << " " << big << ": " << b.problem;
            expectProvedWhereReached(b, v, false, 0.5);
            {
                // The small traits' block alone, free of the large scale.
                const Eigen::MatrixXd block = b.matrix.bottomRightCorner(2, 2);
                EXPECT_GE(smallestEigenvalue(block), 0.5) << method << " " << big;
            }
        }
    }
}

TEST(BendFaults, BestFactorOutOfReachIsTheLargestSmallestEigenvalueWhateverTheTraitOrder)
{
    std::mt19937_64 rng(1);
    for (int c = 0; c < 12; ++c) {
        const int n = 3 + c % 5;
        Eigen::MatrixXd v = testing::estimatedVc(n, 0.5, rng);
        v(c % n, c % n) *= 1e-6;  // a small variance: f = 1 gives it
        const double required = 2 * v.diagonal().maxCoeff();
        const Bent b = bendWith(v, "reference", false, required);
        ASSERT_EQ(b.outcome, Outcome::NotReached) << c;
        // The scan of every trial.
        const Eigen::MatrixXd d = v.diagonal().asDiagonal();
        const double s = *meanScale(v, d);
        std::vector<double> smallest(GridLast + 1);
        for (int k = 0; k <= GridLast; ++k)
            smallest[k] = smallestEigenvalue(gridTrial(v, d, s, k));
        const double best = *std::max_element(smallest.begin(), smallest.end());
        const double ties = 1e-12 * v.cwiseAbs().maxCoeff();
        const int k = static_cast<int>(std::lround(*b.method.factor / GridStep));
        EXPECT_GE(smallest[k], best - ties) << c;
        // The traits in another order give the same factor.
        std::vector<int> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::shuffle(order.begin(), order.end(), rng);
        Eigen::MatrixXd permuted(n, n);
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i)
                permuted(i, j) = v(order[i], order[j]);
        const Bent p = bendWith(permuted, "reference", false, required);
        EXPECT_EQ(p.method.factor, b.method.factor) << c;
    }
}

TEST(BendFaults, AMatrixThatMeetsTheValueIsWrittenBackBitForBitByEveryMethod)
{
    const Eigen::MatrixXd twice = 2 * Eigen::MatrixXd::Identity(3, 3);
    std::mt19937_64 rng(3);
    const Eigen::MatrixXd pd = testing::positiveDefinite(120, 0.5, 2.0, rng);
    for (const char* method : Methods) {
        const Bent b = bendWith(twice, method, false, 2);
        ASSERT_EQ(b.outcome, Outcome::Reached) << method;
        EXPECT_TRUE(b.matrix == twice) << method;
        EXPECT_EQ(b.provenSmallest, 2.0) << method;
        if (b.method.factor) {
            EXPECT_EQ(*b.method.factor, 0.0);
        }
        for (bool onCorrelation : {false, true}) {
            const Bent kept = bendWith(pd, method, onCorrelation, 1e-3);
            ASSERT_EQ(kept.outcome, Outcome::Reached) << method;
            EXPECT_TRUE(kept.matrix == pd) << method;
        }
        // A huge variance beside variances of 1 (smallest eigenvalue about
        // 0.5): the proof's margin for the small traits is their own, not
        // the huge one's, whatever its units.
        for (double big : {1e30, 1e32, 1e34, 1e60, 1e100}) {
            Eigen::MatrixXd spread(3, 3);
            const double s = std::sqrt(big);
            spread << big, 0.1 * s, 0.1 * s, 0.1 * s, 1, 0.5, 0.1 * s, 0.5, 1;
            const Bent kept = bendWith(spread, method, false, 1e-4);
            ASSERT_EQ(kept.outcome, Outcome::Reached) << method << " " << big;
            EXPECT_TRUE(kept.matrix == spread) << method << " " << big;
            ASSERT_TRUE(kept.provenSmallest);
            EXPECT_GT(*kept.provenSmallest, 0.4) << method << " " << big;
        }
    }
}

// A method that calls its result reached whatever it is: on its safe path
// the input back, else the input with its correlation shrunk by an ulp (a
// mark of the first try, still far from the required value).
MethodResult claimsReached(const Eigen::MatrixXd& a, const MethodSettings& settings)
{
    MethodResult result;
    result.outcome = Outcome::Reached;
    result.matrix = a;
    if (!settings.fullDecomposition)
        result.matrix(1, 0) = result.matrix(0, 1) = a(0, 1) * (1 - std::ldexp(1.0, -53));
    return result;
}

TEST(BendFaults, AResultTheProofRefusesIsNeverReachedEvenAfterTheRetry)
{
    const MethodEntry boasting{.name = "boasting", .run = claimsReached};
    Eigen::MatrixXd v(2, 2);
    v << 1, 1, 1, 1 + std::ldexp(1.0, -52);  // smallest eigenvalue about 1.1e-16
    for (bool onCorrelation : {false, true}) {
        BendRequest request;
        request.method = &boasting;
        request.onCorrelation = onCorrelation;
        request.required = 1e-10;
        const Bent b = bend(v, request);
        EXPECT_EQ(b.outcome, Outcome::NotReached) << onCorrelation;
        EXPECT_TRUE(b.notProved) << onCorrelation;
        EXPECT_FALSE(b.provenSmallest && *b.provenSmallest >= 1e-10) << onCorrelation;
        // The first try's result is the one written, made again after the
        // retry fell short too.
        if (!onCorrelation) {
            EXPECT_EQ(b.matrix(0, 1), 1 - std::ldexp(1.0, -53));
        }
        EXPECT_FALSE(b.tooSpread) << onCorrelation;
    }
}

TEST(BendFaults, ARetryThatWouldRaiseTheSmallVariancesByTheLargestTraitsMarginIsNotMade)
{
    // The same matrix beside an uncorrelated trait of variance 1e60: a
    // retry aimed by that trait's margin would put every small variance
    // near 1e45. The first result is written, with the reason.
    const MethodEntry boasting{.name = "boasting", .run = claimsReached};
    Eigen::MatrixXd v = Eigen::MatrixXd::Zero(3, 3);
    v.topLeftCorner(2, 2) << 1, 1, 1, 1 + std::ldexp(1.0, -52);
    v(2, 2) = 1e60;
    BendRequest request;
    request.method = &boasting;
    request.onCorrelation = false;
    request.required = 1e-10;
    const Bent b = bend(v, request);
    EXPECT_EQ(b.outcome, Outcome::NotReached);
    EXPECT_TRUE(b.notProved);
    EXPECT_TRUE(b.tooSpread);
    EXPECT_EQ(b.matrix(0, 1), 1 - std::ldexp(1.0, -53));
    EXPECT_LT(b.matrix.topLeftCorner(2, 2).cwiseAbs().maxCoeff(), 100);
}

TEST(BendFaults, AHugeUncorrelatedVarianceLeavesTheSmallTraitsNearTheirScaleOrSaysWhy)
{
    // 2, -3 / -3, 0.5 is indefinite; the trait of 1e60 beside it is
    // uncorrelated. Methods whose decomposition resolves the block keep the
    // small variances near their own scale.
    Eigen::MatrixXd v = Eigen::MatrixXd::Zero(3, 3);
    v.topLeftCorner(2, 2) << 2, -3, -3, 0.5;
    v(2, 2) = 1e60;
    for (const char* method : {"reference", "weighted"}) {
        const Bent b = bendWith(v, method, false, 0.1);
        ASSERT_EQ(b.outcome, Outcome::Reached) << method << ": " << b.problem;
        expectProvedWhereReached(b, v, false, 0.1);
        EXPECT_LT(b.matrix.topLeftCorner(2, 2).cwiseAbs().maxCoeff(), 100) << method;
        EXPECT_FALSE(b.unresolvedBelow) << method;
    }
    // Those that raise eigenvalues aim at the rounding of a decomposition
    // of a matrix of norm 1e60, far above the value, and say so.
    for (const char* method : {"clip", "nearest"}) {
        const Bent b = bendWith(v, method, false, 0.1);
        ASSERT_EQ(b.outcome, Outcome::Reached) << method << ": " << b.problem;
        ASSERT_TRUE(b.unresolvedBelow) << method;
        EXPECT_GT(*b.unresolvedBelow, 1e40) << method;
        // On the correlation scale the same matrix is resolved.
        const Bent c = bendWith(v, method, true, 0.1);
        ASSERT_EQ(c.outcome, Outcome::Reached) << method;
        EXPECT_FALSE(c.unresolvedBelow) << method;
        EXPECT_EQ(c.matrix(0, 0), 2) << method;
    }
}

TEST(BendFaults, WeightedConvergesForAValueFarBelowTheScale)
{
    Eigen::MatrixXd v(3, 3);
    v << 1, 0.9, 0.2, 0.9, 1, 0.9, 0.2, 0.9, 1;
    for (bool onCorrelation : {false, true}) {
        const Bent b = bendWith(v, "weighted", onCorrelation, 1e-300);
        ASSERT_EQ(b.outcome, Outcome::Reached) << onCorrelation << ": " << b.problem;
        ASSERT_TRUE(b.method.converged);
        EXPECT_TRUE(*b.method.converged);
        expectProvedWhereReached(b, v, onCorrelation, 1e-300);
    }
}

}  // namespace
}  // namespace vcbend
