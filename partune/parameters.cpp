// Derivation of heritabilities and correlations, and its reverse for the
// prior matrix. No guard but the zero-variance rule: a zero or negative
// phenotypic variance yields the infinities and not-a-numbers of IEEE
// arithmetic, which the report writes as they are.
#include "partune/parameters.h"

#include <cmath>

void formvcp(const TraitMatrix& vcg, const TraitMatrix& vce, int n, TraitMatrix& vcp)
{
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            vcp(i, j) = vcg(i, j) + vce(i, j);
}

void formvca(const TraitMatrix& vcg, double cr, int n, TraitMatrix& vca)
{
    const double rcr = 1.0 / cr;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            vca(i, j) = vcg(i, j) * rcr;
}

bool parest(const TraitMatrix& gen, const TraitMatrix& phen, int n, TraitMatrix& par)
{
    for (int i = 1; i <= n; ++i)
        par(i, i) = gen(i, i) / phen(i, i);

    bool zero = false;
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            par(i, j) = phen(i, j) / std::sqrt(phen(i, i) * phen(j, j));
            // Only the genetic variances are looked at; a not-a-number
            // variance fails the comparison and keeps its correlations.
            if (gen(i, i) < VarFloor || gen(j, j) < VarFloor) {
                par(i, j) = 0.0;
                par(j, i) = 0.0;
                zero = true;
                continue;
            }
            par(j, i) = gen(i, j) / std::sqrt(gen(i, i) * gen(j, j));
        }
    }
    return zero;
}

void priorvc(const TraitMatrix& prior, const TraitMatrix& vcp, int n, TraitMatrix& vcq)
{
    for (int i = 1; i <= n; ++i)
        vcq(i, i) = prior(i, i) * vcp(i, i);
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            const double q = prior(i, j) * std::sqrt(vcq(j, j) * vcq(i, i));
            vcq(i, j) = q;
            vcq(j, i) = q;
        }
    }
}
