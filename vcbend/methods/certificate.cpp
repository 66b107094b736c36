// The proof in three parts: the shift that covers the factorisation's
// rounding, the factorisation of the matrix shifted down by it, and the
// bound on the rounding of the correlation form.
//
// Rump's Lemma 2.1 (BIT 46, 2006): a floating-point Cholesky factorisation
// of a symmetric matrix B of doubles that runs to completion, with its inner
// products summed in any order, gives G with G'G = B + E and
// |E_ij| <= g d_i d_j + (underflow), g = gamma(n+1) / (1 - gamma(n+1)),
// gamma(k) = k u / (1 - k u), d_i = sqrt(b_ii). Rump bounds ||E|| by g times
// the trace and shifts by it uniformly; here the same componentwise bound is
// turned into a shift for each trait, far smaller for the small variances
// where the variances differ widely (and equal to Rump's where they are
// alike, at most sqrt(n) times it for the largest): by Cauchy-Schwarz with
// weights d_i,
//   x'Ex <= g (sum |x_i| d_i)^2 <= g (sum_k d_k) (sum_i d_i x_i^2),
// so E <= diag(s_i) with s_i = g T d_i, T = sum_k d_k. Factorising
// B = A - pI - diag(s_i) - U I (U Rump's bound on the underflow's part,
// 4 (n+1) (2 (n+2) + max b_ii) eta) then proves A - pI = G'G - E + diag(s) +
// UI positive semidefinite: every eigenvalue of A at least p. A variance of
// 1e16 beside variances of 2 and 0.5 thus shifts the small ones by about
// 5e-8, where one shift for all would be about 3 and prove nothing.
//
// The factorisation is the kernels' own (symmetric.h): LAPACK's blocked one
// where the build has OpenBLAS, whose products are fused multiply-adds (one
// rounding where the lemma counts two) and whose triangular solves multiply
// by the pivot's reciprocal (one rounding more for an element off the
// diagonal, which has at most n of the n + 1 the bound allows), so the
// bound holds for it as for Eigen's.
#include "vcbend/methods/certificate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

constexpr double UnitRoundoff = std::numeric_limits<double>::epsilon() / 2;
constexpr double SmallestSubnormal = std::numeric_limits<double>::denorm_min();

// Computed upper bounds are made safe by a relative (k + 8) u for the k
// roundings behind them: every such sum and product here has fewer.
double roundedUp(double x, double roundings)
{
    return std::nextafter(x * (1 + (roundings + 8) * UnitRoundoff), INFINITY);
}

bool isDiagonal(const Eigen::MatrixXd& a)
{
    const Eigen::Index n = a.rows();
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = j + 1; i < n; ++i)
            if (a(i, j) != 0)
                return false;
    return true;
}

// Each trait's shift s_i + U for the proof at p, as above, from the
// diagonal alone; an upper bound of what the factorisation's rounding can
// take.
Eigen::VectorXd roundingShifts(const Eigen::VectorXd& diagonal, double p)
{
    const Eigen::Index n = diagonal.size();
    const double nd = static_cast<double>(n);
    Eigen::VectorXd d(n);
    double largest = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        // Rounded up: b_ii is at most a_ii - p.
        const double b = std::max(roundedUp(diagonal(i) - p, 1), 0.0);
        largest = std::max(largest, b);
        d(i) = roundedUp(std::sqrt(b), 1);
    }
    const double g = roundedUp((nd + 1) * UnitRoundoff / (1 - 2 * (nd + 1) * UnitRoundoff), 4);
    const double t = roundedUp(d.sum(), nd);
    const double underflow = roundedUp(4 * (nd + 1) * (2 * (nd + 2) + largest) * SmallestSubnormal, 4);
    Eigen::VectorXd s(n);
    for (Eigen::Index i = 0; i < n; ++i)
        s(i) = roundedUp(roundedUp(g * t, 1) * d(i), 1) + underflow;
    return s;
}

// b - pI - diag(shift), each diagonal element rounded downwards (one ulp
// down after each of its two roundings to nearest), made and factorised in
// b's own storage (the factor below, b's upper triangle left as it was).
bool choleskyOfShifted(Eigen::MatrixXd& b, double p, const Eigen::VectorXd& shift)
{
    for (Eigen::Index i = 0; i < b.rows(); ++i) {
        const double lessP = std::nextafter(b(i, i) - p, -INFINITY);
        b(i, i) = std::nextafter(lessP - shift(i), -INFINITY);
        if (!(b(i, i) > 0))
            return false;
    }
    if (!choleskyInPlace(b))
        return false;
    // A pivot of not-a-number passes the factorisations' own tests, so the
    // whole factor must be finite as well.
    const Eigen::Index n = b.rows();
    for (Eigen::Index j = 0; j < n; ++j)
        if (!b.col(j).tail(n - j).allFinite())
            return false;
    return true;
}

// The doubles toCorrelation gives for w and a bound rho on the spectral norm
// of their difference from the exact correlation matrix. Each element is
// w_ij / sd_i / sd_j with sd = fl(sqrt(w_ii)): four roundings of at most u
// relative and two of the divisions' underflow (at most eta / 2 absolute,
// the first divided by sd_j once more), so
//   |c_ij - c'_ij| <= 5u |c'_ij| + 2 eta (1 + 1 / min sd),
// and ||E||_2 <= max row sum of |E| for a symmetric E.
// Its diagonal is exactly 1; `c` is made only where asked for (the
// margin needs rho alone).
struct CorrelationForm {
    Eigen::MatrixXd c;
    double rho = 0;
    bool finite = true;
};

CorrelationForm correlationForm(const Eigen::MatrixXd& w, bool withMatrix = true)
{
    const Eigen::Index n = w.rows();
    const Eigen::VectorXd sd = w.diagonal().array().sqrt();
    CorrelationForm form;
    if (withMatrix)
        form.c.resize(n, n);
    const double absolute = 2 * SmallestSubnormal * (1 + 1 / sd.minCoeff());
    Eigen::VectorXd rowSum = Eigen::VectorXd::Zero(n);
    for (Eigen::Index j = 0; j < n; ++j) {
        if (withMatrix)
            form.c(j, j) = 1.0;
        for (Eigen::Index i = j + 1; i < n; ++i) {
            const double c = w(i, j) / sd(i) / sd(j);
            if (withMatrix)
                form.c(j, i) = form.c(i, j) = c;
            form.finite = form.finite && std::isfinite(c);
            const double e = 5 * UnitRoundoff * std::abs(c) + absolute;
            rowSum(i) += e;
            rowSum(j) += e;
        }
    }
    form.rho = roundedUp(rowSum.maxCoeff(), static_cast<double>(n) + 2) + static_cast<double>(n) * SmallestSubnormal;
    return form;
}

// b is overwritten.
bool factorisedAtLeast(Eigen::MatrixXd& b, double p)
{
    const Eigen::VectorXd shifts = roundingShifts(b.diagonal(), p);
    return choleskyOfShifted(b, p, shifts);
}

// The proof where it needs no factorisation: nothing to prove on, or a
// diagonal matrix.
std::optional<bool> provedWithoutFactor(const Eigen::MatrixXd& a, double p)
{
    if (a.rows() == 0 || !a.allFinite() || std::isnan(p))
        return false;
    if (isDiagonal(a))
        return a.diagonal().minCoeff() >= p;
    return std::nullopt;
}

}  // namespace

bool provedAtLeast(const Eigen::MatrixXd& a, double p)
{
    if (const std::optional<bool> decided = provedWithoutFactor(a, p))
        return *decided;
    Eigen::MatrixXd b = a;
    return factorisedAtLeast(b, p);
}

bool provedAtLeast(Eigen::MatrixXd&& a, double p)
{
    if (const std::optional<bool> decided = provedWithoutFactor(a, p))
        return *decided;
    return factorisedAtLeast(a, p);
}

bool correlationProvedAtLeast(const Eigen::MatrixXd& w, double p)
{
    if (w.rows() == 0 || !w.allFinite() || std::isnan(p) || !(w.diagonal().minCoeff() > 0))
        return false;
    // The correlation form of a diagonal matrix is exactly the identity.
    if (isDiagonal(w))
        return 1 >= p;
    CorrelationForm form = correlationForm(w);
    return form.finite && factorisedAtLeast(form.c, std::nextafter(p + form.rho, INFINITY));
}

double proofMargin(const Eigen::MatrixXd& a, double p, bool correlation)
{
    if (a.rows() == 0 || !a.allFinite())
        return 0;
    if (!correlation)
        return roundingShifts(a.diagonal(), p).maxCoeff();
    if (!(a.diagonal().minCoeff() > 0))
        return 0;
    const CorrelationForm form = correlationForm(a, false);
    return form.finite ? form.rho + roundingShifts(Eigen::VectorXd::Ones(a.rows()), p).maxCoeff() : 0;
}

double aimMargin(const Eigen::VectorXd& diagonal, double p, bool correlation, bool largest)
{
    const Eigen::Index n = diagonal.size();
    if (n == 0 || !diagonal.allFinite())
        return 0;
    if (!correlation) {
        const Eigen::VectorXd shifts = roundingShifts(diagonal, p);
        return largest ? shifts.maxCoeff() : shifts.minCoeff();
    }
    // A positive semidefinite correlation matrix has no element above 1 in
    // magnitude, so its rescaling's bound is at most 5u (n - 1) and rounding.
    const double nd = static_cast<double>(n);
    const double rho = roundedUp(5 * UnitRoundoff * nd, 4) + nd * SmallestSubnormal;
    return rho + roundingShifts(Eigen::VectorXd::Ones(n), p).maxCoeff();
}

Certificate certify(const Eigen::MatrixXd& written, bool correlation, double required, double estimate)
{
    Certificate result;
    if (written.rows() == 0 || !written.allFinite())
        return result;
    if (correlation && !(written.diagonal().minCoeff() > 0))
        return result;
    // A diagonal matrix's smallest eigenvalue is known exactly.
    if (isDiagonal(written)) {
        result.proven = correlation ? 1.0 : written.diagonal().minCoeff();
        result.reached = *result.proven >= required;
        return result;
    }
    const auto proved = [&](double p) {
        return correlation ? correlationProvedAtLeast(written, p) : provedAtLeast(written, p);
    };
    // A bound close under the estimate: the estimate's own error is of the
    // order of the proof's margin, and 1e-9 of it is far below the six
    // digits the summary shows.
    double closer = std::numeric_limits<double>::quiet_NaN();
    if (std::isfinite(estimate))
        closer = estimate - (1e-9 * std::abs(estimate) + 2 * proofMargin(written, estimate, correlation));
    if (closer > required && proved(closer)) {
        result.reached = true;
        result.proven = closer;
        return result;
    }
    if (proved(required)) {
        result.reached = true;
        result.proven = required;
        return result;
    }
    if (closer < required && proved(closer))
        result.proven = closer;
    return result;
}

}  // namespace vcbend
