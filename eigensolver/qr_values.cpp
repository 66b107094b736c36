// The QR iteration of hqr2 for the eigenvalues alone. Every element that the
// iteration reads gets exactly hqr2's operations in hqr2's order; left out
// are the accumulation into the transformation matrix and the updates that
// only the back-substitution would read:
// - rows above low: the iteration reads H only in rows low and below, and a
//   column update of row i reads nothing but row i;
// - columns beyond en: en only decreases, the iteration reads columns up to
//   en, and a row update of column j reads nothing but column j; so is a
//   real pair's rotation beyond its own columns, as en then drops by 2.
// All of them lie strictly above the diagonal, so the diagonal and the
// subdiagonal of the final matrix are hqr2's. hqr2's norm, a sum of
// magnitudes, is 0 only when every element is 0: a non-zero (or
// not-a-number) element on those two diagonals shows that it is not, and
// otherwise the caller has to ask hqr2.
#include "eigensolver/eigenvalues.h"
#include "eigensolver/qr_iteration.h"

namespace eigensolver {

int hqrvalues(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
              CountVector& cnt, double eps, int maxits)
{
    const Cells h(mat, ld);

    const QrScope valuesOnly{low, false, nullptr, 0, 0};
    if (int code = findEigenvalues(h, n, low, high, evre, evim, cnt, eps, maxits, valuesOnly); code != QrDone)
        return code;

    // NaN != 0 holds, so a not-a-number element also decides.
    for (int i = 1; i <= n; ++i) {
        if (h(i, i) != 0.0) return QrDone;
        if (i > 1 && h(i, i - 1) != 0.0) return QrDone;
    }
    return QrNormUndecided;
}

}  // namespace eigensolver
