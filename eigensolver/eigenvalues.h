// Eigenvalues only, for callers that read nothing else (covtune's search):
// the same balancing, Hessenberg reduction and QR iteration as eigen, with
// the same eigenvalues, counts and statuses bit for bit, but without the
// transformation matrix, the back-substitution and the eigenvector stages.
#pragma once

#include "eigensolver/eigensolver.h"

namespace eigensolver {

// The QR stage returns this instead of QrDone when every diagonal and
// subdiagonal element of its final matrix is 0: only then can the norm of
// hqr2's final matrix be 0, and that norm also reads elements this stage
// leaves out.
constexpr int QrNormUndecided = 2;

// Stage 4 without eigenvectors. Everything the iteration reads is updated as
// hqr2 updates it, so evre, evim and cnt come out as from hqr2, and
// QrBadBounds and QrStepLimit arise exactly when hqr2 gives them. QrDone
// means hqr2's norm is not 0; QrNormUndecided that it may be.
int hqrvalues(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
              CountVector& cnt, double eps, int maxits);

// eigen with the same arguments and results except the eigenvectors: the
// status, evre, evim, cnt, scale, low and high are those eigen gives. w.vec
// is work storage: it keeps a copy of the input, from which the whole of
// eigen is run in the rare case that the QR stage cannot decide ZeroNorm.
// w.mat and w.vec hold nothing of use afterwards.
int eigenvalues(int radix, int ld, int n, Workspace& w);

}  // namespace eigensolver
