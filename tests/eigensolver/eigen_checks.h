// Helpers shared by the eigen solver tests: matrices written row by row,
// and the residual of an eigenpair in the layout that eigen leaves.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>

#include "eigensolver/eigensolver.h"

// The leading n x n block, filled row by row from the list.
inline TraitMatrix byRows(int n, std::initializer_list<double> values)
{
    TraitMatrix m;
    auto v = values.begin();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) m(i, j) = *v++;
    return m;
}

inline double infNorm(const TraitMatrix& a, int n)
{
    double norm = 0.0;
    for (int i = 1; i <= n; ++i) {
        double row = 0.0;
        for (int j = 1; j <= n; ++j) row += std::fabs(a(i, j));
        norm = std::max(norm, row);
    }
    return norm;
}

// Eigenvector j as a complex vector: column j for a real eigenvalue, and
// for a pair (j, j + 1) re = column j, im = +/- column j + 1.
inline std::complex<double> component(const TraitMatrix& vec, const TraitVector& evim, int i, int j)
{
    if (evim(j) == 0.0) return {vec(i, j), 0.0};
    if (evim(j) > 0.0) return {vec(i, j), vec(i, j + 1)};
    return {vec(i, j - 1), -vec(i, j)};
}

// ||A z - lambda z||_inf / ||z||_inf for eigenpair j.
inline double residual(const TraitMatrix& a, int n, const TraitMatrix& vec, const TraitVector& evre,
                       const TraitVector& evim, int j)
{
    const std::complex<double> lambda(evre(j), evim(j));
    double res = 0.0;
    double size = 0.0;
    for (int i = 1; i <= n; ++i) {
        std::complex<double> az = 0.0;
        for (int k = 1; k <= n; ++k) az += a(i, k) * component(vec, evim, k, j);
        res = std::max(res, std::abs(az - lambda * component(vec, evim, i, j)));
        size = std::max(size, std::abs(component(vec, evim, i, j)));
    }
    return res / size;
}

// Double roots 0 and 1 that are defective make convergence linear: after
// balan and elmhes the pair near 0 needs 102 double steps, more than the
// default limit allows. The count depends on every rounding of the
// iteration, so it also guards the iteration's exact order of operations.
constexpr int StallingOrder = 6;
constexpr int StallingSteps = 102;
inline TraitMatrix stallingMatrix()
{
    return byRows(StallingOrder, {1, -1, 1, 0, -1, 0,
                                  0, 0, 0, 0, -1, 0,
                                  0, -1, 1, 1, -1, 1,
                                  -1, 0, 0, 0, 0, -1,
                                  -1, -1, 1, 0, 0, -1,
                                  0, -1, 1, 0, -1, -1});
}
