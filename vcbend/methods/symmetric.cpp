// One place for the symmetric kernels: Eigen's templates are costly to
// compile and slower than OpenBLAS's LAPACK at the orders vcbend meets, so
// every method calls these functions, and only this file instantiates them.
#include "vcbend/methods/symmetric.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#if defined(__linux__)
#include <sched.h>
#endif
#if VCBEND_OPENBLAS
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#endif

namespace vcbend {

namespace {

#if VCBEND_OPENBLAS
// OpenBLAS is opened at the first kernel, not linked: a linked one starts
// before main() and allocates a buffer for every core's thread, which under
// a limit on the address space never returns, so that even a run that
// only reads its input (and fails on it) would hang.
struct OpenBlas {
    void (*dsyevd)(const char*, const char*, const int*, double*, const int*, double*, double*, const int*, int*,
                   const int*, int*, std::size_t, std::size_t);
    void (*dsterf)(const int*, double*, double*, int*);
    void (*dpotrf)(const char*, const int*, double*, const int*, int*, std::size_t);
    void (*dgemm)(const char*, const char*, const int*, const int*, const int*, const double*, const double*,
                  const int*, const double*, const int*, const double*, double*, const int*, std::size_t,
                  std::size_t);
    void (*dsytrd)(const char*, const int*, double*, const int*, double*, double*, double*, double*, const int*,
                   int*, std::size_t);
    void (*dstemr)(const char*, const char*, const int*, double*, double*, const double*, const double*,
                   const int*, const int*, int*, double*, double*, const int*, const int*, int*, int*, double*,
                   const int*, int*, const int*, int*, std::size_t, std::size_t);
    void (*dormtr)(const char*, const char*, const char*, const int*, const int*, const double*, const int*,
                   const double*, double*, const int*, double*, const int*, int*, std::size_t, std::size_t,
                   std::size_t);
    void (*dsymm)(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                  const double*, const int*, const double*, double*, const int*, std::size_t, std::size_t);
    void (*dsyrk)(const char*, const char*, const int*, const int*, const double*, const double*, const int*,
                  const double*, double*, const int*, std::size_t, std::size_t);
    void (*setNumThreads)(int);
};

template <typename F>
bool found(void* library, const char* name, F& f)
{
    f = reinterpret_cast<F>(dlsym(library, name));
    return f != nullptr;
}

// Its LAPACK calls its BLAS through the dynamic linker, which looks in the
// process's global scope first: in R (whose own libblas.so.3 is global), or
// in any host that loaded a BLAS globally, dgemm_ and the rest would come from
// that BLAS, with other bits and often a tenth of the speed. RTLD_DEEPBIND
// puts the library's own symbols ahead of the global scope. The address
// sanitizer refuses it (its interceptors must come first), and a sanitized
// build is the program alone, with no other BLAS in the process.
constexpr int ownSymbolsFirst()
{
#if !defined(RTLD_DEEPBIND) || defined(__SANITIZE_ADDRESS__)
    return 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return 0;
#else
    return RTLD_DEEPBIND;
#endif
#else
    return RTLD_DEEPBIND;
#endif
}

// OpenBLAS maps one buffer of this size for every thread it is set to, and
// one more for the caller at its first kernel (BUFFER_SIZE of its x86-64 and
// arm64 builds; the other targets' are smaller), keeping each once mapped.
// When a limit refuses the mapping it tries again without end, so vcbend
// makes sure of the room before it asks for them.
constexpr std::size_t BufferBytes = std::size_t(128) << 20;
constexpr std::size_t MiB = std::size_t(1) << 20;

// Whether mappings of these sizes can be made now, as OpenBLAS maps its
// buffers (private, anonymous, writable, each its own): made and unmade at
// once, never touched. A limit on the address space or the data segment,
// or the system's own refusal to commit, refuses them as it would refuse
// OpenBLAS's.
bool roomFor(const std::vector<std::size_t>& sizes)
{
    std::vector<std::pair<void*, std::size_t>> made;
    made.reserve(sizes.size());
    bool fits = true;
    for (std::size_t bytes : sizes) {
        if (bytes == 0)
            continue;
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            fits = false;
            break;
        }
        made.emplace_back(p, bytes);
    }
    for (const auto& [p, bytes] : made)
        munmap(p, bytes);
    return fits;
}

// What a run needs besides the buffers: a few matrices of its order (the
// methods hold up to four), and an allowance for what a start takes.
void addRun(std::vector<std::size_t>& sizes, Eigen::Index order, std::size_t allowance)
{
    const std::size_t matrix = sizeof(double) * static_cast<std::size_t>(order) * static_cast<std::size_t>(order);
    constexpr int Copies = 4;
    for (int k = 0; k < Copies; ++k)
        sizes.push_back(matrix);
    sizes.push_back(allowance);
}

// The stack of one more thread of the OpenMP runtime: OMP_STACKSIZE where
// set (kilobytes, or a number with B, K, M or G), else the soft stack limit
// that threads take by default (8 MiB where there is none).
std::size_t threadStackBytes()
{
    if (const char* given = getenv("OMP_STACKSIZE")) {
        char* end = nullptr;
        const double size = std::strtod(given, &end);
        std::size_t unit = 1024;
        if (end != nullptr && (*end == 'b' || *end == 'B'))
            unit = 1;
        else if (end != nullptr && (*end == 'm' || *end == 'M'))
            unit = MiB;
        else if (end != nullptr && (*end == 'g' || *end == 'G'))
            unit = MiB << 10;
        if (size > 0 && size < 1e15)
            return static_cast<std::size_t>(size * static_cast<double>(unit)) + MiB;
    }
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY && stack.rlim_cur > 0)
        return static_cast<std::size_t>(stack.rlim_cur) + MiB;
    return 9 * MiB;
}

std::string mebibytes(rlim_t bytes) { return std::to_string((bytes + MiB / 2) / MiB) + " MiB"; }

// The limit that refused the room, as a message names it: the smaller of
// the address-space and the data limits where they are set, else the
// system's own refusal.
std::string refusingLimit()
{
    rlimit as{};
    rlimit data{};
    const bool asSet = getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY;
    const bool dataSet = getrlimit(RLIMIT_DATA, &data) == 0 && data.rlim_cur != RLIM_INFINITY;
    if (asSet && (!dataSet || as.rlim_cur <= data.rlim_cur))
        return "the address-space limit of " + mebibytes(as.rlim_cur) + " (ulimit -v " +
               std::to_string(as.rlim_cur / 1024) + ")";
    if (dataSet)
        return "the data-segment limit of " + mebibytes(data.rlim_cur) + " (ulimit -d " +
               std::to_string(data.rlim_cur / 1024) + ")";
    return "the memory the system grants";
}

// An environment variable set while the scope lasts, then put back as the
// host had it (or removed again).
class HeldVariable {
public:
    HeldVariable(const char* name, const char* value) : name(name)
    {
        if (const char* was = getenv(name))
            before = was;
        setenv(name, value, 1);
    }
    HeldVariable(const HeldVariable&) = delete;
    HeldVariable& operator=(const HeldVariable&) = delete;
    ~HeldVariable()
    {
        if (before)
            setenv(name, before->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    const char* name;
    std::optional<std::string> before;
};

// One small product on the threads set: OpenBLAS maps the caller's buffer
// at its first kernel and the OpenMP runtime starts its threads at the first
// parallel one; both happen here, while the room is known to be there, not
// later in the run, where a refused mapping would never return.
void warmUp(const OpenBlas& o)
{
    const int n = 128;
    std::vector<double> a(static_cast<std::size_t>(n) * n, 1.0);
    std::vector<double> c(static_cast<std::size_t>(n) * n, 0.0);
    const char no = 'N';
    const double one = 1.0;
    const double zero = 0.0;
    o.dgemm(&no, &no, &n, &n, &n, &one, a.data(), &n, a.data(), &n, &zero, c.data(), &n, 1, 1);
}

struct OpenedBlas {
    std::optional<OpenBlas> blas;
    // Where the room for its buffers was not there: the limit that refused
    // it; empty otherwise.
    std::string refusedBy;
};

OpenedBlas openOpenBlas(Eigen::Index order)
{
    OpenedBlas opened;
    // The library itself and what it loads (the OpenMP and Fortran
    // runtimes) besides its file.
    struct stat file{};
    const std::size_t code =
        (stat(VCBEND_OPENBLAS_LIBRARY, &file) == 0 ? static_cast<std::size_t>(file.st_size) : 64 * MiB) + 32 * MiB;
    // One thread's buffer, mapped as it is opened, and the caller's.
    std::vector<std::size_t> sizes = {BufferBytes, BufferBytes};
    addRun(sizes, order, code);
    if (!roomFor(sizes)) {
        opened.refusedBy = refusingLimit();
        return opened;
    }
    // It maps its buffers, as it is opened, for the threads the OpenMP
    // runtime's variables name (its own, in a build without OpenMP), and
    // else for every core: one is asked for, the host's environment held
    // only while it opens, so that a process the host starts later sees what
    // it would have seen. An OpenMP runtime already in the process has read
    // its variables before: its count for this thread is set to the one
    // OpenBLAS then sets itself.
    if (void* runtime = dlopen("libgomp.so.1", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD)) {
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(runtime, "omp_set_num_threads")))
            set(1);
        dlclose(runtime);
    }
    void* library = nullptr;
    {
        const HeldVariable openblas("OPENBLAS_NUM_THREADS", "1");
        const HeldVariable openmp("OMP_NUM_THREADS", "1");
        library = dlopen(VCBEND_OPENBLAS_LIBRARY, RTLD_NOW | RTLD_LOCAL | ownSymbolsFirst());
    }
    if (library == nullptr)
        return opened;
    OpenBlas o;
    if (!found(library, "dsyevd_", o.dsyevd) ||
        !found(library, "dsterf_", o.dsterf) ||
        !found(library, "dpotrf_", o.dpotrf) || !found(library, "dgemm_", o.dgemm) ||
        !found(library, "dsytrd_", o.dsytrd) || !found(library, "dstemr_", o.dstemr) ||
        !found(library, "dormtr_", o.dormtr) || !found(library, "dsymm_", o.dsymm) ||
        !found(library, "dsyrk_", o.dsyrk) ||
        !found(library, "openblas_set_num_threads", o.setNumThreads))
        return opened;
    // One thread unless a run asks for more, so that runs side by side do
    // not fight over the cores.
    o.setNumThreads(1);
    warmUp(o);
    opened.blas = o;
    return opened;
}

// The library, opened once, at the first call (the first run's order sizes
// the room it must leave); nothing where it cannot be, and Eigen's kernels
// then serve.
const OpenedBlas& openedBlas(Eigen::Index order = 0)
{
    static const OpenedBlas library = openOpenBlas(order);
    return library;
}

const OpenBlas* openBlas()
{
    const OpenedBlas& opened = openedBlas();
    return opened.blas ? &*opened.blas : nullptr;
}

// dsyevd on `work`, which it overwrites (with the eigenvectors for 'V'):
// the eigenvalues alone, by dsterf after the reduction.
bool lapackEigen(Eigen::MatrixXd& work, Eigen::VectorXd& values, bool withVectors)
{
    const int n = static_cast<int>(work.rows());
    const char jobz = withVectors ? 'V' : 'N';
    const char uplo = 'L';
    values.resize(n);
    int info = 0;
    double workSize = 0;
    int iworkSize = 0;
    const int query = -1;
    const OpenBlas& blas = *openBlas();
    blas.dsyevd(&jobz, &uplo, &n, work.data(), &n, values.data(), &workSize, &query, &iworkSize, &query, &info, 1, 1);
    if (info != 0)
        return false;
    const int lwork = std::max(1, static_cast<int>(workSize));
    const int liwork = std::max(1, iworkSize);
    std::vector<double> scratch(static_cast<std::size_t>(lwork));
    std::vector<int> iscratch(static_cast<std::size_t>(liwork));
    blas.dsyevd(&jobz, &uplo, &n, work.data(), &n, values.data(), scratch.data(), &lwork, iscratch.data(), &liwork,
            &info, 1, 1);
    return info == 0;
}

// Every eigenpair by dsyevd (divide and conquer), the vectors in `a`: its
// speed holds on every spectrum. dsyevr (the relatively robust
// representations) needs a workspace of 26 n doubles where dsyevd's is
// 2 n^2, but on clustered spectra, singular genomic relationship matrices
// and covariance matrices whose variances differ widely it falls back to
// bisection and inverse iteration: 3.4 to 6.6 times dsyevd's time there.
bool lapackEigenInPlace(Eigen::MatrixXd& a, Eigen::VectorXd& values) { return lapackEigen(a, values, true); }

bool lapackDecompose(const Eigen::MatrixXd& a, SymmetricEigen& out, bool withVectors)
{
    Eigen::MatrixXd work = a;
    if (!(withVectors ? lapackEigenInPlace(work, out.values) : lapackEigen(work, out.values, false)))
        return false;
    if (withVectors)
        out.vectors = std::move(work);
    else
        out.vectors.resize(0, 0);
    return true;
}
#endif

bool eigenDecompose(const Eigen::MatrixXd& a, SymmetricEigen& out, bool withVectors)
{
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(a, withVectors ? Eigen::ComputeEigenvectors
                                                                         : Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success)
        return false;
    out.values = solver.eigenvalues();
    if (withVectors)
        out.vectors = solver.eigenvectors();
    else
        out.vectors.resize(0, 0);
    return true;
}

}  // namespace

bool haveLapack()
{
#if VCBEND_OPENBLAS
    return openBlas() != nullptr;
#else
    return false;
#endif
}

int machineCores()
{
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
#endif
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? static_cast<int>(cores) : 1;
}

KernelThreads useThreads(int threads, Eigen::Index order)
{
    KernelThreads k;
    k.asked = std::max(1, threads);
    k.cores = machineCores();
    const int wanted = std::min(k.asked, k.cores);
#if VCBEND_OPENBLAS
    const OpenedBlas& opened = openedBlas(order);
    k.refusedBy = opened.refusedBy;
    if (!opened.blas)
        return k;
    k.lapack = true;
    // Each thread beyond the first needs its buffer and its stack, and the
    // run its matrices besides: as many as there is room for.
    const std::size_t stack = threadStackBytes();
    int granted = wanted;
    for (; granted > 1; --granted) {
        std::vector<std::size_t> sizes;
        for (int t = 1; t < granted; ++t) {
            sizes.push_back(BufferBytes);
            sizes.push_back(stack);
        }
        addRun(sizes, order, 16 * MiB);
        if (roomFor(sizes))
            break;
    }
    if (granted < wanted)
        k.refusedBy = refusingLimit();
    opened.blas->setNumThreads(granted);
    if (granted > 1)
        warmUp(*opened.blas);
    k.granted = granted;
#else
    (void)order;
    (void)wanted;
#endif
    return k;
}

bool decomposeSymmetric(const Eigen::MatrixXd& a, SymmetricEigen& out, bool withVectors, Kernels kernels)
{
    // The lower triangle alone must be finite; LAPACK would not look at a
    // not-a-number in the other one either, but Eigen's solver reads it to
    // scale the matrix.
    const Eigen::Index n = a.rows();
    for (Eigen::Index j = 0; j < n; ++j)
        if (!a.col(j).tail(n - j).allFinite())
            return false;
    if (n == 0) {
        out.values.resize(0);
        out.vectors.resize(0, 0);
        return true;
    }
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr)
        return lapackDecompose(a, out, withVectors);
#endif
    (void)kernels;
    return eigenDecompose(a, out, withVectors);
}

bool decomposeSymmetricInPlace(Eigen::MatrixXd& a, Eigen::VectorXd& values, Kernels kernels)
{
    const Eigen::Index n = a.rows();
    for (Eigen::Index j = 0; j < n; ++j)
        if (!a.col(j).tail(n - j).allFinite())
            return false;
    if (n == 0) {
        values.resize(0);
        return true;
    }
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr)
        return lapackEigenInPlace(a, values);
#endif
    (void)kernels;
    SymmetricEigen out;
    if (!eigenDecompose(a, out, true))
        return false;
    values = std::move(out.values);
    a = std::move(out.vectors);
    return true;
}

bool tridiagonalEigenvalues(const Eigen::VectorXd& d, const Eigen::VectorXd& e, Eigen::VectorXd& values,
                            Kernels kernels)
{
    if (!d.allFinite() || !e.allFinite())
        return false;
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr) {
        const int n = static_cast<int>(d.size());
        values = d;
        Eigen::VectorXd sub = e;
        int info = 0;
        openBlas()->dsterf(&n, values.data(), sub.data(), &info);
        return info == 0;
    }
#endif
    (void)kernels;
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver;
    solver.computeFromTridiagonal(d, e, Eigen::EigenvaluesOnly);
    if (solver.info() != Eigen::Success)
        return false;
    values = solver.eigenvalues();
    return true;
}

bool choleskyInPlace(Eigen::MatrixXd& a, Kernels kernels)
{
    const Eigen::Index n = a.rows();
    if (n == 0)
        return true;
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr) {
        const int order = static_cast<int>(n);
        const char uplo = 'L';
        int info = 0;
        openBlas()->dpotrf(&uplo, &order, a.data(), &order, &info, 1);
        return info == 0 && a.diagonal().allFinite();
    }
#endif
    (void)kernels;
    // Factorised in place: a large matrix is not copied a second time.
    Eigen::LLT<Eigen::Ref<Eigen::MatrixXd>, Eigen::Lower> llt(a);
    // LLT stops at the first pivot that is not above 0; a not-a-number pivot
    // (from an overflow) passes its test, so the factor is checked as well.
    return llt.info() == Eigen::Success && a.diagonal().allFinite();
}

void multiply(const ConstBlock& a, bool transposeA, const ConstBlock& b, Eigen::MatrixXd& c, Kernels kernels)
{
    const Eigen::Index m = transposeA ? a.cols() : a.rows();
    const Eigen::Index k = transposeA ? a.rows() : a.cols();
    const Eigen::Index n = b.cols();
    c.resize(m, n);
    if (m == 0 || n == 0)
        return;
    if (k == 0) {
        c.setZero();
        return;
    }
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr) {
        const char ta = transposeA ? 'T' : 'N';
        const char tb = 'N';
        const int mm = static_cast<int>(m);
        const int nn = static_cast<int>(n);
        const int kk = static_cast<int>(k);
        const int lda = static_cast<int>(a.outerStride());
        const int ldb = static_cast<int>(b.outerStride());
        const int ldc = static_cast<int>(m);
        const double one = 1.0;
        const double zero = 0.0;
        openBlas()->dgemm(&ta, &tb, &mm, &nn, &kk, &one, a.data(), &lda, b.data(), &ldb, &zero, c.data(), &ldc, 1, 1);
        return;
    }
#endif
    (void)kernels;
    if (transposeA)
        c.noalias() = a.transpose() * b;
    else
        c.noalias() = a * b;
}

bool reduceToTridiagonal(Eigen::MatrixXd& a, TridiagonalReduction& out)
{
#if VCBEND_OPENBLAS
    const OpenBlas* blas = openBlas();
    const Eigen::Index n = a.rows();
    if (blas == nullptr || n < 2)
        return false;
    const int order = static_cast<int>(n);
    const char uplo = 'L';
    out.diagonal.resize(n);
    out.subDiagonal.resize(n - 1);
    out.tau.resize(n - 1);
    int info = 0;
    double workSize = 0;
    const int query = -1;
    blas->dsytrd(&uplo, &order, a.data(), &order, out.diagonal.data(), out.subDiagonal.data(), out.tau.data(),
                 &workSize, &query, &info, 1);
    if (info != 0)
        return false;
    const int lwork = std::max(1, static_cast<int>(workSize));
    std::vector<double> scratch(static_cast<std::size_t>(lwork));
    blas->dsytrd(&uplo, &order, a.data(), &order, out.diagonal.data(), out.subDiagonal.data(), out.tau.data(),
                 scratch.data(), &lwork, &info, 1);
    return info == 0;
#else
    (void)a;
    (void)out;
    return false;
#endif
}

bool tridiagonalLowestVectors(const Eigen::VectorXd& d, const Eigen::VectorXd& e, Eigen::Index m,
                              Eigen::MatrixXd& vectors)
{
#if VCBEND_OPENBLAS
    const OpenBlas* blas = openBlas();
    const Eigen::Index n = d.size();
    if (blas == nullptr || n < 2 || m < 1 || m > n || e.size() != n - 1)
        return false;
    const int order = static_cast<int>(n);
    const char jobz = 'V';
    const char range = 'I';
    const double unused = 0;
    const int first = 1;
    const int last = static_cast<int>(m);
    Eigen::VectorXd diagonal = d;
    // dstemr uses the subdiagonal's n-th element as room of its own.
    Eigen::VectorXd sub(n);
    sub.head(n - 1) = e;
    sub(n - 1) = 0;
    Eigen::VectorXd values(n);
    vectors.resize(n, m);
    std::vector<int> support(static_cast<std::size_t>(2 * m));
    int found = 0;
    int info = 0;
    int tryRelative = 1;
    const int columns = last;
    double workSize = 0;
    int iworkSize = 0;
    const int query = -1;
    blas->dstemr(&jobz, &range, &order, diagonal.data(), sub.data(), &unused, &unused, &first, &last, &found,
                 values.data(), vectors.data(), &order, &columns, support.data(), &tryRelative, &workSize, &query,
                 &iworkSize, &query, &info, 1, 1);
    if (info != 0)
        return false;
    const int lwork = std::max(1, static_cast<int>(workSize));
    const int liwork = std::max(1, iworkSize);
    std::vector<double> scratch(static_cast<std::size_t>(lwork));
    std::vector<int> iscratch(static_cast<std::size_t>(liwork));
    tryRelative = 1;
    blas->dstemr(&jobz, &range, &order, diagonal.data(), sub.data(), &unused, &unused, &first, &last, &found,
                 values.data(), vectors.data(), &order, &columns, support.data(), &tryRelative, scratch.data(),
                 &lwork, iscratch.data(), &liwork, &info, 1, 1);
    return info == 0 && found == last;
#else
    (void)d;
    (void)e;
    (void)m;
    (void)vectors;
    return false;
#endif
}

bool backTransform(const Eigen::MatrixXd& reduced, const TridiagonalReduction& reduction, Eigen::MatrixXd& vectors)
{
#if VCBEND_OPENBLAS
    const OpenBlas* blas = openBlas();
    const Eigen::Index n = reduced.rows();
    if (blas == nullptr || n < 2 || vectors.rows() != n)
        return false;
    if (vectors.cols() == 0)
        return true;
    const char side = 'L';
    const char uplo = 'L';
    const char trans = 'N';
    const int rows = static_cast<int>(n);
    const int columns = static_cast<int>(vectors.cols());
    int info = 0;
    double workSize = 0;
    const int query = -1;
    blas->dormtr(&side, &uplo, &trans, &rows, &columns, reduced.data(), &rows, reduction.tau.data(), vectors.data(),
                 &rows, &workSize, &query, &info, 1, 1, 1);
    if (info != 0)
        return false;
    const int lwork = std::max(1, static_cast<int>(workSize));
    std::vector<double> scratch(static_cast<std::size_t>(lwork));
    blas->dormtr(&side, &uplo, &trans, &rows, &columns, reduced.data(), &rows, reduction.tau.data(), vectors.data(),
                 &rows, scratch.data(), &lwork, &info, 1, 1, 1);
    return info == 0;
#else
    (void)reduced;
    (void)reduction;
    (void)vectors;
    return false;
#endif
}

void symmetricTimes(const Eigen::MatrixXd& a, const ConstBlock& b, Eigen::MatrixXd& c, Kernels kernels)
{
    const Eigen::Index n = a.rows();
    c.resize(n, b.cols());
    if (n == 0 || b.cols() == 0)
        return;
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr) {
        const char side = 'L';
        const char uplo = 'L';
        const int rows = static_cast<int>(n);
        const int columns = static_cast<int>(b.cols());
        const int ldb = static_cast<int>(b.outerStride());
        const double one = 1.0;
        const double zero = 0.0;
        openBlas()->dsymm(&side, &uplo, &rows, &columns, &one, a.data(), &rows, b.data(), &ldb, &zero, c.data(),
                          &rows, 1, 1);
        return;
    }
#endif
    (void)kernels;
    c.noalias() = a.selfadjointView<Eigen::Lower>() * b;
}

void addLowerProduct(const ConstBlock& y, Eigen::MatrixXd& c, Kernels kernels)
{
    const Eigen::Index n = c.rows();
    if (n == 0 || y.cols() == 0)
        return;
#if VCBEND_OPENBLAS
    if (kernels == Kernels::Best && openBlas() != nullptr) {
        const char uplo = 'L';
        const char trans = 'N';
        const int order = static_cast<int>(n);
        const int k = static_cast<int>(y.cols());
        const int ldy = static_cast<int>(y.outerStride());
        const double one = 1.0;
        openBlas()->dsyrk(&uplo, &trans, &order, &k, &one, y.data(), &ldy, &one, c.data(), &order, 1, 1);
        return;
    }
#endif
    (void)kernels;
    c.selfadjointView<Eigen::Lower>().rankUpdate(y);
}

void choleskySolveInPlace(const Eigen::MatrixXd& factor, Eigen::MatrixXd& x)
{
    const auto lower = factor.triangularView<Eigen::Lower>();
    lower.solveInPlace(x);
    lower.adjoint().solveInPlace(x);
}

void choleskySolveInPlace(const Eigen::MatrixXd& factor, Eigen::VectorXd& x)
{
    const auto lower = factor.triangularView<Eigen::Lower>();
    lower.solveInPlace(x);
    lower.adjoint().solveInPlace(x);
}

}  // namespace vcbend
