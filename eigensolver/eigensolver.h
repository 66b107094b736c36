// All eigenvalues and eigenvectors of a general real matrix of order up to
// MaxTraits: balancing, reduction to Hessenberg form, shifted double-step QR
// with back-substitution, undoing the balancing and normalising the vectors.
// Each stage is a plain routine over the caller's arrays so that `eigen` can
// run them in place, in a fixed order, without allocating anything.
#pragma once

#include <array>

#include "matrix/trait_matrix.h"

// Thirty integers, indices from 1: the row interchanges of elmhes, then the
// double-step counts of hqr2 (0 isolated, its found, -its second of a pair,
// -1 not found, 101 iteration limit exceeded).
struct CountVector {
    std::array<int, MaxTraits> cell{};
    int& operator()(int i) { return cell[i - 1]; }
    int operator()(int i) const { return cell[i - 1]; }
};

// The whole computation; status 0, or 100 x stage + that stage's status
// (only hqr2, stage 4, can fail: 401 bad order, 402 zero norm, 403 limit).
int eigen(int radix, int ld, int n, TraitMatrix& mat, TraitVector& scale, TraitMatrix& vec,
          TraitVector& evre, TraitVector& evim, CountVector& cnt, int& low, int& high);

// Relative precision of double arithmetic, found afresh at every call (2^-52).
double relprec();

// Stage 1: permutes off isolated eigenvalues and scales the core by powers of radix.
int balan(int ld, int n, TraitMatrix& mat, TraitVector& scale, int& low, int& high, int radix);
// Stage 5: turns eigenvectors of the balanced matrix into those of the original.
int balbak(int ld, int n, int low, int high, const TraitVector& scale, TraitMatrix& vec);
void swap(double& a, double& b);

// Stage 2: upper Hessenberg form; multipliers below the subdiagonal, interchanges in cnt.
int elmhes(int ld, int n, int low, int high, TraitMatrix& mat, CountVector& cnt);
// Stage 3: the accumulated transformation of elmhes, written to all of vec.
int elmtra(int ld, int n, int low, int high, const TraitMatrix& mat, const CountVector& cnt,
           TraitMatrix& vec);

// Stage 4: eigenvalues by QR iteration, eigenvectors of the balanced matrix in vec.
// Status 0, 1 bad order or bounds, 2 zero norm, 3 more than 100 double steps.
int hqr2(int ld, int n, int low, int high, TraitMatrix& mat, TraitVector& evre, TraitVector& evim,
         TraitMatrix& vec, CountVector& cnt, double eps);
// (cr + i ci) = (ar + i ai) / (br + i bi); 0 for a zero divisor. The results may
// be stored over the dividend: both are formed before either is written.
void comdiv(double ar, double ai, double br, double bi, double& cr, double& ci);

// Stage 6: scales every eigenvector so that its largest component becomes 1.
int normal(int ld, int n, TraitMatrix& vec, const TraitVector& evim);
// Modulus of ar + i ai without squaring large values.
double comabs(double ar, double ai);
