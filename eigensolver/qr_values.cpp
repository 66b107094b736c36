// The QR iteration of hqr2 for the eigenvalues alone. Every element that the
// iteration reads gets exactly hqr2's operations in hqr2's order; left out
// are the accumulation into the transformation matrix and the updates that
// only the back-substitution would read:
// - rows above low: the iteration reads H only in rows low and below, and a
//   column update of row i reads nothing but row i;
// - columns beyond en: en only decreases, the iteration reads columns up to
//   en, and a row update of column j reads nothing but column j; so is a
//   real pair's rotation outside its own 2 x 2 block, as en then drops by 2.
// All of them lie strictly above the diagonal, so the diagonal and the
// subdiagonal of the final matrix are hqr2's. hqr2's norm, a sum of
// magnitudes, is 0 only when every element is 0: a non-zero (or
// not-a-number) element on those two diagonals shows that it is not, and
// otherwise the caller has to ask hqr2.
#include <algorithm>
#include <cmath>

#include "eigensolver/cells.h"
#include "eigensolver/eigenvalues.h"
#include "eigensolver/hqr2_limit.h"
#include "eigensolver/qr_iteration.h"

namespace {

// One Francis double step of hqr2 on rows and columns l..en from row m, with
// the rows restricted to columns k..en and the columns to rows low..k + 3.
// Column pointers are restrict-qualified: distinct columns of one matrix
// never overlap, which lets the compiler run the column update across rows,
// each element still getting its own operations in order.
void doubleStepValues(double* h, int ld, int low, int en, int l, int m, double p, double q, double r)
{
    const int na = en - 1;
    auto at = [h, ld](int i, int j) -> double& { return h[(j - 1) * ld + (i - 1)]; };
    double x = 0.0;
    for (int k = m; k <= na; ++k) {
        const bool notlast = k != na;
        double y, zz;
        if (!reflector(Cells(h, ld), k, l, m, notlast, p, q, r, x, y, zz)) continue;

        // Row modification, columns k..en.
        if (notlast) {
            for (int j = k; j <= en; ++j) {
                double* c = &at(k, j);
                const double t = c[0] + q * c[1] + r * c[2];
                c[2] = c[2] - t * zz;
                c[1] = c[1] - t * y;
                c[0] = c[0] - t * x;
            }
        } else {
            for (int j = k; j <= en; ++j) {
                double* c = &at(k, j);
                const double t = c[0] + q * c[1];
                c[1] = c[1] - t * y;
                c[0] = c[0] - t * x;
            }
        }

        // Column modification, rows low..min(en, k + 3).
        const int first = low - 1;
        const int last = std::min(en, k + 3);
        double* __restrict c0 = &at(1, k);
        double* __restrict c1 = &at(1, k + 1);
        if (notlast) {
            double* __restrict c2 = &at(1, k + 2);
            for (int i = first; i < last; ++i) {
                const double t = x * c0[i] + y * c1[i] + zz * c2[i];
                c2[i] = c2[i] - t * r;
                c1[i] = c1[i] - t * q;
                c0[i] = c0[i] - t;
            }
        } else {
            for (int i = first; i < last; ++i) {
                const double t = x * c0[i] + y * c1[i];
                c1[i] = c1[i] - t * q;
                c0[i] = c0[i] - t;
            }
        }
    }
}

// hqr2's rotation of a real pair's block, on the block alone. After the
// pair en becomes en - 2, so the iteration never reads rows or columns na
// and en again; of all the rotation changes, only the block's own diagonal
// and subdiagonal can count (for the norm), and the row pass over columns
// na, en followed by the column pass over rows na, en gives them as hqr2.
void rotatePairValues(const Cells& h, int en, double p, double q)
{
    const int na = en - 1;
    for (int j = na; j <= en; ++j) {
        const double t = h(na, j);
        h(na, j) = q * t + p * h(en, j);
        h(en, j) = q * h(en, j) - p * t;
    }
    for (int i = na; i <= en; ++i) {
        const double t = h(i, na);
        h(i, na) = q * t + p * h(i, en);
        h(i, en) = q * h(i, en) - p * t;
    }
}

// The eigenvalue-only updates: no transformation matrix, and only what the
// iteration reads again (see the top of this file).
struct ValueUpdates {
    const Cells& h;
    int low;
    void rotatePair(int en, double p, double q) const { rotatePairValues(h, en, p, q); }
    void doubleStep(int en, int l, int m, double p, double q, double r) const
    {
        doubleStepValues(h.base, h.ld, low, en, l, m, p, q, r);
    }
};

}  // namespace

int hqrvalueslimit(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre,
                   TraitVector& evim, CountVector& cnt, double eps, int maxits)
{
    const Cells h(mat, ld);

    if (int status = findEigenvalues(h, n, low, high, evre, evim, cnt, eps, maxits, ValueUpdates{h, low}); status != 0)
        return status;

    // NaN != 0 holds, so a not-a-number element also decides.
    for (int i = 1; i <= n; ++i) {
        if (h(i, i) != 0.0) return 0;
        if (i > 1 && h(i, i - 1) != 0.0) return 0;
    }
    return HqrValuesNormUndecided;
}

int hqrvalues(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
              CountVector& cnt, double eps)
{
    return hqrvalueslimit(ld, n, low, high, mat, evre, evim, cnt, eps, QrStepLimit);
}
