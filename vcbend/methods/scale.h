// The change to correlations and back. A matrix is bent on the correlation
// scale so that every variance is kept and the required smallest eigenvalue
// means the same whatever units the traits are measured in.
#pragma once

#include <Eigen/Core>

namespace vcbend {

// The index of the first variance (diagonal element) that is not above 0,
// or -1 when all are: only then has the matrix a correlation form.
Eigen::Index firstNonPositiveVariance(const Eigen::MatrixXd& v);

// D^-1/2 V D^-1/2 with D the diagonal of v, every variance above 0; the
// diagonal of the result is exactly 1.
Eigen::MatrixXd toCorrelation(const Eigen::MatrixXd& v);
// The same in v's own storage (the same bits), for a matrix not needed
// after.
void toCorrelationInPlace(Eigen::MatrixXd& v);

// The inverse change with the variances of v: element (i, j) is
// c(i, j) sqrt(v(i, i)) sqrt(v(j, j)), and the diagonal is v's own, bit for
// bit, whatever rounding c's diagonal carries. Made in c's own storage: a
// c handed over with std::move is not copied.
Eigen::MatrixXd fromCorrelation(Eigen::MatrixXd c, const Eigen::MatrixXd& v);

}  // namespace vcbend
