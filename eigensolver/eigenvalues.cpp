// The eigenvalue-only driver: balan, elmhes and hqrvalues, with eigen's
// statuses. When hqrvalues cannot tell whether hqr2's final norm would be 0
// (every diagonal and subdiagonal element 0, in practice a zero matrix),
// the whole of eigen is run again on the copy of the input kept in vec.
#include "eigensolver/eigenvalues.h"

namespace eigensolver {

namespace {

void copyBlock(const TraitMatrix& from, TraitMatrix& to, int ld, int n)
{
    const double* const a = from.data();
    double* const b = to.data();
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) b[j * ld + i] = a[j * ld + i];
}

}  // namespace

int eigenvalues(int radix, int ld, int n, Workspace& w)
{
    const double eps = relprec();
    copyBlock(w.mat, w.vec, ld, n);

    // Stages 1 and 2 of eigen; they always return 0. Stage 3 (elmtra) only
    // builds the transformation matrix.
    int code = balan(ld, n, w.mat, w.scale, w.low, w.high, radix);
    if (code != 0) return stageFailure(Balancing, code);
    code = elmhes(ld, n, w.low, w.high, w.mat, w.cnt);
    if (code != 0) return stageFailure(HessenbergReduction, code);

    code = hqrvalues(ld, n, w.low, w.high, w.mat, w.evre, w.evim, w.cnt, eps, w.maxIterations);
    if (code == QrNormUndecided) {
        copyBlock(w.vec, w.mat, ld, n);
        return eigen(radix, ld, n, w);
    }
    if (code != 0) return stageFailure(QrIteration, code);
    // Stages 5 and 6 (balbak, normal) touch only the eigenvectors.
    return Solved;
}

}  // namespace eigensolver
