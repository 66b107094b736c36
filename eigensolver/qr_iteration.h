// The shifted double-step QR iteration that finds the eigenvalues of an
// upper Hessenberg matrix, shared by hqr2 and the eigenvalue-only stage so
// that both find the same eigenvalues in the same operations. They differ
// only in how much of the matrix, and whether a transformation matrix, the
// iteration's two updates (a real pair's rotation and the Francis double
// step) touch; a QrScope says which.
#pragma once

#include "eigensolver/cells.h"
#include "eigensolver/eigensolver.h"

namespace eigensolver {

// The updates reach, besides the active rows and columns, the rows from
// firstRow down (column updates) and the columns up to n or only up to the
// active block's last column en (row updates). With z set they are also
// accumulated into z on rows zFirst..zLast.
struct QrScope {
    int firstRow;
    bool toLastColumn;
    double* z;
    int zFirst;
    int zLast;
    int lastColumn(int n, int en) const { return toLastColumn ? n : en; }
};

// The bounds checked (QrBadBounds when they are invalid, nothing written),
// the roots isolated by balancing stored, then the eigenvalues of rows
// low..high from the bottom up: QrDone, or QrStepLimit when one eigenvalue
// or pair needs more than maxits double steps.
int findEigenvalues(const Cells& h, int n, int low, int high, TraitVector& evre, TraitVector& evim,
                    CountVector& cnt, double eps, int maxits, const QrScope& scope);

}  // namespace eigensolver
