// mpro: the matrix product, each element ((0 + a(i,1)b(1,k)) + a(i,2)b(2,k))
// + ... accumulated in increasing j and rounded step by step; the bending
// searches compare such sums against thresholds. For speed the partial sums
// of a block of rows, for two columns of c at once, stay in registers over
// the whole j loop (each a(., j) is loaded once for both columns); that
// changes where the sums are kept, never the operations of an element.
#include "matrix/matrix.h"

namespace {

constexpr int Ld = MaxTraits;

// Rows i0 .. i0 + Rows - 1 of columns k and k + 1 of c (Cols = 2), or of
// column k alone (Cols = 1).
template <int Rows, int Cols>
inline void productBlock(const double* a, const double* b, double* c, int i0, int m, int k)
{
    double sum[Cols][Rows];
    for (int q = 0; q < Cols; ++q)
        for (int r = 0; r < Rows; ++r) sum[q][r] = 0.0;
    for (int j = 0; j < m; ++j) {
        const double* aj = a + j * Ld + i0;
        for (int q = 0; q < Cols; ++q) {
            const double t = b[(k + q) * Ld + j];
            for (int r = 0; r < Rows; ++r) sum[q][r] = sum[q][r] + aj[r] * t;
        }
    }
    for (int q = 0; q < Cols; ++q)
        for (int r = 0; r < Rows; ++r) c[(k + q) * Ld + i0 + r] = sum[q][r];
}

template <int Cols>
void productColumns(const double* a, const double* b, double* c, int l, int m, int k)
{
    int i0 = 0;
    for (; i0 + 8 <= l; i0 += 8) productBlock<8, Cols>(a, b, c, i0, m, k);
    switch (l - i0) {
    case 7: productBlock<7, Cols>(a, b, c, i0, m, k); break;
    case 6: productBlock<6, Cols>(a, b, c, i0, m, k); break;
    case 5: productBlock<5, Cols>(a, b, c, i0, m, k); break;
    case 4: productBlock<4, Cols>(a, b, c, i0, m, k); break;
    case 3: productBlock<3, Cols>(a, b, c, i0, m, k); break;
    case 2: productBlock<2, Cols>(a, b, c, i0, m, k); break;
    case 1: productBlock<1, Cols>(a, b, c, i0, m, k); break;
    default: break;
    }
}

}  // namespace

void mpro(const double* a, const double* b, double* c, int l, int m, int n)
{
    // Every element of the l x n block is written once, as its full sum
    // (0 when m <= 0); c shares no storage with a or b.
    int k = 0;
    for (; k + 2 <= n; k += 2) productColumns<2>(a, b, c, l, m, k);
    if (k < n) productColumns<1>(a, b, c, l, m, k);
}
