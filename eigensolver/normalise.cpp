// Normalisation of the eigenvectors: each one is divided by its first
// component of largest magnitude (modulus for complex vectors), so that
// component becomes 1 and the vectors of different runs compare directly.
#include <cmath>

#include "eigensolver/cells.h"
#include "eigensolver/eigensolver.h"

namespace eigensolver {

double comabs(double ar, double ai)
{
    double x = std::fabs(ar);
    double y = std::fabs(ai);
    if (ar == 0.0 && ai == 0.0) return 0.0;
    if (y > x) swap(x, y);
    if (y == 0.0) return x;
    // The ratio is at most 1, so nothing overflows.
    return x * std::sqrt((y / x) * (y / x) + 1.0);
}

int normal(int ld, int n, TraitMatrix& vec, const TraitVector& evim)
{
    const Cells z(vec, ld);
    int j = 1;
    while (j <= n) {
        if (evim(j) == 0.0) {
            // Real vector; the strict comparison keeps the first largest
            // component and never takes a NaN.
            double v = z(1, j);
            for (int i = 2; i <= n; ++i)
                if (std::fabs(z(i, j)) > std::fabs(v)) v = z(i, j);
            if (v != 0.0) {
                const double g = 1.0 / v;
                for (int i = 1; i <= n; ++i) z(i, j) = z(i, j) * g;
            }
            j = j + 1;
        } else {
            // Complex vector in columns j, j + 1 (a NaN evim lands here too).
            // The pivot is copied out so dividing its own component leaves
            // the divisor intact.
            double vr = z(1, j);
            double vi = z(1, j + 1);
            for (int i = 2; i <= n; ++i) {
                if (comabs(z(i, j), z(i, j + 1)) > comabs(vr, vi)) {
                    vr = z(i, j);
                    vi = z(i, j + 1);
                }
            }
            if (vr != 0.0 || vi != 0.0)
                for (int i = 1; i <= n; ++i) comdiv(z(i, j), z(i, j + 1), vr, vi, z(i, j), z(i, j + 1));
            j = j + 2;
        }
    }
    return 0;
}

}  // namespace eigensolver
