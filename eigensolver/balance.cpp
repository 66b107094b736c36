// Balancing (Parlett and Reinsch) and its undoing on the eigenvectors.
// Scaling factors are powers of the radix, so with radix 2 the balanced
// matrix is exactly similar to the permuted one: no rounding is introduced.
#include <cmath>
#include <limits>

#include "eigensolver/cells.h"
#include "eigensolver/eigensolver.h"

namespace eigensolver {

void swap(double& a, double& b)
{
    const double t = a;
    a = b;
    b = t;
}

namespace {

// Factors stay where they and their inverses are normal doubles: from
// 2^-1022 to 2^1022 for radix 2. Beyond, a row or column scaled by the
// factor or its inverse would turn to 0 or to infinity.
constexpr double SmallestFactor = std::numeric_limits<double>::min();
constexpr double LargestFactor = 1.0 / SmallestFactor;

// Pushes rows whose off-diagonal part within 1..k is zero to the bottom,
// from k = n up; returns the last row left. The search restarts at the new
// k after every exchange. A NaN sum is not equal to 0, so such a row is
// never taken.
int isolateRows(const Cells& a, int n, TraitVector& scale)
{
    int k = n;
    while (k >= 1) {
        int j = k;
        for (; j >= 1; --j) {
            double r = 0.0;
            for (int i = 1; i <= k; ++i)
                if (i != j) r = r + std::fabs(a(j, i));
            if (r == 0.0) break;
        }
        if (j < 1) break;
        scale(k) = j;
        if (j != k) {
            for (int i = 1; i <= k; ++i) swap(a(i, j), a(i, k));
            for (int i = 1; i <= n; ++i) swap(a(j, i), a(k, i));
        }
        k = k - 1;
    }
    return k;
}

// Pushes columns whose off-diagonal part within l..k is zero to the left;
// returns the first column left.
int isolateColumns(const Cells& a, int n, int k, TraitVector& scale)
{
    int l = 1;
    while (l <= k) {
        int j = l;
        for (; j <= k; ++j) {
            double c = 0.0;
            for (int i = l; i <= k; ++i)
                if (i != j) c = c + std::fabs(a(i, j));
            if (c == 0.0) break;
        }
        if (j > k) break;
        scale(l) = j;
        if (j != l) {
            for (int i = 1; i <= k; ++i) swap(a(i, j), a(i, l));
            for (int i = l; i <= n; ++i) swap(a(j, i), a(l, i));
        }
        l = l + 1;
    }
    return l;
}

// The power of radix for core index i, or 1.0 when scaling i gains less
// than 5%. An index whose norms are 0, infinite or not a number has no
// balancing power (the loops would never end on it); the loops also stop
// at the ends of the factor range and before the column norm overflows.
double balancingFactor(const Cells& a, int low, int high, int i, double current, int radix)
{
    double c = 0.0;
    double r = 0.0;
    for (int j = low; j <= high; ++j) {
        if (j == i) continue;
        c = c + std::fabs(a(j, i));
        r = r + std::fabs(a(i, j));
    }
    if (c == 0.0 || r == 0.0 || !std::isfinite(c) || !std::isfinite(r)) return 1.0;
    const int b2 = radix * radix;
    const double s = c + r;
    double f = 1.0;
    while (c < r / radix && f * radix <= LargestFactor && std::isfinite(c * b2)) {
        f = f * radix;
        c = c * b2;
    }
    while (c >= r * radix && f / radix >= SmallestFactor) {
        f = f / radix;
        c = c / b2;
    }
    // c now is the column norm after scaling by f, so (c + r) / f is the new
    // row plus column norm; scale only for a 5% gain, and only while the
    // index's whole factor stays in range.
    const double whole = current * f;
    if ((c + r) / f < 0.95 * s && whole >= SmallestFactor && whole <= LargestFactor) return f;
    return 1.0;
}

}  // namespace

int balan(int ld, int n, TraitMatrix& mat, TraitVector& scale, int& low, int& high, int radix)
{
    const Cells a(mat, ld);
    const int k = isolateRows(a, n, scale);
    const int l = isolateColumns(a, n, k, scale);

    // Scale the core l..k until a full scan changes nothing, starting the
    // scan again after every scaling. Each scaling lowers the sum of the
    // core's off-diagonal magnitudes by at least 5% of the index's share.
    low = l;
    high = k;
    for (int i = low; i <= high; ++i) scale(i) = 1.0;
    // In exact arithmetic the sum falls with every scaling, so the scan ends.
    // Subnormal elements round when scaled down, and then nothing proves it:
    // a bound on the scalings keeps any such matrix from cycling for ever.
    // Real matrices take a few scalings an index, far below it.
    constexpr long MaxScalings = 100000;
    long scalings = 0;
    bool scaled = true;
    while (scaled && scalings < MaxScalings) {
        scaled = false;
        for (int i = low; i <= high; ++i) {
            const double f = balancingFactor(a, low, high, i, scale(i), radix);
            if (f == 1.0) continue;
            const double g = 1.0 / f;
            scale(i) = scale(i) * f;
            for (int j = low; j <= n; ++j) a(i, j) = a(i, j) * g;
            for (int j = 1; j <= high; ++j) a(j, i) = a(j, i) * f;
            scaled = true;
            ++scalings;
            break;
        }
    }
    return 0;
}

int balbak(int ld, int n, int low, int high, const TraitVector& scale, TraitMatrix& vec)
{
    const Cells z(vec, ld);
    for (int i = low; i <= high; ++i) {
        const double s = scale(i);
        for (int j = 1; j <= n; ++j) z(i, j) = z(i, j) * s;
    }
    // Undo the interchanges in the reverse of the order they were made:
    // the left ones were made for 1, 2, ..., the bottom ones for n, n-1, ...
    for (int i = low - 1; i >= 1; --i) {
        const int k = static_cast<int>(scale(i));
        for (int j = 1; j <= n; ++j) swap(z(i, j), z(k, j));
    }
    for (int i = high + 1; i <= n; ++i) {
        const int k = static_cast<int>(scale(i));
        for (int j = 1; j <= n; ++j) swap(z(i, j), z(k, j));
    }
    return 0;
}

}  // namespace eigensolver
