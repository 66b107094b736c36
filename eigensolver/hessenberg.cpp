// Reduction of the balanced core to upper Hessenberg form by stabilised
// elementary similarity transformations (Gaussian elimination from both
// sides, largest pivot in the column), and the accumulation of those steps.
#include <cmath>

#include "eigensolver/cells.h"
#include "eigensolver/eigensolver.h"

namespace eigensolver {

int elmhes(int ld, int n, int low, int high, TraitMatrix& mat, CountVector& cnt)
{
    const Cells a(mat, ld);
    for (int m = low + 1; m <= high - 1; ++m) {
        // Pivot search in column m - 1: strict comparison, so the smallest
        // row among equal magnitudes wins and a NaN is never taken.
        double x = 0.0;
        int i = m;
        for (int j = m; j <= high; ++j) {
            if (std::fabs(a(j, m - 1)) > std::fabs(x)) {
                x = a(j, m - 1);
                i = j;
            }
        }
        cnt(m) = i;

        // Interchange rows and columns i and m.
        if (i != m) {
            for (int j = m - 1; j <= n; ++j) swap(a(i, j), a(m, j));
            for (int j = 1; j <= high; ++j) swap(a(j, i), a(j, m));
        }

        // Eliminate below the subdiagonal, keeping the multiplier in place.
        if (x != 0.0) {
            for (int j = m + 1; j <= high; ++j) {
                double y = a(j, m - 1);
                if (y == 0.0) continue;
                y = y / x;
                a(j, m - 1) = y;
                for (int k = m; k <= n; ++k) a(j, k) = a(j, k) - y * a(m, k);
                for (int k = 1; k <= high; ++k) a(k, m) = a(k, m) + y * a(k, j);
            }
        }
    }
    return 0;
}

int elmtra(int ld, int n, int low, int high, const TraitMatrix& mat, const CountVector& cnt,
           TraitMatrix& vec)
{
    const ConstCells a(mat, ld);
    const Cells z(vec, ld);
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) z(i, j) = 0.0;
        z(i, i) = 1.0;
    }
    // Apply the steps last to first, each with its multipliers and interchange.
    for (int mp = high - 1; mp >= low + 1; --mp) {
        for (int i = mp + 1; i <= high; ++i) z(i, mp) = a(i, mp - 1);
        const int i = cnt(mp);
        if (i != mp) {
            for (int j = mp; j <= high; ++j) {
                z(mp, j) = z(i, j);
                z(i, j) = 0.0;
            }
            z(i, mp) = 1.0;
        }
    }
    return 0;
}

}  // namespace eigensolver
