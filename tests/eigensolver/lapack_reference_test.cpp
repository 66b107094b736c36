// Accuracy against LAPACK's dgeev on seeded random matrices of orders 1 to
// 30: symmetric and general, well and badly scaled, dense and sparse. The
// eigenvalues are matched as multisets and every eigenpair's residual is
// checked against n eps ||A||.
#include <cmath>
#include <complex>
#include <cstdio>
#include <random>
#include <vector>
#include <gtest/gtest.h>

#include "eigen_checks.h"

extern "C" void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
                       double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
                       double* work, const int* lwork, int* info, std::size_t, std::size_t);

namespace {

using namespace eigensolver;

enum class Kind { Symmetric, General, GeneralBadlyScaled, SymmetricBadlyScaled, Sparse, RowsScaled };

const char* kindName(Kind k)
{
    switch (k) {
    case Kind::Symmetric: return "symmetric";
    case Kind::General: return "general";
    case Kind::GeneralBadlyScaled: return "general, D A D^-1";
    case Kind::SymmetricBadlyScaled: return "symmetric, D A D";
    case Kind::Sparse: return "sparse integer";
    case Kind::RowsScaled: return "rows scaled";
    }
    return "";
}

TraitMatrix randomMatrix(Kind kind, int n, std::mt19937_64& gen)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::uniform_int_distribution<int> power(-8, 8);
    TraitMatrix a;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) a(i, j) = u(gen);
    if (kind == Kind::Symmetric || kind == Kind::SymmetricBadlyScaled) mirrorLower(a, n);
    if (kind == Kind::Sparse) {
        // Mostly zeros, so that balancing isolates rows and columns.
        std::uniform_int_distribution<int> digit(-3, 3);
        std::uniform_int_distribution<int> keep(0, 3);
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) a(i, j) = keep(gen) == 0 ? digit(gen) : 0.0;
    }
    // Scales by powers of 10, which balancing can only approximate in powers of 2.
    std::vector<double> d(n + 1);
    for (int i = 1; i <= n; ++i) d[i] = std::pow(10.0, power(gen));
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            if (kind == Kind::GeneralBadlyScaled) a(i, j) = a(i, j) * d[i] / d[j];
            if (kind == Kind::SymmetricBadlyScaled) a(i, j) = a(i, j) * d[i] * d[j];
            if (kind == Kind::RowsScaled) a(i, j) = a(i, j) * d[i];
        }
    return a;
}

std::vector<std::complex<double>> lapackEigenvalues(const TraitMatrix& m, int n)
{
    TraitMatrix a = m;
    std::vector<double> wr(n), wi(n), work(8 * n + 16);
    double vdummy = 0.0;
    const int ld = MaxTraits, one = 1, lwork = static_cast<int>(work.size());
    int info = 0;
    dgeev_("N", "N", &n, a.data(), &ld, wr.data(), wi.data(), &vdummy, &one, &vdummy, &one, work.data(),
           &lwork, &info, 1, 1);
    EXPECT_EQ(info, 0);
    std::vector<std::complex<double>> ev(n);
    for (int i = 0; i < n; ++i) ev[i] = {wr[i], wi[i]};
    return ev;
}

// B = T^-1 A T and T^-1 Z for the balancing transformation T = P D, which
// balbak builds from the identity: one non-zero per row and column.
void toBalanced(const TraitMatrix& a, int n, const TraitVector& scale, int low, int high, TraitMatrix& b,
                TraitMatrix& z)
{
    TraitMatrix t;
    for (int i = 1; i <= n; ++i) t(i, i) = 1.0;
    balbak(MaxTraits, n, low, high, scale, t);
    std::vector<int> row(n + 1);
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i)
            if (t(i, k) != 0.0) row[k] = i;
    const TraitMatrix zOriginal = z;
    for (int k = 1; k <= n; ++k)
        for (int l = 1; l <= n; ++l) {
            b(k, l) = a(row[k], row[l]) * t(row[l], l) / t(row[k], k);
            z(k, l) = zOriginal(row[k], l) / t(row[k], k);
        }
}

// Largest distance between the two multisets, each of ours matched to the
// nearest reference value not yet taken.
double multisetDistance(std::vector<std::complex<double>> ours, std::vector<std::complex<double>> ref)
{
    double worst = 0.0;
    for (const auto& v : ours) {
        std::size_t best = 0;
        for (std::size_t k = 1; k < ref.size(); ++k)
            if (std::abs(ref[k] - v) < std::abs(ref[best] - v)) best = k;
        worst = std::max(worst, std::abs(ref[best] - v));
        ref.erase(ref.begin() + static_cast<long>(best));
    }
    return worst;
}

TEST(EigenVersusLapack, RandomMatricesOfEveryOrder)
{
    const double eps = std::ldexp(1.0, -52);
    const Kind kinds[] = {Kind::Symmetric, Kind::General, Kind::GeneralBadlyScaled,
                          Kind::SymmetricBadlyScaled, Kind::Sparse, Kind::RowsScaled};
    std::mt19937_64 gen(20240611);
    int matrices = 0;
    double worstValue = 0.0, worstResidual = 0.0;
    for (Kind kind : kinds) {
        double kindValue = 0.0, kindResidual = 0.0;
        for (int n = 1; n <= MaxTraits; ++n) {
            for (int rep = 0; rep < 2; ++rep) {
                const TraitMatrix a = randomMatrix(kind, n, gen);
                SCOPED_TRACE(testing::Message() << kindName(kind) << ", n " << n << ", rep " << rep);
                Workspace w;
                w.mat = a;
                const int status = eigen(2, MaxTraits, n, w);
                const TraitMatrix& vec = w.vec;
                const TraitVector &evre = w.evre, &evim = w.evim;
                ++matrices;
                // A sparse draw may be all zeros.
                if (status == ZeroNorm && infNorm(a, n) == 0.0) continue;
                ASSERT_EQ(status, Solved);

                // The balanced matrix B = T^-1 A T, and the vectors in its coordinates.
                TraitMatrix b, vecB = vec;
                toBalanced(a, n, w.scale, w.low, w.high, b, vecB);
                const double norm = infNorm(a, n);
                const double normB = infNorm(b, n);

                // Judged against the smaller of ||A|| and ||B||: for D A D^-1 the
                // norm of A says little, that of the balanced matrix a lot.
                std::vector<std::complex<double>> ours(n);
                for (int i = 1; i <= n; ++i) ours[i - 1] = {evre(i), evim(i)};
                const double value = multisetDistance(ours, lapackEigenvalues(a, n)) / std::min(norm, normB);
                EXPECT_LT(value, 1e-10);
                kindValue = std::max(kindValue, value);

                // Scaling rows alone is no similarity, and balancing then makes the
                // vectors accurate for B rather than for A: their residual in A can
                // exceed n eps ||A|| by orders of magnitude (dgeev's vectors do the
                // same), so these are judged in B's coordinates.
                const bool inB = kind == Kind::RowsScaled;
                const TraitMatrix& judged = inB ? b : a;
                const TraitMatrix& vectors = inB ? vecB : vec;
                const double judgedNorm = inB ? normB : norm;
                for (int j = 1; j <= n; ++j) {
                    // Pairs sit at j, j + 1 with equal real parts and opposite imaginary parts.
                    if (evim(j) > 0.0) {
                        ASSERT_LT(j, n);
                        EXPECT_EQ(evre(j + 1), evre(j));
                        EXPECT_EQ(evim(j + 1), -evim(j));
                    }
                    double largest = 0.0;
                    for (int i = 1; i <= n; ++i) largest = std::max(largest, std::abs(component(vec, evim, i, j)));
                    EXPECT_NEAR(largest, 1.0, 8 * eps) << "eigenvector " << j << " normalised";
                    const double res = residual(judged, n, vectors, evre, evim, j) / (n * eps * judgedNorm);
                    EXPECT_LT(res, 30.0) << "eigenpair " << j;
                    kindResidual = std::max(kindResidual, res);
                }
            }
        }
        std::printf("%-22s max |lambda - lapack| / min(||A||, ||B||) = %.3g, max residual / (n eps norm) = %.3g\n",
                    kindName(kind), kindValue, kindResidual);
        worstValue = std::max(worstValue, kindValue);
        worstResidual = std::max(worstResidual, kindResidual);
    }
    std::printf("%d matrices: worst eigenvalue error %.3g, worst residual %.3g\n", matrices, worstValue,
                worstResidual);
}

}  // namespace
