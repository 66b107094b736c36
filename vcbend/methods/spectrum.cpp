// The Cholesky test and the smallest eigenvalue, both on the lower triangle,
// so a matrix that is symmetric only to rounding gets one answer from both.
#include "vcbend/methods/spectrum.h"

#include <cmath>
#include <limits>

#include "vcbend/methods/symmetric.h"

namespace vcbend {

bool allFinite(const Eigen::MatrixXd& a)
{
    return a.allFinite();
}

bool smallestAtLeast(const Eigen::MatrixXd& a, double r)
{
    Eigen::MatrixXd shifted = a;
    shifted.diagonal().array() -= r;
    return choleskyInPlace(shifted);
}

double smallestEigenvalue(const Eigen::MatrixXd& a)
{
    if (a.rows() == 0)
        return std::numeric_limits<double>::quiet_NaN();
    SymmetricEigen solver;
    if (!decomposeSymmetric(a, solver, false))
        return std::numeric_limits<double>::quiet_NaN();
    return solver.values(0);
}

double smallestEigenvalueAbove(const Eigen::MatrixXd& a, double below, bool* bounded, const Eigen::VectorXd* start)
{
    if (bounded != nullptr)
        *bounded = false;
    const Eigen::Index n = a.rows();
    if (n < IterateFromOrder || !std::isfinite(below))
        return smallestEigenvalue(a);
    Eigen::MatrixXd shifted = a;
    // The full decomposition where the bound is not had, without the
    // factor's storage beside its own copy.
    const auto decomposed = [&] {
        shifted = Eigen::MatrixXd();
        return smallestEigenvalue(a);
    };
    shifted.diagonal().array() -= below;
    if (!choleskyInPlace(shifted))
        return decomposed();
    const Eigen::MatrixXd& factor = shifted;
    const auto lower = a.selfadjointView<Eigen::Lower>();
    // The start given, else one that no eigenvector is orthogonal to by
    // accident.
    Eigen::VectorXd x(n);
    if (start != nullptr && start->size() == n && start->allFinite() && start->norm() > 0)
        x = *start;
    else
        for (Eigen::Index i = 0; i < n; ++i)
            x(i) = 1.0 + 0.5 * std::sin(1.0 + 0.7 * static_cast<double>(i));
    x.normalize();
    Eigen::VectorXd ax = lower * x;
    double rho = x.dot(ax);
    // Every eigenvalue lies above the shift, so the iteration turns x towards
    // the smallest one's eigenvector (or, for a cluster of them, into its
    // span), and the Rayleigh quotient falls towards it from above.
    for (int step = 0; step < 30; ++step) {
        choleskySolveInPlace(factor, x);
        const double size = x.norm();
        if (!(size > 0) || !std::isfinite(size))
            return decomposed();
        x /= size;
        ax.noalias() = lower * x;
        const double next = x.dot(ax);
        const bool settled = std::abs(next - rho) <= 1e-14 * std::abs(next);
        rho = std::min(rho, next);
        if (settled)
            break;
    }
    const double margin = 1e-10 * std::abs(rho) +
                          static_cast<double>(n) * std::numeric_limits<double>::epsilon() * a.cwiseAbs().maxCoeff();
    // The proof in the factor's own storage: no second copy of a.
    shifted = a;
    shifted.diagonal().array() -= rho - margin;
    if (choleskyInPlace(shifted)) {
        if (bounded != nullptr)
            *bounded = true;
        return rho;
    }
    return decomposed();
}

}  // namespace vcbend
