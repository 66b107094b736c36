// minv: Gauss-Jordan inversion in place, without pivot search. The identity
// is added to the matrix first and taken off at the end; it stands in for
// the unit column a textbook in-place elimination writes into column i, and
// decides the last bits of the result (1/3 comes out as 4 x 0.333... - 1).
// The elimination of a pivot runs down the columns, the storage order, with
// the multipliers of all rows taken beforehand: each element still gets
// a(j, k) - o(j) x a(i, k) once per pivot, with o(j) = a(j, i) as it was
// before the pivot's step and the scaled row i.
#include "matrix/matrix.h"

#include <cmath>

namespace {

constexpr int Ld = MaxTraits;

}  // namespace

int minv(TraitMatrix& a, int n)
{
    double* const m = a.data();
    for (int i = 0; i < n; ++i)
        m[i * Ld + i] = m[i * Ld + i] + 1.0;

    double o[MaxTraits];
    for (int i = 0; i < n; ++i) {
        double* const pivotColumn = m + i * Ld;
        // The pivot carries the rounding of the added 1. A not-a-number
        // pivot fails the comparison and so passes.
        const double p = pivotColumn[i] - 1.0;
        if (std::fabs(p) < SingularLimit)
            return MinvSingular;
        const double r = 1.0 / p;

        // Scale the pivot row.
        for (int k = 0; k < n; ++k)
            m[k * Ld + i] = r * m[k * Ld + i];

        // Eliminate column i from every other row with the scaled row i.
        for (int j = 0; j < n; ++j)
            o[j] = pivotColumn[j];
        for (int k = 0; k < n; ++k) {
            double* const column = m + k * Ld;
            const double t = column[i];
            for (int j = 0; j < i; ++j)
                column[j] = column[j] - o[j] * t;
            for (int j = i + 1; j < n; ++j)
                column[j] = column[j] - o[j] * t;
        }
    }

    for (int i = 0; i < n; ++i)
        m[i * Ld + i] = m[i * Ld + i] - 1.0;
    return MinvOk;
}
