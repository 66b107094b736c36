// Newton's method on the dual of the nearest correlation matrix with an
// eigenvalue floor. With G' = G - floor I, b = (1 - floor) e and
// A(y) = G' + Diag y = P diag(lambda) P':
//   theta(y) = 1/2 sum over lambda_k > 0 of lambda_k^2 - b'y   (convex)
//   F(y)     = diag(A(y)_+) - b                                 (its gradient)
// A generalised Jacobian of F applied to h is
//   V h = diag(P (Omega o (P' Diag(h) P)) P'),
// Omega 1 between two positive eigenvalues, 0 between two others, and
// lambda_i / (lambda_i - lambda_j) between a positive lambda_i and a
// lambda_j <= 0. V is applied by the blocks of eigenvectors (the positive
// ones, alpha, and the others, beta), through the smaller of the two, so a
// product costs about 2 n |alpha| |beta| operations (Borsdorf and Higham
// 2010); the Newton equation V d = -F is solved by conjugate gradients with
// V's diagonal as the preconditioner, and the step is cut by halves until
// theta falls by a share of what the slope promises (Armijo) or the
// residual |F| halves.
#include "vcbend/methods/nearest_newton.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vcbend/methods/spectrum.h"
#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

using Eigen::Index;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// One iterate's spectrum and what the step needs from it.
struct Point {
    VectorXd y;
    SymmetricEigen eigen;  // of A(y), ascending
    Index positive = 0;  // eigenvalues above 0: the last `positive` of them
    VectorXd gradient;  // F(y)
    double theta = 0;
    double size = 0;  // |A(y)_+ + floor I|_F, the iterate's size
};

// A(y) = G - floor I + Diag y, into `a`.
void shifted(const MatrixXd& g, const VectorXd& y, double floor, MatrixXd& a)
{
    a = g;
    a.diagonal() += (y.array() - floor).matrix();
}

// A(y) is made in the storage of its eigenvectors and decomposed there:
// no copy of the matrix beyond the point's own.
bool evaluate(const MatrixXd& g, const VectorXd& b, double floor, Point& p)
{
    shifted(g, p.y, floor, p.eigen.vectors);
    if (!decomposeSymmetricInPlace(p.eigen.vectors, p.eigen.values))
        return false;
    const VectorXd& lambda = p.eigen.values;
    const Index n = lambda.size();
    Index first = n;
    while (first > 0 && lambda(first - 1) > 0)
        --first;
    p.positive = n - first;
    const auto up = p.eigen.vectors.rightCols(p.positive);
    const auto lambdaUp = lambda.tail(p.positive);
    // diag(A_+)_i = sum over the positive lambda_k of lambda_k P_ik^2.
    p.gradient = up.cwiseAbs2() * lambdaUp - b;
    p.theta = 0.5 * lambdaUp.squaredNorm() - b.dot(p.y);
    p.size = std::sqrt((lambdaUp.array() + floor).square().sum() +
                       static_cast<double>(first) * floor * floor);
    return p.gradient.allFinite() && std::isfinite(p.theta);
}

using Block = Eigen::Block<const MatrixXd, Eigen::Dynamic, Eigen::Dynamic, true>;

// Rows at a time in the products below: a product of n rows would be a
// temporary as large as the matrix.
constexpr Index RowsAtATime = 128;

// diag(left m right'), a few rows at a time.
VectorXd rowDots(const Block& left, const MatrixXd& m, const Block& right)
{
    const Index n = left.rows();
    VectorXd out(n);
    MatrixXd product;
    for (Index i = 0; i < n; i += RowsAtATime) {
        const Index rows = std::min(RowsAtATime, n - i);
        multiply(left.middleRows(i, rows), false, m, product);
        out.segment(i, rows) = product.cwiseProduct(right.middleRows(i, rows)).rowwise().sum();
    }
    return out;
}

// The Jacobian at one point, applied by blocks of the point's own
// eigenvectors (not copied: the point outlives it).
class Jacobian {
public:
    explicit Jacobian(const Point& p)
        : n_(p.eigen.values.size()),
          r_(p.positive),
          up_(p.eigen.vectors.rightCols(r_)),
          down_(p.eigen.vectors.leftCols(n_ - r_))
    {
        const VectorXd& lambda = p.eigen.values;
        const Index s = n_ - r_;
        omega_.resize(r_, s);
        for (Index j = 0; j < s; ++j)
            for (Index i = 0; i < r_; ++i) {
                const double li = lambda(s + i);
                omega_(i, j) = li / (li - lambda(j));
            }
        // The preconditioner: diag(V)_k = (sum over alpha of P_ki^2)^2 +
        // 2 sum over alpha x beta of P_ki^2 Omega_ij P_kj^2.
        diagonal_.resize(n_);
        for (Index i = 0; i < n_; i += RowsAtATime) {
            const Index rows = std::min(RowsAtATime, n_ - i);
            const MatrixXd upSquared = up_.middleRows(i, rows).cwiseAbs2();
            const MatrixXd downSquared = down_.middleRows(i, rows).cwiseAbs2();
            MatrixXd product;
            multiply(upSquared, false, omega_, product);
            diagonal_.segment(i, rows) = upSquared.rowwise().sum().cwiseAbs2() +
                                         2.0 * product.cwiseProduct(downSquared).rowwise().sum();
        }
        diagonal_ = diagonal_.cwiseMax(1e-10);
    }

    // (V + eps I) h.
    VectorXd apply(const VectorXd& h) const
    {
        const Index s = n_ - r_;
        VectorXd out(n_);
        if (r_ == 0) {
            out.setZero();
        } else if (s == 0) {
            out = h;
        } else if (r_ <= s) {
            // Through the positive block: diag(Pa Maa Pa') + 2 diag(Pa (Om o Mab) Pb').
            const MatrixXd scaledUp = h.asDiagonal() * up_;
            MatrixXd maa;
            MatrixXd mab;
            multiply(up_, true, scaledUp, maa);
            multiply(scaledUp, true, down_, mab);
            out = rowDots(up_, maa, up_) + 2.0 * rowDots(up_, omega_.cwiseProduct(mab), down_);
        } else {
            // Through the other block, as P P' = I gives:
            // h - diag(Pb Mbb Pb') + 2 diag(Pa ((Om - 1) o Mab) Pb').
            const MatrixXd scaledDown = h.asDiagonal() * down_;
            MatrixXd mbb;
            MatrixXd mab;
            multiply(down_, true, scaledDown, mbb);
            multiply(up_, true, scaledDown, mab);
            const MatrixXd weighted = (omega_.array() - 1.0).matrix().cwiseProduct(mab);
            out = h - rowDots(down_, mbb, down_) + 2.0 * rowDots(up_, weighted, down_);
        }
        return out + Regularisation * h;
    }

    const VectorXd& diagonal() const { return diagonal_; }

private:
    // Keeps the equation solvable where V is singular (no positive
    // eigenvalue in a row's reach); far below what moves the step.
    static constexpr double Regularisation = 1e-10;
    Index n_;
    Index r_;
    Block up_;
    Block down_;
    MatrixXd omega_;
    VectorXd diagonal_;
};

// Preconditioned conjugate gradients for J d = rhs, to the relative residual
// `relative`, in at most `most` steps.
VectorXd conjugateGradients(const Jacobian& j, const VectorXd& rhs, double relative, int most)
{
    VectorXd d = VectorXd::Zero(rhs.size());
    VectorXd residual = rhs;
    VectorXd z = residual.cwiseQuotient(j.diagonal());
    VectorXd direction = z;
    double rz = residual.dot(z);
    const double target = relative * rhs.norm();
    for (int k = 0; k < most && residual.norm() > target; ++k) {
        const VectorXd q = j.apply(direction);
        const double curvature = direction.dot(q);
        if (!(curvature > 0))
            break;
        const double step = rz / curvature;
        d += step * direction;
        residual -= step * q;
        z = residual.cwiseQuotient(j.diagonal());
        const double next = residual.dot(z);
        direction = z + (next / rz) * direction;
        rz = next;
    }
    return d;
}

// A(y)_+ + floor I with its diagonal set to 1 (the floor shifts the
// diagonal alone), symmetric to the bit.
MatrixXd primal(const MatrixXd& g, Point& p, double floor)
{
    const Index n = p.eigen.values.size();
    const Index s = n - p.positive;
    // The point's eigenvectors are spent after this: their columns are
    // scaled where they stand rather than copied.
    MatrixXd& vectors = p.eigen.vectors;
    MatrixXd x;
    if (p.positive <= s) {
        for (Index k = 0; k < p.positive; ++k)
            vectors.col(s + k) *= std::sqrt(p.eigen.values(s + k));
        x = MatrixXd::Zero(n, n);
        addLowerProduct(vectors.rightCols(p.positive), x);
    } else {
        // A + Pb |Lb| Pb': the fewer vectors.
        for (Index k = 0; k < s; ++k)
            vectors.col(k) *= std::sqrt(-p.eigen.values(k));
        shifted(g, p.y, floor, x);
        addLowerProduct(vectors.leftCols(s), x);
    }
    x.triangularView<Eigen::StrictlyUpper>() = x.transpose();
    x.diagonal().setOnes();
    return x;
}

}  // namespace

NewtonOutcome nearestCorrelationNewton(const MatrixXd& matrix, double floor, double tolerance, int maxSteps,
                                       const std::function<void(const std::string&)>& progress)
{
    NewtonOutcome out;
    const Index n = matrix.rows();
    const VectorXd b = VectorXd::Constant(n, 1.0 - floor);

    Point p;
    // The start where A(y) has the diagonal b.
    p.y = (b.array() - matrix.diagonal().array() + floor).matrix();
    ++out.decompositions;
    if (!evaluate(matrix, b, floor, p))
        return out;
    // Every eigenvalue of G at least the floor: G is its own nearest.
    if (p.positive == n) {
        out.nearest = matrix;
        out.converged = true;
        return out;
    }
    constexpr double Armijo = 1e-4;
    constexpr int MostHalvings = 40;
    while (p.gradient.norm() > tolerance * p.size) {
        if (out.steps == maxSteps)
            return out;
        ++out.steps;
        const double residual = p.gradient.norm();
        if (progress) {
            char line[96];
            std::snprintf(line, sizeof line, "Newton step %d, residual %.1e (aim %.1e)", out.steps, residual,
                          tolerance * p.size);
            progress(line);
        }
        VectorXd d;
        {
            const Jacobian jacobian(p);
            d = conjugateGradients(jacobian, -p.gradient, std::min(1e-2, residual), 200);
        }
        double slope = p.gradient.dot(d);
        if (!(slope < 0)) {  // not a descent direction: the gradient's
            d = -p.gradient;
            slope = -p.gradient.squaredNorm();
        }
        // The point's eigenvectors are spent once the direction is known:
        // the trials are made in their storage, not in a second copy.
        Point trial;
        trial.eigen.vectors = std::move(p.eigen.vectors);
        bool accepted = false;
        double t = 1.0;
        for (int h = 0; h < MostHalvings && !accepted; ++h, t *= 0.5) {
            trial.y = p.y + t * d;
            ++out.decompositions;
            if (!evaluate(matrix, b, floor, trial))
                return out;
            // Near the solution theta's own rounding hides the decrease the
            // slope promises; a step that halves the residual is taken there.
            accepted = trial.theta <= p.theta + Armijo * t * slope || trial.gradient.norm() <= 0.5 * residual;
        }
        if (!accepted)
            return out;  // no decrease left at this precision
        p = std::move(trial);
    }

    // Told too, since the rebuilding and its check take as long as a step.
    if (progress)
        progress("converged in " + std::to_string(out.steps) + " Newton steps; the result and its smallest eigenvalue");
    MatrixXd x = primal(matrix, p, floor);
    // The eigenvectors are spent: the decomposition below needs the room.
    p.eigen.vectors = MatrixXd();
    // The unit diagonal moved the eigenvalues by about |F|: where that took
    // the smallest below the floor, the off-diagonal is shrunk towards the
    // identity's, (1 - t) X + t I, whose eigenvalues are (1 - t) lambda + t.
    const double smallest = smallestEigenvalue(x);
    ++out.decompositions;
    if (!std::isfinite(smallest))
        return out;
    if (smallest < floor) {
        const double keep = 1.0 - (floor - smallest) / (1.0 - smallest);
        for (Index j = 0; j < n; ++j)
            for (Index i = 0; i < n; ++i)
                if (i != j)
                    x(i, j) *= keep;
    }
    out.nearest = std::move(x);
    out.converged = true;
    return out;
}

}  // namespace vcbend
