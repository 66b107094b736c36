// Seeded inputs of the benchmarks. The generator is spelt out (mt19937_64
// and a 53-bit mapping to [-1, 1)) so that the same matrices come out with
// every standard library.
#include "bench/cases.h"

#include <cmath>
#include <cstdint>
#include <random>

namespace {

class Uniform {
public:
    explicit Uniform(std::uint64_t seed) : rng(seed) {}
    double operator()() { return static_cast<double>(rng() >> 11) * 0x1p-52 - 1.0; }

private:
    std::mt19937_64 rng;
};

// L L' / n for L with elements uniform in [-1, 1), plus `diagonal` on the
// diagonal: positive definite when diagonal >= 0.
TraitMatrix gramian(Uniform& u, int n, double diagonal)
{
    TraitMatrix l;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) l(i, j) = u();
    TraitMatrix g;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            double sum = 0.0;
            for (int k = 1; k <= n; ++k) sum += l(i, k) * l(j, k);
            g(i, j) = sum / n + (i == j ? diagonal : 0.0);
        }
    return g;
}

// A symmetric estimate of the Gramian: noise of size `noise` on every pair.
TraitMatrix estimated(Uniform& u, int n, double noise)
{
    TraitMatrix g = gramian(u, n, 0.0);
    for (int i = 1; i <= n; ++i)
        for (int j = i; j <= n; ++j) {
            g(i, j) += noise * u();
            g(j, i) = g(i, j);
        }
    return g;
}

}  // namespace

TraitMatrix benchMatrix(MatrixKind kind, int n)
{
    Uniform u(kind == MatrixKind::Covariance ? 1000 + n : 2000 + n);
    if (kind == MatrixKind::Covariance) return estimated(u, n, 0.2);
    TraitMatrix a;
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) a(i, j) = u();
    return a;
}

BendCase covtuneCase()
{
    Uniform u(30);
    BendCase c;
    c.n = 30;
    c.orig = estimated(u, c.n, 0.2);
    c.ref = gramian(u, c.n, 0.5);
    c.required = 1.0e6;
    return c;
}

ParCase partuneCase()
{
    Uniform u(31);
    ParCase c;
    c.n = 30;
    c.cr = 0.25;
    c.procedure = OptimizedProcedure;
    c.weighting = 2;
    // The estimate vcg is the true genetic matrix with noise; the prior
    // parameters are those of the true matrix, so that bending pays up to a
    // point and the search has an optimum inside the grid.
    const TraitMatrix truth = gramian(u, c.n, 0.0);
    c.vce = gramian(u, c.n, 2.0);
    c.vcg = truth;
    for (int i = 1; i <= c.n; ++i) {
        c.weights(i) = 1.5 + u();
        c.prior(i, i) = truth(i, i) / c.cr / (truth(i, i) + c.vce(i, i));
        for (int j = i; j <= c.n; ++j) {
            c.vcg(i, j) += 0.1 * u();
            c.vcg(j, i) = c.vcg(i, j);
            if (j > i) {
                c.prior(i, j) = truth(i, j) / std::sqrt(truth(i, i) * truth(j, j));
                c.prior(j, i) = c.prior(i, j);
            }
        }
    }
    return c;
}
