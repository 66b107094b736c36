// The two implementations of the symmetric kernels, OpenBLAS's LAPACK and
// Eigen, give the same results within 1e-12 of the matrix's size on the
// covariance scale (standard deviations over four orders of magnitude) and
// on the correlation scale. Eigenvectors are compared through what the
// methods build from them (the matrix with the low eigenvalues raised),
// which does not depend on their signs or on the basis of a cluster.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <unistd.h>

#include "tests/vcbend/seeded_matrices.h"
#include "vcbend/methods/symmetric.h"

namespace {

using Eigen::MatrixXd;
using Eigen::VectorXd;
using vcbend::Kernels;

MatrixXd correlationOf(const MatrixXd& v)
{
    const VectorXd s = v.diagonal().array().rsqrt();
    MatrixXd c = s.asDiagonal() * v * s.asDiagonal();
    c.diagonal().setOnes();
    return c;
}

MatrixXd raisedTo(const vcbend::SymmetricEigen& e, double floor)
{
    return e.vectors * e.values.array().max(floor).matrix().asDiagonal() * e.vectors.transpose();
}

double largestMagnitude(const MatrixXd& a)
{
    return a.cwiseAbs().maxCoeff();
}

struct Scaled {
    const char* name;
    MatrixXd matrix;
};

std::vector<Scaled> seededOnBothScales()
{
    std::vector<Scaled> out;
    std::mt19937_64 rng(20261221);
    for (const int n : {3, 40, 160}) {
        const MatrixXd v = vcbend::testing::estimatedVc(n, 0.5, rng);
        out.push_back({"covariance", v});
        out.push_back({"correlation", correlationOf(v)});
    }
    // The spectra on which a decomposition by relatively robust
    // representations falls back to bisection: a cluster (-0.5 times the
    // identity plus a rank of 4), a singular genomic relationship matrix
    // (120 animals, 60 markers; less 0.001 I, so that its 60-fold zero
    // eigenvalue lies below 0 as every matrix here has one) and a covariance
    // whose variances run from 0.01 to 1e6.
    const int n = 120;
    std::normal_distribution<double> normal;
    MatrixXd f(n, 4);
    for (double& x : f.reshaped())
        x = normal(rng);
    out.push_back({"cluster", -0.5 * MatrixXd::Identity(n, n) + f * f.transpose()});
    std::binomial_distribution<int> genotype(2, 0.3);
    MatrixXd z(n, 60);
    for (double& x : z.reshaped())
        x = genotype(rng);
    z.rowwise() -= z.colwise().mean();
    out.push_back({"singular relationships",
                   z * z.transpose() / (2 * 0.3 * 0.7 * 60) - 1e-3 * MatrixXd::Identity(n, n)});
    const MatrixXd c = correlationOf(vcbend::testing::estimatedVc(n, 0.5, rng));
    VectorXd sd(n);
    for (int i = 0; i < n; ++i)
        sd(i) = std::sqrt(std::pow(10.0, -2 + 8.0 * i / (n - 1)));
    out.push_back({"variances 0.01 to 1e6", sd.asDiagonal() * c * sd.asDiagonal()});
    return out;
}

TEST(SymmetricKernels, LapackAndEigenAgreeOnTheDecomposition)
{
    if (!vcbend::haveLapack())
        GTEST_SKIP() << "built without OpenBLAS: Eigen is the only implementation";
    for (const Scaled& s : seededOnBothScales()) {
        SCOPED_TRACE(std::string(s.name) + ", n = " + std::to_string(s.matrix.rows()));
        vcbend::SymmetricEigen lapack;
        vcbend::SymmetricEigen eigen;
        ASSERT_TRUE(vcbend::decomposeSymmetric(s.matrix, lapack, true, Kernels::Best));
        ASSERT_TRUE(vcbend::decomposeSymmetric(s.matrix, eigen, true, Kernels::Eigen));
        const double tolerance = 1e-12 * largestMagnitude(s.matrix);
        EXPECT_LE((lapack.values - eigen.values).cwiseAbs().maxCoeff(), tolerance);
        // The vectors are orthonormal and rebuild the matrix.
        const Eigen::Index n = s.matrix.rows();
        EXPECT_LE(largestMagnitude(lapack.vectors.transpose() * lapack.vectors - MatrixXd::Identity(n, n)), 1e-12);
        const double floor = 1e-3 * largestMagnitude(s.matrix);
        EXPECT_LE(largestMagnitude(raisedTo(lapack, floor) - raisedTo(eigen, floor)), tolerance);

        vcbend::SymmetricEigen lapackValues;
        vcbend::SymmetricEigen eigenValues;
        ASSERT_TRUE(vcbend::decomposeSymmetric(s.matrix, lapackValues, false, Kernels::Best));
        ASSERT_TRUE(vcbend::decomposeSymmetric(s.matrix, eigenValues, false, Kernels::Eigen));
        EXPECT_EQ(lapackValues.vectors.size(), 0);
        EXPECT_LE((lapackValues.values - eigen.values).cwiseAbs().maxCoeff(), tolerance);
        EXPECT_LE((eigenValues.values - eigen.values).cwiseAbs().maxCoeff(), tolerance);
    }
}

TEST(SymmetricKernels, LapackAndEigenAgreeOnTheCholeskyFactor)
{
    if (!vcbend::haveLapack())
        GTEST_SKIP() << "built without OpenBLAS: Eigen is the only implementation";
    for (const Scaled& s : seededOnBothScales()) {
        SCOPED_TRACE(std::string(s.name) + ", n = " + std::to_string(s.matrix.rows()));
        // Every seeded matrix has an eigenvalue below 0: both refuse it.
        MatrixXd refused = s.matrix;
        EXPECT_FALSE(vcbend::choleskyInPlace(refused, Kernels::Best));
        refused = s.matrix;
        EXPECT_FALSE(vcbend::choleskyInPlace(refused, Kernels::Eigen));
        // Shifted above its smallest eigenvalue, both factorise it alike.
        vcbend::SymmetricEigen e;
        ASSERT_TRUE(vcbend::decomposeSymmetric(s.matrix, e, false));
        MatrixXd shifted = s.matrix;
        shifted.diagonal().array() += 1e-2 * largestMagnitude(s.matrix) - e.values(0);
        MatrixXd lapack = shifted;
        MatrixXd eigen = shifted;
        ASSERT_TRUE(vcbend::choleskyInPlace(lapack, Kernels::Best));
        ASSERT_TRUE(vcbend::choleskyInPlace(eigen, Kernels::Eigen));
        const MatrixXd lowerLapack = lapack.triangularView<Eigen::Lower>();
        const MatrixXd lowerEigen = eigen.triangularView<Eigen::Lower>();
        EXPECT_LE(largestMagnitude(lowerLapack - lowerEigen), 1e-12 * largestMagnitude(lowerEigen));
        VectorXd x = VectorXd::Ones(s.matrix.rows());
        vcbend::choleskySolveInPlace(lapack, x);
        EXPECT_LE((shifted * x - VectorXd::Ones(s.matrix.rows())).cwiseAbs().maxCoeff(), 1e-8);
    }
}

TEST(SymmetricKernels, LapackAndEigenAgreeOnATridiagonalSpectrum)
{
    if (!vcbend::haveLapack())
        GTEST_SKIP() << "built without OpenBLAS: Eigen is the only implementation";
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    VectorXd d(200);
    VectorXd e(199);
    for (auto& x : d)
        x = unit(rng);
    for (auto& x : e)
        x = unit(rng);
    e(50) = 0;  // a split into two blocks
    VectorXd lapack;
    VectorXd eigen;
    ASSERT_TRUE(vcbend::tridiagonalEigenvalues(d, e, lapack, Kernels::Best));
    ASSERT_TRUE(vcbend::tridiagonalEigenvalues(d, e, eigen, Kernels::Eigen));
    EXPECT_LE((lapack - eigen).cwiseAbs().maxCoeff(), 1e-12 * 3);
}

TEST(SymmetricKernels, ProductsOfBlocksAgree)
{
    std::mt19937_64 rng(5);
    const MatrixXd a = vcbend::testing::estimatedVc(60, 0.5, rng);
    const MatrixXd b = vcbend::testing::estimatedVc(60, 0.5, rng);
    const double tolerance = 1e-12 * 60 * largestMagnitude(a) * largestMagnitude(b);
    for (const Kernels k : {Kernels::Best, Kernels::Eigen}) {
        MatrixXd c;
        // Blocks with the parent's stride: a' b over column blocks, and a
        // few rows times a matrix.
        vcbend::multiply(a.rightCols(20), true, b.leftCols(35), c, k);
        EXPECT_LE(largestMagnitude(c - a.rightCols(20).transpose() * b.leftCols(35)), tolerance);
        vcbend::multiply(a.middleRows(7, 9), false, b, c, k);
        EXPECT_LE(largestMagnitude(c - a.middleRows(7, 9) * b), tolerance);
        vcbend::multiply(a.leftCols(0), true, b, c, k);
        EXPECT_EQ(c.rows(), 0);
    }
}

TEST(SymmetricKernels, NotANumberInTheLowerTriangleIsRefusedByBoth)
{
    for (const Kernels k : {Kernels::Best, Kernels::Eigen}) {
        MatrixXd a = MatrixXd::Identity(4, 4);
        a(2, 1) = std::numeric_limits<double>::quiet_NaN();
        vcbend::SymmetricEigen out;
        EXPECT_FALSE(vcbend::decomposeSymmetric(a, out, true, k));
        EXPECT_FALSE(vcbend::choleskyInPlace(a, k));
    }
}

}  // namespace

namespace {

// The process's mapped address space in bytes (Linux), 0 where unknown.
std::size_t addressSpace()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr)
        return 0;
    unsigned long pages = 0;
    const bool read = std::fscanf(f, "%lu", &pages) == 1;
    std::fclose(f);
    return read ? pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The room useThreads probes for rests on OpenBLAS's buffers being 128 MiB
// a thread, all of them mapped while the threads are set: more threads map
// no more than that (and a stack each), and a large product after maps
// nothing of the sort, so no mapping is left for later in the run, where a
// limit that refused it would leave OpenBLAS retrying without end.
TEST(SymmetricKernels, OpenBlasBuffersAreAllMappedWhenTheThreadsAreSet)
{
    if (!vcbend::haveLapack())
        GTEST_SKIP() << "built without OpenBLAS";
    const vcbend::KernelThreads one = vcbend::useThreads(1);
    ASSERT_TRUE(one.lapack);
    ASSERT_EQ(one.granted, 1);
    const std::size_t before = addressSpace();
    if (before == 0)
        GTEST_SKIP() << "no /proc/self/statm";
    const vcbend::KernelThreads three = vcbend::useThreads(3);
    if (three.granted < 3)
        GTEST_SKIP() << "fewer than 3 cores or a memory limit: " << three.granted << " threads";
    const std::size_t mapped = addressSpace() - before;
    const std::size_t MiB = std::size_t(1) << 20;
    // Two buffers and two threads' stacks (8 MiB unless the stack limit is
    // larger), with room for the threads' own bookkeeping.
    EXPECT_GE(mapped, 2 * 128 * MiB);
    EXPECT_LE(mapped, 2 * 128 * MiB + 2 * 72 * MiB);
    const MatrixXd a = MatrixXd::Random(600, 600);
    MatrixXd c;
    vcbend::multiply(a, false, a, c);
    const std::size_t after = addressSpace();
    EXPECT_LT(after - before - mapped, 64 * MiB) << "a buffer mapped only by the product";
    vcbend::useThreads(1);
}

}  // namespace
