// Element (i, j) of a matrix argument is the ((j - 1) * ld + i)-th double of
// its storage: every stage takes the leading dimension as an argument, and
// every caller passes MaxTraits, which matches TraitMatrix itself.
#pragma once

#include "matrix/trait_matrix.h"

namespace eigensolver {

struct Cells {
    double* base;
    int ld;
    Cells(TraitMatrix& m, int ld) : base(m.data()), ld(ld) {}
    Cells(double* base, int ld) : base(base), ld(ld) {}
    double& operator()(int i, int j) const { return base[(j - 1) * ld + (i - 1)]; }
};

struct ConstCells {
    const double* base;
    int ld;
    ConstCells(const TraitMatrix& m, int ld) : base(m.data()), ld(ld) {}
    double operator()(int i, int j) const { return base[(j - 1) * ld + (i - 1)]; }
};

}  // namespace eigensolver
