// The QR iteration under a short driver, each of its steps a routine of its
// own: the search for a small subdiagonal element, the roots of a 1 x 1 or
// 2 x 2 block, the shift (with the exceptional shift), the start of a double
// step at two small consecutive subdiagonal elements, and the double step.
// Every element gets its operations in the order that fixes the last bits.
#include "eigensolver/qr_iteration.h"

#include <algorithm>
#include <cmath>

namespace eigensolver {

namespace {

// Roots isolated by balancing, outside low..high, are the diagonal itself.
void storeIsolatedRoots(const Cells& h, int n, int low, int high, TraitVector& evre, TraitVector& evim,
                        CountVector& cnt)
{
    for (int i = 1; i <= n; ++i) {
        if (i < low || i > high) {
            evre(i) = h(i, i);
            evim(i) = 0.0;
            cnt(i) = 0;
        } else {
            cnt(i) = -1;
        }
    }
}

// The lowest l in low..en with h(l, l - 1) negligible, or low.
int findSmallSubdiagEntry(const Cells& h, int low, int en, double eps)
{
    int l = en;
    for (; l >= low + 1; --l)
        if (std::fabs(h(l, l - 1)) <= eps * (std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l)))) break;
    return l;
}

// The rotation (p, q) on rows and columns na, en that makes a real pair's
// 2 x 2 block upper triangular, over the scope's rows and columns.
void rotatePair(const Cells& h, int n, int en, double p, double q, const QrScope& scope)
{
    const int na = en - 1;
    const int lastColumn = scope.lastColumn(n, en);
    for (int j = na; j <= lastColumn; ++j) {
        const double t = h(na, j);
        h(na, j) = q * t + p * h(en, j);
        h(en, j) = q * h(en, j) - p * t;
    }
    for (int i = scope.firstRow; i <= en; ++i) {
        const double t = h(i, na);
        h(i, na) = q * t + p * h(i, en);
        h(i, en) = q * h(i, en) - p * t;
    }
    if (scope.z == nullptr) return;
    const Cells z(scope.z, h.ld);
    for (int i = scope.zFirst; i <= scope.zLast; ++i) {
        const double t = z(i, na);
        z(i, na) = q * t + p * z(i, en);
        z(i, en) = q * z(i, en) - p * t;
    }
}

// The two roots of the block na..en, t the shifts taken so far: a real pair
// (then rotated into triangular form) or a complex one, left as it is.
void splitOffTwoRows(const Cells& h, int n, int en, double t, int its, TraitVector& evre, TraitVector& evim,
                     CountVector& cnt, const QrScope& scope)
{
    const int na = en - 1;
    double x = h(en, en);
    const double y = h(na, na);
    const double w = h(en, na) * h(na, en);
    const double p = (y - x) * 0.5;
    const double q = p * p + w;
    double zz = std::sqrt(std::fabs(q));
    x = x + t;
    h(en, en) = x;
    h(na, na) = y + t;
    cnt(en) = -its;
    cnt(na) = its;
    if (q >= 0.0) {
        // Real pair. zz = 0 means the double root x, where x - w / zz
        // would be 0 / 0: both roots are x.
        if (p < 0.0) zz = -zz;
        zz = p + zz;
        evre(na) = x + zz;
        evre(en) = zz == 0.0 ? x : x - w / zz;
        evim(na) = 0.0;
        evim(en) = 0.0;
        x = h(en, na);
        const double r = std::sqrt(x * x + zz * zz);
        rotatePair(h, n, en, x / r, zz / r, scope);
    } else {
        // Complex pair (also when q is NaN); the block stays as it is.
        evre(na) = x + p;
        evre(en) = x + p;
        evim(na) = zz;
        evim(en) = -zz;
    }
}

// x and y are the shifts, w the product of the last subdiagonal and its
// neighbour above the diagonal.
struct Shift {
    double x, y, w;
};

// The shift of double step its + 1 for the block ending at en. At the 10th,
// 20th, ... step an exceptional shift is taken instead: the diagonal is
// moved by x, which t collects.
Shift computeShift(const Cells& h, int low, int en, int its, double& t)
{
    const int na = en - 1;
    Shift shift{h(en, en), h(na, na), h(en, na) * h(na, en)};
    if (its != 0 && its % 10 == 0) {
        t = t + shift.x;
        for (int i = low; i <= en; ++i) h(i, i) = h(i, i) - shift.x;
        const double s = std::fabs(h(en, na)) + std::fabs(h(na, en - 2));
        shift.x = 0.75 * s;
        shift.y = shift.x;
        shift.w = -0.4375 * s * s;
    }
    return shift;
}

// The first column (p, q, r) of the shifted product, scaled.
struct FirstColumn {
    double p, q, r;
};

// Looks for two consecutive small subdiagonal elements between l and en and
// returns the row m at which the double step starts, with the first column
// of its shifted product; clears what elmhes left below the subdiagonal in
// the rows the step will touch.
int initFrancisQRStep(const Cells& h, int l, int en, const Shift& shift, double eps, FirstColumn& v)
{
    int m = en - 2;
    for (;; --m) {
        const double zz = h(m, m);
        double r = shift.x - zz;
        double s = shift.y - zz;
        double p = (r * s - shift.w) / h(m + 1, m) + h(m, m + 1);
        double q = h(m + 1, m + 1) - zz - r - s;
        r = h(m + 2, m + 1);
        s = std::fabs(p) + std::fabs(q) + std::fabs(r);
        v = {p / s, q / s, r / s};
        if (m == l) break;
        if (std::fabs(h(m, m - 1)) * (std::fabs(v.q) + std::fabs(v.r))
            <= eps * std::fabs(v.p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(zz) + std::fabs(h(m + 1, m + 1))))
            break;
    }
    for (int i = m + 2; i <= en; ++i) h(i, i - 2) = 0.0;
    for (int i = m + 3; i <= en; ++i) h(i, i - 3) = 0.0;
    return m;
}

// The reflector of step k of a double step on rows l..en that starts at row
// m: from the shift's first column (p, q, r) at k = m, else from column
// k - 1, whose subdiagonal element it sets. Leaves in x, y, zz, q and r the
// factors the row and column updates use; false when column k - 1 is
// already 0 below the diagonal and step k is skipped.
bool reflector(const Cells& h, int k, int l, int m, bool notlast, double& p, double& q, double& r, double& x,
               double& y, double& zz)
{
    if (k != m) {
        p = h(k, k - 1);
        q = h(k + 1, k - 1);
        r = notlast ? h(k + 2, k - 1) : 0.0;
        x = std::fabs(p) + std::fabs(q) + std::fabs(r);
        if (x == 0.0) return false;
        p = p / x;
        q = q / x;
        r = r / x;
    }
    double s = std::sqrt(p * p + q * q + r * r);
    if (p < 0.0) s = -s;
    if (k != m)
        h(k, k - 1) = -s * x;
    else if (l != m)
        h(k, k - 1) = -h(k, k - 1);
    p = p + s;
    x = p / s;
    y = q / s;
    zz = r / s;
    q = q / p;
    r = r / p;
    return true;
}

// The reflector applied from the right to columns k, k + 1 (and k + 2 when
// notlast) on rows first..last. The column pointers are restrict-qualified:
// distinct columns of one matrix never overlap, which lets the compiler run
// the update across rows, each element still getting its operations in order.
void applyToColumns(double* __restrict c0, double* __restrict c1, double* __restrict c2, int first, int last,
                    bool notlast, double x, double y, double zz, double q, double r)
{
    if (notlast) {
        for (int i = first - 1; i < last; ++i) {
            const double t = x * c0[i] + y * c1[i] + zz * c2[i];
            c2[i] = c2[i] - t * r;
            c1[i] = c1[i] - t * q;
            c0[i] = c0[i] - t;
        }
    } else {
        for (int i = first - 1; i < last; ++i) {
            const double t = x * c0[i] + y * c1[i];
            c1[i] = c1[i] - t * q;
            c0[i] = c0[i] - t;
        }
    }
}

// One Francis double step on rows and columns l..en from row m: each
// reflector from the left on rows k..k + 2, columns k up to the scope's last
// column, then from the right on columns k..k + 2, rows from the scope's
// first row to min(en, k + 3), and into z when the scope has one.
void performFrancisQRStep(const Cells& h, int n, int en, int l, int m, FirstColumn v, const QrScope& scope)
{
    const int na = en - 1;
    const int lastColumn = scope.lastColumn(n, en);
    double p = v.p;
    double q = v.q;
    double r = v.r;
    double x = 0.0;
    for (int k = m; k <= na; ++k) {
        const bool notlast = k != na;
        double y, zz;
        if (!reflector(h, k, l, m, notlast, p, q, r, x, y, zz)) continue;

        // Row modification.
        if (notlast) {
            for (int j = k; j <= lastColumn; ++j) {
                double* c = &h(k, j);
                const double t = c[0] + q * c[1] + r * c[2];
                c[2] = c[2] - t * zz;
                c[1] = c[1] - t * y;
                c[0] = c[0] - t * x;
            }
        } else {
            for (int j = k; j <= lastColumn; ++j) {
                double* c = &h(k, j);
                const double t = c[0] + q * c[1];
                c[1] = c[1] - t * y;
                c[0] = c[0] - t * x;
            }
        }
        // Column modification; column k + 2 is only read when notlast.
        double* const third = notlast ? &h(1, k + 2) : nullptr;
        applyToColumns(&h(1, k), &h(1, k + 1), third, scope.firstRow, std::min(en, k + 3), notlast, x, y, zz, q,
                       r);
        // Accumulate the transformation.
        if (scope.z != nullptr) {
            const Cells z(scope.z, h.ld);
            double* const zthird = notlast ? &z(1, k + 2) : nullptr;
            applyToColumns(&z(1, k), &z(1, k + 1), zthird, scope.zFirst, scope.zLast, notlast, x, y, zz, q, r);
        }
    }
}

}  // namespace

int findEigenvalues(const Cells& h, int n, int low, int high, TraitVector& evre, TraitVector& evim,
                    CountVector& cnt, double eps, int maxits, const QrScope& scope)
{
    if (n < 1 || low < 1 || high > n) return QrBadBounds;
    storeIsolatedRoots(h, n, low, high, evre, evim, cnt);

    double t = 0.0;  // the exceptional shifts taken so far
    int en = high;
    int its = 0;     // double steps for the eigenvalue or pair at en
    while (en >= low) {
        const int l = findSmallSubdiagEntry(h, low, en, eps);
        if (l == en) {
            // One root found.
            const double x = h(en, en);
            evre(en) = x + t;
            h(en, en) = x + t;
            evim(en) = 0.0;
            cnt(en) = its;
            en = en - 1;
            its = 0;
            continue;
        }
        if (l == en - 1) {
            splitOffTwoRows(h, n, en, t, its, evre, evim, cnt, scope);
            en = en - 2;
            its = 0;
            continue;
        }
        if (its == maxits) {
            cnt(en) = maxits + 1;
            return QrStepLimit;
        }
        const Shift shift = computeShift(h, low, en, its, t);
        its = its + 1;
        FirstColumn v;
        const int m = initFrancisQRStep(h, l, en, shift, eps, v);
        // Double QR step involving rows l..en and columns m..en.
        performFrancisQRStep(h, n, en, l, m, v, scope);
    }
    return QrDone;
}

}  // namespace eigensolver
