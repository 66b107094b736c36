// Correlations from covariances and back, with the variances kept exactly.
#include "vcbend/methods/scale.h"

#include <cmath>

namespace vcbend {

Eigen::Index firstNonPositiveVariance(const Eigen::MatrixXd& v)
{
    for (Eigen::Index i = 0; i < v.rows(); ++i)
        if (!(v(i, i) > 0))
            return i;
    return -1;
}

Eigen::MatrixXd toCorrelation(const Eigen::MatrixXd& v)
{
    Eigen::MatrixXd c = v;
    toCorrelationInPlace(c);
    return c;
}

void toCorrelationInPlace(Eigen::MatrixXd& v)
{
    const Eigen::Index n = v.rows();
    const Eigen::VectorXd sd = v.diagonal().array().sqrt();
    // Each pair is computed once, from the lower triangle, and mirrored, so
    // the result is exactly symmetric; each element of the lower triangle
    // is read before it is written.
    for (Eigen::Index j = 0; j < n; ++j) {
        v(j, j) = 1.0;
        for (Eigen::Index i = j + 1; i < n; ++i)
            v(j, i) = v(i, j) = v(i, j) / sd(i) / sd(j);
    }
}

Eigen::MatrixXd fromCorrelation(Eigen::MatrixXd c, const Eigen::MatrixXd& v)
{
    const Eigen::Index n = v.rows();
    const Eigen::VectorXd sd = v.diagonal().array().sqrt();
    // Each element of the lower triangle is read before it is written, and
    // the upper triangle is only written.
    for (Eigen::Index j = 0; j < n; ++j) {
        c(j, j) = v(j, j);
        for (Eigen::Index i = j + 1; i < n; ++i)
            c(j, i) = c(i, j) = c(i, j) * sd(i) * sd(j);
    }
    return c;
}

}  // namespace vcbend
