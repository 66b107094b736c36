// The eigen driver: runs the six stages in place on the workspace and stops
// at the first stage that fails, returning 100 x stage + its code. The
// machine precision is measured at every call, not taken as a constant.
#include "eigensolver/eigensolver.h"

namespace eigensolver {

double relprec()
{
    // volatile makes every step a rounded double operation done at run
    // time, so the loop cannot be folded or kept in wider registers.
    volatile double eps = 1.0;
    volatile double x = 2.0;
    while (x > 1.0) {
        eps = eps * 0.5;
        x = 1.0 + eps;
    }
    eps = eps * 2.0;
    return eps;
}

int eigen(int radix, int ld, int n, Workspace& w)
{
    const double eps = relprec();
    int code = balan(ld, n, w.mat, w.scale, w.low, w.high, radix);
    if (code != 0) return stageFailure(Balancing, code);
    code = elmhes(ld, n, w.low, w.high, w.mat, w.cnt);
    if (code != 0) return stageFailure(HessenbergReduction, code);
    code = elmtra(ld, n, w.low, w.high, w.mat, w.cnt, w.vec);
    if (code != 0) return stageFailure(TransformationMatrix, code);
    code = hqr2(ld, n, w.low, w.high, w.mat, w.evre, w.evim, w.vec, w.cnt, eps, w.maxIterations);
    if (code != 0) return stageFailure(QrIteration, code);
    code = balbak(ld, n, w.low, w.high, w.scale, w.vec);
    if (code != 0) return stageFailure(BackTransformation, code);
    code = normal(ld, n, w.vec, w.evim);
    if (code != 0) return stageFailure(Normalisation, code);
    return Solved;
}

}  // namespace eigensolver
