// mpro: the matrix product, accumulated column by column of c in increasing
// j, so each element is ((0 + a(i,1)b(1,k)) + a(i,2)b(2,k)) + ... rounded
// step by step; the bending searches compare such sums against thresholds.
#include "matrix/matrix.h"

void mpro(const double* a, const double* b, double* c, int l, int m, int n)
{
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < l; ++i)
            c[k * MaxTraits + i] = 0.0;

    for (int k = 0; k < n; ++k) {
        double* ck = c + k * MaxTraits;
        for (int j = 0; j < m; ++j) {
            const double t = b[k * MaxTraits + j];
            const double* aj = a + j * MaxTraits;
            for (int i = 0; i < l; ++i)
                ck[i] = ck[i] + aj[i] * t;
        }
    }
}
