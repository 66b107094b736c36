// The matrix kernel both programs share: the product mpro and the in-place
// inversion minv, over the leading blocks of the fixed 30 x 30 storage.
// Both work on raw columns of leading dimension 30, so one routine serves a
// TraitMatrix, a TraitVector standing as one column and a row held 30 apart.
#pragma once

#include <bit>
#include <cstdint>

#include "matrix/trait_matrix.h"

// Pivots of smaller magnitude make minv report the matrix singular. The
// bound is the single-precision value nearest 1.0e-8, widened to double:
// the test has always been made against that value, and pivots between it
// and the double 1.0e-8 (such as the pivot of a = 1.0e-8 itself) must pass.
constexpr double SingularLimit = static_cast<double>(1.0e-8f);
#if __cpp_lib_bit_cast
static_assert(std::bit_cast<std::uint64_t>(SingularLimit) == 0x3E45798EE0000000);
#else  // a C++ library without std::bit_cast (libc++ 13), the compiler's own
static_assert(__builtin_bit_cast(std::uint64_t, SingularLimit) == 0x3E45798EE0000000);
#endif

// c := a x b for an l x m matrix a and an m x n matrix b, all three with
// leading dimension 30 and indices from 1 at the pointers. c is cleared
// first, so it must not share storage with a or b.
void mpro(const double* a, const double* b, double* c, int l, int m, int n);

inline void mpro(const TraitMatrix& a, const TraitMatrix& b, TraitMatrix& c, int l, int m, int n)
{
    mpro(a.data(), b.data(), c.data(), l, m, n);
}

// The one-column case: b and c are m x 1 and l x 1 (n is 1).
inline void mpro(const TraitMatrix& a, const TraitVector& b, TraitVector& c, int l, int m)
{
    mpro(a.data(), b.data(), c.data(), l, m, 1);
}

constexpr int MinvOk = 0;
constexpr int MinvSingular = 1;

// Inverts the leading n x n block of a in place by Gauss-Jordan elimination
// without pivot search (a block whose largest diagonal magnitude is 2^26 or
// more scaled by a power of two around it, see inverse.cpp). Returns MinvSingular, with a half transformed, when a
// pivot is smaller than SingularLimit; the caller decides how the run ends.
int minv(TraitMatrix& a, int n);

// True when the leading n x n block of a, of which only the lower triangle
// is read, is positive definite: every element of the lower triangle is
// finite and its Cholesky factorisation succeeds, every pivot
// d = a(j,j) - sum of l(j,k)^2 being greater than 0. The factor is left in
// the lower triangle of l, as far as it got.
bool posdef(const TraitMatrix& a, int n, TraitMatrix& l);
