// eigen, and the eigenvalue path, next to dgeev on the same matrices in the
// same 30 x 30 storage (dgeev is handed leading dimension 30). Both sides
// copy the input into a work matrix at every call, since both destroy it.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/cases.h"
#include "bench/lapack.h"
#include "bench/pairs.h"
#include "eigensolver/eigensolver.h"
#include "eigensolver/eigenvalues.h"

namespace {

constexpr int Ld = MaxTraits;

void copyBlock(const TraitMatrix& from, TraitMatrix& to, int n)
{
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) to(i, j) = from(i, j);
}

// eigen and eigenvalues take the same arguments.
using Solver = int (*)(int radix, int ld, int n, eigensolver::Workspace& w);

struct Ours {
    Solver solve;
    const TraitMatrix& a;
    int n;
    eigensolver::Workspace w;
    Ours(Solver solve, const TraitMatrix& a, int n) : solve(solve), a(a), n(n) {}
    int operator()()
    {
        copyBlock(a, w.mat, n);
        const int status = solve(2, Ld, n, w);
        benchmark::DoNotOptimize(w.evre);
        benchmark::DoNotOptimize(w.vec);
        return status;
    }
};

// dgeev with right eigenvectors (jobvr "V") or with eigenvalues only ("N"),
// its work space asked for once.
struct Dgeev {
    const char* jobvr;
    const TraitMatrix& a;
    int n;
    TraitMatrix work;
    TraitMatrix vr;
    TraitVector wr;
    TraitVector wi;
    std::vector<double> space;
    int lwork = -1;
    int call()
    {
        const int one = 1;
        const int ld = Ld;
        double vl = 0;
        int info = 0;
        dgeev_("N", jobvr, &n, work.data(), &ld, wr.data(), wi.data(), &vl, &one, vr.data(), &ld, space.data(),
               &lwork, &info, 1, 1);
        return info;
    }
    Dgeev(const char* jobvr, const TraitMatrix& a, int n) : jobvr(jobvr), a(a), n(n), space(1)
    {
        call();
        lwork = static_cast<int>(space[0]);
        space.assign(static_cast<std::size_t>(lwork), 0.0);
    }
    int operator()()
    {
        copyBlock(a, work, n);
        const int info = call();
        benchmark::DoNotOptimize(wr);
        benchmark::DoNotOptimize(vr);
        return info;
    }
};

// About 100 us of work per batch at every order.
int batchFor(int n) { return n <= 5 ? 64 : n <= 10 ? 16 : n <= 20 ? 4 : 2; }

void eigenPair(benchmark::State& state, Solver solve, const char* jobvr, MatrixKind kind, int n)
{
    const TraitMatrix a = benchMatrix(kind, n);
    Ours ours(solve, a, n);
    Dgeev lapack(jobvr, a, n);
    if (ours() != 0 || lapack() != 0) {
        state.SkipWithError("a solver failed on the benchmark matrix");
        return;
    }
    runPaired(state, batchFor(n), ours, lapack);
}

const char* kindName(MatrixKind kind) { return kind == MatrixKind::Covariance ? "vc" : "general"; }

}  // namespace

void registerEigenBenchmarks()
{
    struct Pair {
        const char* name;
        Solver solve;
        const char* jobvr;
    };
    const Pair pairs[] = {
        {"eigen_vs_dgeev_vectors", eigensolver::eigen, "V"},
        {"eigen_vs_dgeev_values", eigensolver::eigen, "N"},
        {"eigenvalues_vs_dgeev_values", eigensolver::eigenvalues, "N"},
    };
    for (MatrixKind kind : {MatrixKind::Covariance, MatrixKind::General})
        for (const Pair& p : pairs)
            for (int n : BenchOrders) {
                const std::string name = std::string(p.name) + "/" + kindName(kind) + "/" + std::to_string(n);
                benchmark::RegisterBenchmark(name.c_str(), eigenPair, p.solve, p.jobvr, kind, n)
                    ->Unit(benchmark::kMicrosecond);
            }
}
