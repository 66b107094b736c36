// Fixed-capacity storage shared by every numerical routine of both programs.
// A matrix of any order up to MaxTraits lives in the leading block of a
// 30 x 30 column-major array (leading dimension 30, indices from 1), so a
// column is 30 consecutive doubles and a TraitVector can stand as one column.
#pragma once

#include <array>

constexpr int MaxTraits = 30;

struct TraitMatrix {
    std::array<double, MaxTraits * MaxTraits> cell{};
    double& operator()(int i, int j) { return cell[(j - 1) * MaxTraits + (i - 1)]; }
    double operator()(int i, int j) const { return cell[(j - 1) * MaxTraits + (i - 1)]; }
    double* data() { return cell.data(); }
    const double* data() const { return cell.data(); }
};

struct TraitVector {
    std::array<double, MaxTraits> cell{};
    double& operator()(int i) { return cell[i - 1]; }
    double operator()(int i) const { return cell[i - 1]; }
    double* data() { return cell.data(); }
    const double* data() const { return cell.data(); }
};

// Mirrors the lower triangle of the leading n x n block into the upper one.
inline void mirrorLower(TraitMatrix& m, int n)
{
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            m(i, j) = m(j, i);
}
