// The eigenvalue-only driver: balan, elmhes and hqrvalues, with eigen's
// statuses. When hqrvalues cannot tell whether hqr2's final norm would be 0
// (every diagonal and subdiagonal element 0, in practice a zero matrix),
// the whole of eigen is run on the copy of the input kept in vec.
#include "eigensolver/eigenvalues.h"

int eigenvalues(int radix, int ld, int n, TraitMatrix& mat, TraitVector& scale, TraitMatrix& vec,
                TraitVector& evre, TraitVector& evim, CountVector& cnt, int& low, int& high)
{
    const double eps = relprec();
    double* const input = vec.data();
    const double* const a = mat.data();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) input[j * ld + i] = a[j * ld + i];

    // Stages 1 and 2 of eigen; they always return 0. Stage 3 (elmtra) only
    // builds the transformation matrix.
    int status = balan(ld, n, mat, scale, low, high, radix);
    if (status != 0) return 100 + status;
    status = elmhes(ld, n, low, high, mat, cnt);
    if (status != 0) return 200 + status;

    status = hqrvalues(ld, n, low, high, mat, evre, evim, cnt, eps);
    if (status == HqrValuesNormUndecided)
        return eigen(radix, ld, n, vec, scale, mat, evre, evim, cnt, low, high);
    if (status != 0) return 400 + status;
    // Stages 5 and 6 (balbak, normal) touch only the eigenvectors.
    return 0;
}
