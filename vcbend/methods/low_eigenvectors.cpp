// Inverse iteration on the tridiagonal matrix T, as LAPACK's dstein does
// it: each wanted eigenvalue is a shift, nudged apart from the previous one
// where two coincide, (T - shift I) is factorised by Gaussian elimination
// with partial pivoting, and a few solves turn a start vector into the
// eigenvector; vectors whose eigenvalues lie close together (a cluster) are
// then made orthonormal together, so that a repeated eigenvalue gets an
// orthonormal basis of its eigenspace.
#include "vcbend/methods/low_eigenvectors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <Eigen/Eigenvalues>

#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

// (T - shift I) = P L U for a tridiagonal T (diagonal d, sub- and
// superdiagonal e), U with two superdiagonals; solves in place.
class ShiftedTridiagonal {
public:
    ShiftedTridiagonal(const Eigen::VectorXd& d, const Eigen::VectorXd& e, double shift, double tiny)
        : n(d.size()), u0(d.array() - shift), u1(n), u2(n), l(n), swapped(n, false)
    {
        u1.setZero();
        u2.setZero();
        l.setZero();
        for (Eigen::Index i = 0; i + 1 < n; ++i)
            u1(i) = e(i);
        // Elimination of the subdiagonal, row i against row i + 1.
        for (Eigen::Index i = 0; i + 1 < n; ++i) {
            double below = e(i);  // T(i + 1, i)
            double next0 = u0(i + 1), next1 = i + 2 < n ? e(i + 1) : 0.0;
            if (std::abs(below) > std::abs(u0(i))) {
                // Swap rows i and i + 1.
                swapped[i] = true;
                const double r0 = u0(i), r1 = u1(i), r2 = u2(i);
                u0(i) = below;
                u1(i) = next0;
                u2(i) = next1;
                below = r0;
                next0 = r1;
                next1 = r2;
            }
            if (u0(i) == 0)
                u0(i) = tiny;
            const double factor = below / u0(i);
            l(i) = factor;
            u0(i + 1) = next0 - factor * u1(i);
            if (i + 2 < n)
                u1(i + 1) = next1 - factor * u2(i);
        }
        if (u0(n - 1) == 0)
            u0(n - 1) = tiny;
    }

    void solve(Eigen::VectorXd& x) const
    {
        for (Eigen::Index i = 0; i + 1 < n; ++i) {
            if (swapped[static_cast<std::size_t>(i)])
                std::swap(x(i), x(i + 1));
            x(i + 1) -= l(i) * x(i);
        }
        for (Eigen::Index i = n - 1; i >= 0; --i) {
            double v = x(i);
            if (i + 1 < n)
                v -= u1(i) * x(i + 1);
            if (i + 2 < n)
                v -= u2(i) * x(i + 2);
            x(i) = v / u0(i);
        }
    }

private:
    Eigen::Index n;
    Eigen::VectorXd u0, u1, u2, l;
    std::vector<bool> swapped;
};

}  // namespace

bool LowSpectrum::compute(const Eigen::MatrixXd& a)
{
    if (a.rows() < 2)
        return false;
    lapack = false;
    if (haveLapack()) {
        reduced = a;
        lapack = reduceToTridiagonal(reduced, lapackReduction);
    }
    if (lapack) {
        diagonal = lapackReduction.diagonal;
        subDiagonal = lapackReduction.subDiagonal;
    } else {
        reduced.resize(0, 0);
        reduction.compute(a);
        diagonal = reduction.diagonal();
        subDiagonal = reduction.subDiagonal();
    }
    // The tridiagonal solver is handed the matrix scaled to a largest
    // element near 1 (as a full solver scales it): Eigen's test for a
    // negligible subdiagonal element compares a square with a sum, and on a
    // matrix of values near 2^-100 it deflates where it must not. A power of
    // 2 scales without rounding, so the eigenvalues are those of the scaled
    // matrix times that power exactly, whatever the units.
    const double largest = std::max(diagonal.cwiseAbs().maxCoeff(),
                                    subDiagonal.size() > 0 ? subDiagonal.cwiseAbs().maxCoeff() : 0.0);
    int exponent = 0;
    if (largest > 0 && std::isfinite(largest))
        std::frexp(largest, &exponent);
    const auto scaled = [exponent](double x) { return std::ldexp(x, -exponent); };
    const Eigen::VectorXd scaledDiagonal = diagonal.unaryExpr(scaled);
    const Eigen::VectorXd scaledSub = subDiagonal.unaryExpr(scaled);
    if (!tridiagonalEigenvalues(scaledDiagonal, scaledSub, eigenvalues))
        return false;
    eigenvalues = eigenvalues.unaryExpr([exponent](double x) { return std::ldexp(x, exponent); });
    return true;
}

namespace {

// The columns of x made orthonormal in their order, by Gram-Schmidt twice
// over (as orthogonal as Householder's), a block of columns at a time so
// that most of the work is matrix products; false when a column vanishes.
bool orthonormalize(Eigen::Ref<Eigen::MatrixXd> x)
{
    constexpr Eigen::Index Block = 32;
    const Eigen::Index m = x.cols();
    for (Eigen::Index b = 0; b < m; b += Block) {
        const Eigen::Index width = std::min(Block, m - b);
        const auto done = x.leftCols(b);
        auto block = x.middleCols(b, width);
        // A second pass only where the first took most of a column away,
        // and with it the accuracy of what is left (Kahan and Parlett's
        // rule: "twice is enough").
        for (int pass = 0; pass < 2 && b > 0; ++pass) {
            const Eigen::VectorXd sizes = block.colwise().norm();
            const Eigen::MatrixXd along = done.transpose() * block;
            block.noalias() -= done * along;
            if ((block.colwise().norm().transpose().array() > 0.7 * sizes.array()).all())
                break;
        }
        for (Eigen::Index j = 0; j < width; ++j) {
            auto v = block.col(j);
            const auto prior = block.leftCols(j);
            for (int pass = 0; pass < 2 && j > 0; ++pass) {
                const Eigen::VectorXd along = prior.transpose() * v;
                v.noalias() -= prior * along;
            }
            const double size = v.norm();
            if (!(size > 0) || !std::isfinite(size))
                return false;
            v /= size;
        }
    }
    return true;
}

}  // namespace

void LowSpectrum::release()
{
    reduced = Eigen::MatrixXd();
    reduction = Eigen::Tridiagonalization<Eigen::MatrixXd>();
}

bool LowSpectrum::lowestVectors(Eigen::Index m, Eigen::MatrixXd& vectors, TridiagonalVectors by) const
{
    const Eigen::Index n = diagonal.size();
    if (m == 0) {
        vectors.resize(n, 0);
        return true;
    }
    if (lapack) {
        // Inverse iteration from the eigenvalues already found costs less
        // than dstemr, which bisects for them again (at n = 2000 with 400
        // vectors, 0.2 s less in a run of 2 s); dstemr where it breaks down
        // or is asked for.
        Eigen::MatrixXd z;
        const bool iterated = by == TridiagonalVectors::InverseIteration && inverseIteration(m, z);
        if (!iterated && !tridiagonalLowestVectors(diagonal, subDiagonal, m, z))
            return false;
        if (!backTransform(reduced, lapackReduction, z))
            return false;
        vectors = std::move(z);
        return true;
    }
    Eigen::MatrixXd x;
    if (!inverseIteration(m, x))
        return false;
    vectors = reduction.matrixQ() * x;
    return true;
}

bool LowSpectrum::inverseIteration(Eigen::Index m, Eigen::MatrixXd& x) const
{
    const Eigen::VectorXd& d = diagonal;
    const Eigen::VectorXd& e = subDiagonal;
    const Eigen::Index n = d.size();
    const double norm = std::max(d.cwiseAbs().maxCoeff() + 2 * e.cwiseAbs().maxCoeff(),
                                 std::numeric_limits<double>::min());
    const double eps = std::numeric_limits<double>::epsilon();
    const double separation = 10 * eps * norm;  // shifts at least this far apart
    const double cluster = 1e-3 * norm;  // eigenvalues closer than this are orthogonalised together
    x.resize(n, m);
    double previousShift = -std::numeric_limits<double>::infinity();
    for (Eigen::Index k = 0; k < m; ++k) {
        const double shift = std::max(eigenvalues(k), previousShift + separation);
        previousShift = shift;
        const ShiftedTridiagonal factor(d, e, shift, eps * norm);
        // A start vector that no eigenvector is orthogonal to by accident.
        Eigen::VectorXd v(n);
        for (Eigen::Index i = 0; i < n; ++i)
            v(i) = 1.0 + 0.5 * std::sin(1.0 + 0.7 * static_cast<double>(i) + 1.3 * static_cast<double>(k));
        for (int step = 0; step < 4; ++step) {
            v /= v.norm();
            factor.solve(v);
            const double size = v.norm();
            if (!(size > 0) || !std::isfinite(size))
                return false;
            v /= size;
        }
        x.col(k) = v;
    }
    // Vectors of eigenvalues close together are orthogonal only to the
    // accuracy of their eigenvalues' separation: each such cluster is made
    // orthonormal, which gives a repeated eigenvalue an orthonormal basis of
    // its eigenspace.
    for (Eigen::Index start = 0; start < m;) {
        Eigen::Index end = start + 1;
        while (end < m && eigenvalues(end) - eigenvalues(end - 1) <= cluster)
            ++end;
        if (end - start > 1 && !orthonormalize(x.middleCols(start, end - start)))
            return false;
        start = end;
    }
    return true;
}

}  // namespace vcbend
