// Genetic parameters of a pair of VC-matrices and the matrices they come
// from: the phenotypic and the full additive genetic VC-matrix of the input,
// heritabilities and correlations, and the prior genetic VC-matrix.
#pragma once

#include "matrix/trait_matrix.h"

// The smallest genetic variance (full additive scale) that counts as non-zero.
constexpr double VarFloor = 1.0e-6;

// vcp := vcg + vce, the whole n x n block.
void formvcp(const TraitMatrix& vcg, const TraitMatrix& vce, int n, TraitMatrix& vcp);
// vca := vcg x (1 / cr), the whole n x n block.
void formvca(const TraitMatrix& vcg, double cr, int n, TraitMatrix& vca);

// The parameter matrix of a full additive genetic matrix gen and a
// phenotypic matrix phen: heritabilities on the diagonal, genetic
// correlations below it, phenotypic correlations above it. Returns true when
// a pair had a genetic variance below VarFloor and so both of its
// correlations were set to 0.
bool parest(const TraitMatrix& gen, const TraitMatrix& phen, int n, TraitMatrix& par);

// vcq: the full additive genetic VC-matrix that has, with vcp, the prior
// heritabilities (diagonal of prior) and genetic correlations (off it).
void priorvc(const TraitMatrix& prior, const TraitMatrix& vcp, int n, TraitMatrix& vcq);
