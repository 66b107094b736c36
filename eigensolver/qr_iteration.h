// The shifted double-step QR iteration that finds the eigenvalues of an
// upper Hessenberg matrix: the search for small subdiagonal elements, the
// roots and pairs, the exceptional shifts and the iteration limit. hqr2 and
// the eigenvalue-only stage share it, so both find the same eigenvalues in
// the same operations; they differ only in how much of the matrix (and of
// the transformation matrix) their two update steps touch.
#pragma once

#include <cmath>

#include "eigensolver/cells.h"
#include "eigensolver/eigensolver.h"

// The reflector of step k of a double step on rows l..en that starts at row
// m: from the shift's first column (p, q, r) at k = m, else from column
// k - 1, whose subdiagonal element it sets. Leaves in x, y, zz, q and r the
// factors the row and column updates use; false when column k - 1 is
// already 0 below the diagonal and step k is skipped.
inline bool reflector(const Cells& h, int k, int l, int m, bool notlast, double& p, double& q, double& r,
                      double& x, double& y, double& zz)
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

// The bounds checked (1 when they are invalid, nothing written), the roots
// isolated by balancing stored, then the eigenvalues of rows low..high from
// the bottom up: 0, or 3 when one eigenvalue or pair needs more than maxits
// double steps. `updates`
// carries out the two transformations of the matrix, a real pair's plane
// rotation and a Francis double step (with or without the eigenvector
// work); everything else, every test and every eigenvalue, is here once.
template <typename Updates>
int findEigenvalues(const Cells& h, int n, int low, int high, TraitVector& evre, TraitVector& evim,
                    CountVector& cnt, double eps, int maxits, const Updates& updates)
{
    // Check the bounds; store the roots isolated by balancing.
    if (n < 1 || low < 1 || high > n) return 1;
    for (int i = 1; i <= n; ++i) {
        if (i < low || i > high) {
            evre(i) = h(i, i);
            evim(i) = 0.0;
            cnt(i) = 0;
        } else {
            cnt(i) = -1;
        }
    }

    double t = 0.0;
    int en = high;
    while (en >= low) {
        int its = 0;
        const int na = en - 1;
        for (;;) {
            // Look for a single small subdiagonal element.
            int l = en;
            for (; l >= low + 1; --l)
                if (std::fabs(h(l, l - 1)) <= eps * (std::fabs(h(l - 1, l - 1)) + std::fabs(h(l, l))))
                    break;

            // One root found.
            double x = h(en, en);
            if (l == en) {
                evre(en) = x + t;
                h(en, en) = x + t;
                evim(en) = 0.0;
                cnt(en) = its;
                en = na;
                break;
            }

            // Two roots found.
            double y = h(na, na);
            double w = h(en, na) * h(na, en);
            if (l == na) {
                double p = (y - x) * 0.5;
                double q = p * p + w;
                double zz = std::sqrt(std::fabs(q));
                x = x + t;
                h(en, en) = x;
                h(na, na) = y + t;
                cnt(en) = -its;
                cnt(na) = its;
                if (q >= 0.0) {
                    // Real pair. zz = 0 means the double root x, where
                    // x - w / zz would be 0 / 0: both roots are x.
                    if (p < 0.0) zz = -zz;
                    zz = p + zz;
                    evre(na) = x + zz;
                    evre(en) = zz == 0.0 ? x : x - w / zz;
                    evim(na) = 0.0;
                    evim(en) = 0.0;
                    x = h(en, na);
                    const double r = std::sqrt(x * x + zz * zz);
                    updates.rotatePair(en, x / r, zz / r);
                } else {
                    // Complex pair (also when q is NaN); the block stays as it is.
                    evre(na) = x + p;
                    evre(en) = x + p;
                    evim(na) = zz;
                    evim(en) = -zz;
                }
                en = en - 2;
                break;
            }

            // No convergence yet.
            if (its == maxits) {
                cnt(en) = maxits + 1;
                return 3;
            }

            // Exceptional shift at the 10th, 20th, ... step for this root.
            if (its != 0 && its % 10 == 0) {
                t = t + x;
                for (int i = low; i <= en; ++i) h(i, i) = h(i, i) - x;
                const double s = std::fabs(h(en, na)) + std::fabs(h(na, en - 2));
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }
            its = its + 1;

            // Look for two consecutive small subdiagonal elements.
            int m = en - 2;
            double p;
            double q;
            double r;
            for (;; --m) {
                const double zz = h(m, m);
                r = x - zz;
                double s = y - zz;
                p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
                q = h(m + 1, m + 1) - zz - r - s;
                r = h(m + 2, m + 1);
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p = p / s;
                q = q / s;
                r = r / s;
                if (m == l) break;
                if (std::fabs(h(m, m - 1)) * (std::fabs(q) + std::fabs(r))
                    <= eps * std::fabs(p) * (std::fabs(h(m - 1, m - 1)) + std::fabs(zz) + std::fabs(h(m + 1, m + 1))))
                    break;
            }

            // Clear what elmhes left below the subdiagonal in the active rows.
            for (int i = m + 2; i <= en; ++i) h(i, i - 2) = 0.0;
            for (int i = m + 3; i <= en; ++i) h(i, i - 3) = 0.0;

            // Double QR step involving rows l..en and columns m..en.
            updates.doubleStep(en, l, m, p, q, r);
        }
    }
    return 0;
}
