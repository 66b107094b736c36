// How far the two triangles of a full matrix may differ: each pair on its
// own scale, so that no trait's units can hide another pair's typo.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vcbend {

// The most element (i, j) and element (j, i) may differ, 1e-9 of the pair's
// own scale: the larger of the two values and of the root of the product of
// the two variances it joins (their magnitudes, so that a negative estimate
// has its size too). The root is what a covariance of the two traits is
// bounded by; scaling a trait by c scales all three alike, so the test is
// the same in any units. A pair whose traits have a variance of 0 is held to
// its own two values.
inline double allowedAsymmetry(double below, double above, double rowVariance, double columnVariance)
{
    // The roots taken apart, so that variances near the largest double do
    // not overflow their product.
    const double joint = std::sqrt(std::abs(rowVariance)) * std::sqrt(std::abs(columnVariance));
    return 1e-9 * std::max({std::abs(below), std::abs(above), joint});
}

// A pair that is not symmetric: row > column, counted from 0.
struct Asymmetry {
    long row = 0;
    long column = 0;
    double below = 0;  // element (row, column)
    double above = 0;  // element (column, row)
    double allowed = 0;
};

// The first pair, row by row, whose elements differ by more than they may.
// `at(i, j)` is the element of row i and column j.
template <typename At>
std::optional<Asymmetry> firstAsymmetry(long n, const At& at)
{
    for (long i = 1; i < n; ++i) {
        for (long j = 0; j < i; ++j) {
            const double below = at(i, j);
            const double above = at(j, i);
            const double allowed = allowedAsymmetry(below, above, at(i, i), at(j, j));
            // Written so that a difference that overflows counts as too large.
            if (!(std::abs(below - above) <= allowed))
                return Asymmetry{i, j, below, above, allowed};
        }
    }
    return std::nullopt;
}

// "the matrix is not symmetric: (3, 2) is 35.64 but (2, 3) is 356.4 (fat and
// protein); ...", `what` naming the matrix, with the traits' names where it
// has them (else their numbers).
std::string asymmetryText(const std::string& what, const Asymmetry& a, const std::vector<std::string>& names);
// The same with the cells and the traits numbered as the caller counts them
// (a binding's language: from 0 in Python).
std::string asymmetryText(const std::string& what, const Asymmetry& a, const std::vector<std::string>& names,
                          const std::function<std::string(long, long)>& cell,
                          const std::function<std::string(long)>& trait);

}  // namespace vcbend
