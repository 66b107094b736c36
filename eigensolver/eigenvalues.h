// Eigenvalues only, for callers that read nothing else (covtune's search):
// the same balancing, Hessenberg reduction and QR iteration as eigen, with
// the same eigenvalues, counts and statuses bit for bit, but without the
// transformation matrix, the back-substitution and the eigenvector stages.
#pragma once

#include "eigensolver/eigensolver.h"

// The QR stage returns this instead of 0 when every diagonal and subdiagonal
// element of its final matrix is 0: only then can the norm of hqr2's final
// matrix be 0, and that norm also reads elements this stage leaves out.
constexpr int HqrValuesNormUndecided = 2;

// Stage 4 without eigenvectors. Everything the iteration reads is updated as
// hqr2 updates it, so evre, evim and cnt come out as from hqr2, and statuses
// 1 and 3 arise exactly when hqr2 gives them. Status 0 means hqr2's norm is
// not 0; HqrValuesNormUndecided that it may be.
int hqrvalues(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
              CountVector& cnt, double eps);
int hqrvalueslimit(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre,
                   TraitVector& evim, CountVector& cnt, double eps, int maxits);

// eigen with the same arguments and results except the eigenvectors: the
// status, evre, evim, cnt, scale, low and high are those eigen gives. vec
// is work storage: it keeps a copy of the input, from which the whole of
// eigen is run in the rare case that the QR stage cannot decide status 402.
// mat and vec hold nothing of use afterwards.
int eigenvalues(int radix, int ld, int n, TraitMatrix& mat, TraitVector& scale, TraitMatrix& vec,
                TraitVector& evre, TraitVector& evim, CountVector& cnt, int& low, int& high);
