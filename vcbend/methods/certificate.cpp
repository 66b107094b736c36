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
// B - diag(s_i) - U I (U Rump's bound on the underflow's part,
// 4 (n+1) (2 (n+2) + max b_ii) eta) then proves B = G'G - E + diag(s) + UI
// positive semidefinite.
//
// B is not A - pI itself but its congruence S (A - pI) S by a diagonal S of
// powers of two, chosen so that every b_ii lies in [1/4, 1): a congruence
// keeps the signs of the eigenvalues (Sylvester), so B is positive
// semidefinite exactly when A - pI is, and a power of two changes no bit of
// an element (bar underflow, bounded below, and overflow, which fails the
// proof). T is then at most n whatever the units, so each trait's shift is
// relative to its own variance: a trait of variance 1e34 does not raise the
// margin of the traits of variance 1 beside it, where the sum of the
// unscaled standard deviations made it about 10 for them.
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
#include <vector>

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

// Each trait's power of two: the k with 4^k x in [1/4, 1) for x above 0.
int halfExponent(double x)
{
    int e = 0;
    std::frexp(x, &e);
    // x = m 2^e with m in [1/2, 1); 2k is -e or -e - 1, whichever is even.
    return -((e + 1) >> 1);
}

// Each trait's shift s_i + U for the factorisation of a matrix with this
// diagonal (b_ii, after the value is taken off), as above; an upper bound of
// what the factorisation's rounding can take. `scaled` adds the bound on the
// underflow of the congruence's elements below the diagonal (each within
// eta / 2 of its exact value, so within n eta / 2 in norm).
Eigen::VectorXd roundingShifts(const Eigen::VectorXd& diagonal, bool scaled)
{
    const Eigen::Index n = diagonal.size();
    const double nd = static_cast<double>(n);
    Eigen::VectorXd d(n);
    double largest = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        const double b = std::max(diagonal(i), 0.0);
        largest = std::max(largest, b);
        d(i) = roundedUp(std::sqrt(b), 1);
    }
    const double g = roundedUp((nd + 1) * UnitRoundoff / (1 - 2 * (nd + 1) * UnitRoundoff), 4);
    const double t = roundedUp(d.sum(), nd);
    const double underflow = roundedUp(4 * (nd + 1) * (2 * (nd + 2) + largest) * SmallestSubnormal, 4) +
                             (scaled ? nd * SmallestSubnormal : 0.0);
    Eigen::VectorXd s(n);
    for (Eigen::Index i = 0; i < n; ++i)
        s(i) = roundedUp(roundedUp(g * t, 1) * d(i), 1) + underflow;
    return s;
}

// a_ii - p rounded downwards (one ulp down after its rounding to nearest):
// at most the exact difference.
double lessP(double a, double p) { return std::nextafter(a - p, -INFINITY); }

// What the proof of a matrix with this diagonal at p takes of each trait's
// eigenvalue, in the matrix's own units: the shift of its scaled factorisation
// brought back by its power of two (nothing but the underflow's part for a
// trait whose variance is not above p, which fails the proof anyway).
Eigen::VectorXd traitMargins(const Eigen::VectorXd& diagonal, double p)
{
    const Eigen::Index n = diagonal.size();
    Eigen::VectorXd scaled(n);
    std::vector<int> k(static_cast<std::size_t>(n), 0);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double b = lessP(diagonal(i), p);
        if (b > 0)
            k[static_cast<std::size_t>(i)] = halfExponent(b);
        scaled(i) = b > 0 ? std::ldexp(b, 2 * k[static_cast<std::size_t>(i)]) : 0.0;
    }
    Eigen::VectorXd s = roundingShifts(scaled, true);
    for (Eigen::Index i = 0; i < n; ++i)
        s(i) = roundedUp(std::ldexp(s(i), -2 * k[static_cast<std::size_t>(i)]), 1);
    return s;
}

// The congruence S (b - pI) S, made and factorised in b's own storage with
// its scaled diagonal lowered by the shifts (the factor below, b's upper
// triangle left as it was): whether b - pI is positive semidefinite is
// proved where the factorisation succeeds.
bool choleskyOfScaledShifted(Eigen::MatrixXd& b, double p)
{
    const Eigen::Index n = b.rows();
    std::vector<int> k(static_cast<std::size_t>(n));
    for (Eigen::Index i = 0; i < n; ++i) {
        const double d = lessP(b(i, i), p);
        if (!(d > 0))
            return false;
        k[static_cast<std::size_t>(i)] = halfExponent(d);
        b(i, i) = std::ldexp(d, 2 * k[static_cast<std::size_t>(i)]);
    }
    for (Eigen::Index j = 0; j < n; ++j)
        for (Eigen::Index i = j + 1; i < n; ++i)
            b(i, j) = std::ldexp(b(i, j), k[static_cast<std::size_t>(i)] + k[static_cast<std::size_t>(j)]);
    const Eigen::VectorXd shift = roundingShifts(b.diagonal(), true);
    for (Eigen::Index i = 0; i < n; ++i) {
        b(i, i) = std::nextafter(b(i, i) - shift(i), -INFINITY);
        if (!(b(i, i) > 0))
            return false;
    }
    if (!choleskyInPlace(b))
        return false;
    // A pivot of not-a-number passes the factorisations' own tests, and an
    // element the scaling overflowed is infinite, so the whole factor must
    // be finite as well.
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
bool factorisedAtLeast(Eigen::MatrixXd& b, double p) { return choleskyOfScaledShifted(b, p); }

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
        return traitMargins(a.diagonal(), p).maxCoeff();
    if (!(a.diagonal().minCoeff() > 0))
        return 0;
    const CorrelationForm form = correlationForm(a, false);
    return form.finite ? form.rho + traitMargins(Eigen::VectorXd::Ones(a.rows()), p).maxCoeff() : 0;
}

double aimMargin(const Eigen::VectorXd& diagonal, double p, bool correlation, bool largest)
{
    const Eigen::Index n = diagonal.size();
    if (n == 0 || !diagonal.allFinite())
        return 0;
    if (!correlation) {
        const Eigen::VectorXd shifts = traitMargins(diagonal, p);
        return largest ? shifts.maxCoeff() : shifts.minCoeff();
    }
    // A positive semidefinite correlation matrix has no element above 1 in
    // magnitude, so its rescaling's bound is at most 5u (n - 1) and rounding.
    const double nd = static_cast<double>(n);
    const double rho = roundedUp(5 * UnitRoundoff * nd, 4) + nd * SmallestSubnormal;
    return rho + traitMargins(Eigen::VectorXd::Ones(n), p).maxCoeff();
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
    // The margin that suits any eigenvector first, then on the covariance
    // scale the one that suits an eigenvector on the smallest variances
    // (where the variances differ widely, the first is the largest trait's
    // and far below the estimate).
    double closer = std::numeric_limits<double>::quiet_NaN();
    double closest = closer;
    if (std::isfinite(estimate)) {
        closer = estimate - (1e-9 * std::abs(estimate) + 2 * proofMargin(written, estimate, correlation));
        if (!correlation)
            closest = estimate - (1e-9 * std::abs(estimate) +
                                  2 * aimMargin(written.diagonal(), estimate, correlation, false));
    }
    for (const double p : {closer, closest}) {
        if (p > required && (p == closer || closest > closer) && proved(p)) {
            result.reached = true;
            result.proven = p;
            return result;
        }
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
