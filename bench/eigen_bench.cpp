// eigen next to dgeev on the same matrices, in the same 30 x 30 storage
// (dgeev is handed leading dimension 30). Both sides copy the input into a
// work matrix in every iteration, since both destroy it.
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

struct EigenArrays {
    TraitMatrix mat;
    TraitVector scale;
    TraitMatrix vec;
    TraitVector evre;
    TraitVector evim;
    CountVector cnt;
    int low = 0;
    int high = 0;
};

using Solver = int (*)(int radix, int ld, int n, TraitMatrix& mat, TraitVector& scale, TraitMatrix& vec,
                      TraitVector& evre, TraitVector& evim, CountVector& cnt, int& low, int& high);

// eigen, or the eigenvalue path, which takes the same arguments.
void ours(benchmark::State& state, Solver solve, MatrixKind kind, int n)
{
    const TraitMatrix a = benchMatrix(kind, n);
    EigenArrays w;
    copyBlock(a, w.mat, n);
    if (solve(2, Ld, n, w.mat, w.scale, w.vec, w.evre, w.evim, w.cnt, w.low, w.high) != 0) {
        state.SkipWithError("the solver failed on the benchmark matrix");
        return;
    }
    for (auto _ : state) {
        copyBlock(a, w.mat, n);
        int status = solve(2, Ld, n, w.mat, w.scale, w.vec, w.evre, w.evim, w.cnt, w.low, w.high);
        benchmark::DoNotOptimize(status);
        benchmark::DoNotOptimize(w.evre);
        benchmark::DoNotOptimize(w.vec);
    }
}

// dgeev with right eigenvectors (jobvr "V") or with eigenvalues only ("N").
void dgeevLoop(benchmark::State& state, MatrixKind kind, int n, const char* jobvr)
{
    const TraitMatrix a = benchMatrix(kind, n);
    TraitMatrix work;
    TraitMatrix vr;
    TraitVector wr;
    TraitVector wi;
    double vl = 0;
    const int one = 1;
    const int ld = Ld;
    int lwork = -1;
    int info = 0;
    double query = 0;
    dgeev_("N", jobvr, &n, work.data(), &ld, wr.data(), wi.data(), &vl, &one, vr.data(), &ld, &query, &lwork,
           &info, 1, 1);
    lwork = static_cast<int>(query);
    std::vector<double> space(static_cast<std::size_t>(lwork));
    for (auto _ : state) {
        copyBlock(a, work, n);
        dgeev_("N", jobvr, &n, work.data(), &ld, wr.data(), wi.data(), &vl, &one, vr.data(), &ld, space.data(),
               &lwork, &info, 1, 1);
        benchmark::DoNotOptimize(info);
        benchmark::DoNotOptimize(wr);
        benchmark::DoNotOptimize(vr);
    }
    if (info != 0) state.SkipWithError("dgeev failed on the benchmark matrix");
}

const char* kindName(MatrixKind kind) { return kind == MatrixKind::Covariance ? "vc" : "general"; }

std::string name(MatrixKind kind, int n, const char* what)
{
    return std::string("eigen/") + kindName(kind) + "/" + std::to_string(n) + "/" + what;
}

}  // namespace

void registerEigenBenchmarks(std::vector<BenchPair>& pairs)
{
    for (MatrixKind kind : {MatrixKind::Covariance, MatrixKind::General}) {
        for (int n : BenchOrders) {
            const std::string full = name(kind, n, "eigen");
            const std::string fast = name(kind, n, "eigenvalues");
            const std::string vectors = name(kind, n, "dgeev_vectors");
            const std::string values = name(kind, n, "dgeev_values");
            benchmark::RegisterBenchmark(full.c_str(), ours, eigen, kind, n)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(fast.c_str(), ours, eigenvalues, kind, n)->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(vectors.c_str(), dgeevLoop, kind, n, "V")->Unit(benchmark::kMicrosecond);
            benchmark::RegisterBenchmark(values.c_str(), dgeevLoop, kind, n, "N")->Unit(benchmark::kMicrosecond);
            const std::string at = std::string(kindName(kind)) + " n=" + std::to_string(n);
            pairs.push_back({"eigen / dgeev with vectors, " + at, full, vectors});
            pairs.push_back({"eigen / dgeev values only, " + at, full, values});
            pairs.push_back({"eigenvalues / dgeev values only, " + at, fast, values});
        }
    }
}
