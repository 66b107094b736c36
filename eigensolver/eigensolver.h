// All eigenvalues and eigenvectors of a general real matrix of order up to
// MaxTraits: balancing, reduction to Hessenberg form, shifted double-step QR
// with back-substitution, undoing the balancing and normalising the vectors.
// Each stage is a plain routine over the caller's arrays so that `eigen` can
// run them in place on one Workspace, in a fixed order, allocating nothing.
#pragma once

#include <array>

#include "matrix/trait_matrix.h"

namespace eigensolver {

// Thirty integers, indices from 1: the row interchanges of elmhes, then the
// double-step counts of hqr2 (0 isolated, its found, -its second of a pair,
// -1 not found, maxits + 1 iteration limit exceeded).
struct CountVector {
    std::array<int, MaxTraits> cell{};
    int& operator()(int i) { return cell[i - 1]; }
    int operator()(int i) const { return cell[i - 1]; }
};

// The double steps allowed per eigenvalue or pair unless a Workspace says otherwise.
constexpr int DefaultMaxIterations = 100;

// The stages in the order eigen runs them; a failing stage s with code c
// makes eigen return 100 x s + c.
enum Stage : int {
    Balancing = 1,
    HessenbergReduction = 2,
    TransformationMatrix = 3,
    QrIteration = 4,
    BackTransformation = 5,
    Normalisation = 6,
};

constexpr int stageFailure(Stage stage, int code) { return 100 * stage + code; }

// Codes of the QR stage (hqr2, and hqrvalues in eigenvalues.h).
enum QrCode : int {
    QrDone = 0,
    QrBadBounds = 1,  // n < 1, low < 1 or high > n; nothing written
    QrZeroNorm = 2,   // the final matrix is 0: eigenvalues stored, no eigenvectors
    QrStepLimit = 3,  // an eigenvalue or pair needs more than maxits double steps
};

// What eigen and eigenvalues return. Only the QR stage can fail.
enum Status : int {
    Solved = 0,
    BadBounds = stageFailure(QrIteration, QrBadBounds),              // 401
    ZeroNorm = stageFailure(QrIteration, QrZeroNorm),                // 402
    StepLimitExceeded = stageFailure(QrIteration, QrStepLimit),      // 403
};

// The arrays one solution works in, and its iteration limit. mat is the
// matrix to solve (destroyed); the others are results or work storage.
struct Workspace {
    TraitMatrix mat;
    TraitVector scale;  // balancing record
    TraitMatrix vec;    // eigenvectors (eigen) or a copy of the input (eigenvalues)
    TraitVector evre;
    TraitVector evim;
    CountVector cnt;
    int low = 0;
    int high = 0;
    int maxIterations = DefaultMaxIterations;
};

// The whole computation on w.mat, leading dimension ld; Solved or the
// status of the failing stage.
int eigen(int radix, int ld, int n, Workspace& w);

// Relative precision of double arithmetic, found afresh at every call (2^-52).
double relprec();

// Stage 1: permutes off isolated eigenvalues and scales the core by powers of
// radix. Always ends: an index whose norms are 0 or not finite, or whose
// factor would leave the range of normal doubles, is not scaled further.
int balan(int ld, int n, TraitMatrix& mat, TraitVector& scale, int& low, int& high, int radix);
// Stage 5: turns eigenvectors of the balanced matrix into those of the original.
int balbak(int ld, int n, int low, int high, const TraitVector& scale, TraitMatrix& vec);
void swap(double& a, double& b);

// Stage 2: upper Hessenberg form; multipliers below the subdiagonal, interchanges in cnt.
int elmhes(int ld, int n, int low, int high, TraitMatrix& mat, CountVector& cnt);
// Stage 3: the accumulated transformation of elmhes, written to all of vec.
int elmtra(int ld, int n, int low, int high, const TraitMatrix& mat, const CountVector& cnt,
           TraitMatrix& vec);

// Stage 4: eigenvalues by QR iteration, eigenvectors of the balanced matrix
// in vec; at most maxits double steps per eigenvalue or pair. A QrCode.
int hqr2(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
         TraitMatrix& vec, CountVector& cnt, double eps, int maxits);
// (cr + i ci) = (ar + i ai) / (br + i bi); 0 for a zero divisor. The results may
// be stored over the dividend: both are formed before either is written.
void comdiv(double ar, double ai, double br, double bi, double& cr, double& ci);

// Stage 6: scales every eigenvector so that its largest component becomes 1.
int normal(int ld, int n, TraitMatrix& vec, const TraitVector& evim);
// Modulus of ar + i ai without squaring large values.
double comabs(double ar, double ai);

}  // namespace eigensolver
