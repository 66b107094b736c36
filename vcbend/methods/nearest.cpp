// Higham (2002), algorithm 3.3, with S the symmetric matrices whose
// eigenvalues are at least the floor and U those with a unit diagonal:
//   R = Y - dS;  X = P_S(R);  dS = X - R;  Y = P_U(X)
// from Y = A, dS = 0. P_S raises the eigenvalues below the floor to it, so
// X - R is built from those eigenvalues alone, which is also the correction
// dS; P_U sets the diagonal to 1. The iterates Y converge to the nearest
// matrix in both sets, but from outside S: the last one is blended with the
// identity just enough to bring its smallest eigenvalue up to the floor,
// which keeps the unit diagonal and moves it by about the tolerance.
#include "vcbend/methods/nearest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <utility>

#include "vcbend/methods/floor_rise.h"
#include "vcbend/methods/nearest_newton.h"
#include "vcbend/methods/spectrum.h"
#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

// The off-diagonal shrunk by (1 - t): (1 - t) Y + t I for a unit diagonal,
// whose eigenvalues are (1 - t) lambda + t.
void blendWithIdentity(Eigen::MatrixXd& y, double t)
{
    const double keep = 1.0 - t;
    for (Eigen::Index j = 0; j < y.cols(); ++j)
        for (Eigen::Index i = 0; i < y.rows(); ++i)
            if (i != j)
                y(i, j) *= keep;
}

NearestOutcome finish(const Eigen::MatrixXd& matrix, Eigen::MatrixXd nearest, int iterations, bool converged)
{
    NearestOutcome out;
    out.decompositions = iterations;
    out.distance = (nearest - matrix).norm();
    out.nearest = std::move(nearest);
    out.iterations = iterations;
    out.converged = converged;
    return out;
}

}  // namespace

NearestOutcome nearestWithFloor(const Eigen::MatrixXd& matrix, const NearestSettings& settings)
{
    const Eigen::Index n = matrix.rows();
    if (n == 0)
        return finish(matrix, matrix, 0, true);
    SymmetricEigen eigen;

    if (!settings.unitDiagonal) {
        if (!decomposeSymmetric(matrix, eigen))
            return finish(matrix, matrix, 1, false);
        return finish(matrix, matrix + riseToFloor(eigen, settings.floor), 1, true);
    }

    // A unit diagonal makes the trace n, so the eigenvalues average 1: a
    // floor of 1 leaves the identity alone, a higher one nothing.
    if (!(settings.floor < 1.0)) {
        const Eigen::MatrixXd identity = Eigen::MatrixXd::Identity(n, n);
        return finish(matrix, identity, 0, settings.floor == 1.0);
    }

    int newtonDecompositions = 0;
    if (settings.algorithm == NearestAlgorithm::Newton) {
        // Far fewer steps than alternating projections ever need.
        constexpr int NewtonSteps = 200;
        NewtonOutcome newton = nearestCorrelationNewton(matrix, settings.floor, settings.tolerance,
                                                        std::min(NewtonSteps, settings.maxIterations),
                                                        settings.progress);
        if (newton.converged) {
            NearestOutcome out = finish(matrix, std::move(newton.nearest), newton.steps, true);
            out.decompositions = newton.decompositions;
            out.byNewton = true;
            return out;
        }
        newtonDecompositions = newton.decompositions;
    }

    Eigen::MatrixXd y = matrix;
    Eigen::MatrixXd correction = Eigen::MatrixXd::Zero(n, n);
    bool converged = false;
    int k = 0;
    while (k < settings.maxIterations && !converged) {
        ++k;
        if (settings.progress)
            settings.progress("alternating projections, iteration " + std::to_string(k));
        const Eigen::MatrixXd r = y - correction;
        if (!decomposeSymmetric(r, eigen))
            return finish(matrix, y, k, false);
        correction = riseToFloor(eigen, settings.floor);
        const Eigen::MatrixXd x = r + correction;
        // Y = P_U(X): only the diagonal differs from X.
        const Eigen::MatrixXd previous = std::move(y);
        y = x;
        y.diagonal().setOnes();
        const double change = (y - previous).norm();
        const double gap = (x.diagonal().array() - 1.0).matrix().norm();
        converged = std::max(change, gap) <= settings.tolerance * y.norm();
    }

    const double smallest = smallestEigenvalue(y);
    if (smallest < settings.floor)
        blendWithIdentity(y, (settings.floor - smallest) / (1.0 - smallest));
    NearestOutcome out = finish(matrix, std::move(y), k, converged);
    out.decompositions = newtonDecompositions + k + 1;
    return out;
}

MethodResult nearestMethod(const Eigen::MatrixXd& a, const MethodSettings& settings)
{
    if (smallestAtLeast(a, settings.required))
        return keptAsItIs(a);
    MethodResult result;
    NearestSettings s;
    s.unitDiagonal = settings.unitDiagonal;
    s.floor = settings.required +
              static_cast<double>(a.rows()) * std::numeric_limits<double>::epsilon() * a.norm();
    s.maxIterations = settings.maxIterations;
    s.tolerance = settings.tolerance;
    s.progress = settings.progress;
    if (s.unitDiagonal && !(s.floor < 1.0)) {
        // Said with the value asked for: the floor is above it by the
        // rounding a matrix of this size carries, which huge correlations
        // (variances near 0) can take to 1 and beyond.
        char asked[32];
        char norm[32];
        std::snprintf(asked, sizeof asked, "%g", settings.required);
        std::snprintf(norm, sizeof norm, "%g", a.norm());
        result.problem = std::string("on the correlation scale the required value ") + asked +
                         ", raised by the rounding of a matrix of Frobenius norm " + norm +
                         ", reaches 1, and no matrix but the identity has every eigenvalue at least 1";
        return result;
    }
    result.aimedAt = s.floor;
    NearestOutcome out = nearestWithFloor(a, s);
    result.iterations = out.iterations;
    result.converged = out.converged;
    result.distance = out.distance;
    if (!out.converged) {
        char tolerance[32];
        std::snprintf(tolerance, sizeof tolerance, "%g", settings.tolerance);
        result.problem = "the nearest matrix was not found within " + std::to_string(settings.maxIterations) +
                         " iterations to the tolerance " + tolerance;
        return result;
    }
    result.outcome = smallestAtLeast(out.nearest, settings.required) ? Outcome::Reached : Outcome::NotReached;
    // Moved, not copied: at n = 5000 a copy is 200 MB.
    result.matrix = std::move(out.nearest);
    return result;
}

}  // namespace vcbend
