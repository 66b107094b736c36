// Fixed-capacity storage shared by every numerical routine of both programs.
// A matrix of any order up to MaxTraits lives in the leading block of a
// 30 x 30 column-major array (leading dimension 30, indices from 1), so a
// column is 30 consecutive doubles and a TraitVector can stand as one column.
#pragma once

#include <array>
#include <cfloat>

// Every result must be the same to the last bit on every machine. Where
// double expressions are evaluated in a wider format (the x87 unit of 32-bit
// x86 keeps 64-bit significands and a wider exponent), intermediate results
// are rounded differently, and overflows and underflows happen elsewhere.
static_assert(FLT_EVAL_METHOD == 0,
              "floating-point expressions are evaluated wider than their type (FLT_EVAL_METHOD != 0); "
              "results would differ from every other target in their last bits: build with SSE2 "
              "arithmetic (-msse2 -mfpmath=sse on 32-bit x86)");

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
