// The two-trait half-sib case the partune tests share: vca has diagonal 4
// and 9 and off-diagonal 3, vcp diagonal 16 and 36 and off-diagonal 7, so
// both heritabilities are 0.25, rg = 0.5 and rp = 7 / 24.
#pragma once

#include "partune/par_case.h"

inline void setSymmetric(TraitMatrix& m, int i, int j, double v)
{
    m(i, j) = v;
    m(j, i) = v;
}

inline ParCase twoTraits()
{
    ParCase c;
    c.n = 2;
    c.cr = 0.25;
    c.procedure = FixedProcedure;
    c.title = std::string(80, ' ');
    c.vcg(1, 1) = 1.0;
    c.vcg(2, 2) = 2.25;
    setSymmetric(c.vcg, 1, 2, 0.75);
    c.vce(1, 1) = 15.0;
    c.vce(2, 2) = 33.75;
    setSymmetric(c.vce, 1, 2, 6.25);
    return c;
}
