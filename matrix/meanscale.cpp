// meanscale: the scale s of the matrix a bending pulls towards, the mean of
// the roots of inverse(target) x source, taken as the mean diagonal of the
// product (the trace equals the sum of the roots).
#include "matrix/bending_grid.h"

#include "matrix/matrix.h"

double meanscale(const TraitMatrix& targetInverse, const TraitMatrix& source, int n, TraitMatrix& product)
{
    mpro(targetInverse, source, product, n, n, n);
    double sum = 0.0;
    for (int i = 1; i <= n; ++i)
        sum = sum + product(i, i);
    return sum / n;
}
