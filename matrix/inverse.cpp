// minv: Gauss-Jordan inversion in place, without pivot search. The identity
// is added to the matrix first and taken off at the end; it stands in for
// the unit column a textbook in-place elimination writes into column i, and
// decides the last bits of the result (1/3 comes out as 4 x 0.333... - 1).
#include "matrix/matrix.h"

#include <cmath>

int minv(TraitMatrix& a, int n)
{
    for (int i = 1; i <= n; ++i)
        a(i, i) = a(i, i) + 1.0;

    for (int i = 1; i <= n; ++i) {
        // The pivot carries the rounding of the added 1. A not-a-number
        // pivot fails the comparison and so passes.
        const double p = a(i, i) - 1.0;
        if (std::fabs(p) < SingularLimit)
            return MinvSingular;
        const double r = 1.0 / p;

        // Scale the pivot row.
        for (int k = 1; k <= n; ++k)
            a(i, k) = r * a(i, k);

        // Eliminate column i from every other row with the scaled row i.
        for (int j = 1; j <= n; ++j) {
            if (j == i)
                continue;
            const double o = a(j, i);
            for (int k = 1; k <= n; ++k)
                a(j, k) = a(j, k) - o * a(i, k);
        }
    }

    for (int i = 1; i <= n; ++i)
        a(i, i) = a(i, i) - 1.0;
    return MinvOk;
}
