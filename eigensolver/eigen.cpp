// The eigen driver: runs the six stages in place on the caller's arrays and
// stops at the first stage that fails, returning 100 x stage + its status.
// The machine precision is measured at every call, not taken as a constant.
#include "eigensolver/eigensolver.h"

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

int eigen(int radix, int ld, int n, TraitMatrix& mat, TraitVector& scale, TraitMatrix& vec,
          TraitVector& evre, TraitVector& evim, CountVector& cnt, int& low, int& high)
{
    const double eps = relprec();
    int status = balan(ld, n, mat, scale, low, high, radix);
    if (status != 0) return 100 + status;
    status = elmhes(ld, n, low, high, mat, cnt);
    if (status != 0) return 200 + status;
    status = elmtra(ld, n, low, high, mat, cnt, vec);
    if (status != 0) return 300 + status;
    status = hqr2(ld, n, low, high, mat, evre, evim, vec, cnt, eps);
    if (status != 0) return 400 + status;
    status = balbak(ld, n, low, high, scale, vec);
    if (status != 0) return 500 + status;
    status = normal(ld, n, vec, evim);
    if (status != 0) return 600 + status;
    return 0;
}
