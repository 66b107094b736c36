// The dense symmetric kernels every method needs, behind plain functions:
// the eigen decomposition, the eigenvalues of a tridiagonal matrix and the
// Cholesky factorisation. Where the build found OpenBLAS they run in its
// LAPACK (dsyevd, dsyevr, dsterf, dpotrf); elsewhere in Eigen, whose solver templates
// are instantiated in this one file only. Both read the lower triangle.
#pragma once

#include <string>

#include <Eigen/Core>

namespace vcbend {

// Which implementation computes: the build's best, or Eigen's whatever the
// build found (so the two can be compared).
enum class Kernels { Best, Eigen };

// Whether the build has LAPACK from OpenBLAS (Kernels::Best is then it).
bool haveLapack();

// What the kernels were given for a run.
struct KernelThreads {
    int asked = 1;  // the threads asked for
    int cores = 1;  // the machine's cores this process may run on
    // The threads the kernels use: those asked for, at most the cores, and no
    // more than the process's memory limits leave buffers for.
    int granted = 1;
    bool lapack = false;  // OpenBLAS's LAPACK computes (else Eigen's kernels)
    // The limit that held the threads back, or kept OpenBLAS closed, as a
    // message names it ("the address-space limit of 293 MiB (ulimit -v
    // 300000)"); empty where none did.
    std::string refusedBy;
};

// The threads OpenBLAS's kernels use for a run on a matrix of this order
// (1 unless asked for more), opening the library at the first call. Its
// buffers (128 MiB a thread) are asked for only where the room is there for
// them and for a few copies of the matrix: a limit that would refuse them
// gives fewer threads, or none of OpenBLAS's, and Eigen's kernels compute.
// Where the build has no OpenBLAS, Eigen computes on one thread.
KernelThreads useThreads(int threads, Eigen::Index order = 0);

struct SymmetricEigen {
    Eigen::VectorXd values;   // ascending
    Eigen::MatrixXd vectors;  // the unit eigenvectors in the columns; empty for values only
};

// The eigenvalues of the symmetric matrix a (its lower triangle is read),
// and with `withVectors` its eigenvectors; false where the solver does not
// converge or a is not finite. With OpenBLAS by dsyevd, with the
// eigenvectors or without.
bool decomposeSymmetric(const Eigen::MatrixXd& a, SymmetricEigen& out, bool withVectors = true,
                        Kernels kernels = Kernels::Best);

// The same with the eigenvectors written over a, which saves the copy of a
// large matrix: a's lower triangle is read, then a holds the vectors
// (unspecified where false is returned). With OpenBLAS by dsyevd, whose
// workspace is 2 n^2 doubles: the speed of divide and conquer holds on every
// spectrum, where the smaller workspace of dsyevr did not.
bool decomposeSymmetricInPlace(Eigen::MatrixXd& a, Eigen::VectorXd& values, Kernels kernels = Kernels::Best);

// The eigenvalues, ascending, of the symmetric tridiagonal matrix with the
// diagonal d and the subdiagonal e; false where they are not found.
bool tridiagonalEigenvalues(const Eigen::VectorXd& d, const Eigen::VectorXd& e, Eigen::VectorXd& values,
                            Kernels kernels = Kernels::Best);

// The Cholesky factorisation in place: the lower triangle of a becomes L
// with L L' = a (the upper triangle is left as it was). True where every
// pivot is above 0 and finite, that is where a is positive definite to the
// rounding of the factorisation.
bool choleskyInPlace(Eigen::MatrixXd& a, Kernels kernels = Kernels::Best);

// A matrix or a block of one (columns, or rows, of a column-major matrix).
using ConstBlock = Eigen::Ref<const Eigen::MatrixXd, 0, Eigen::OuterStride<>>;

// c = a b, or a' b with `transposeA`: OpenBLAS's dgemm where the build has
// it (on its threads), else Eigen's product.
void multiply(const ConstBlock& a, bool transposeA, const ConstBlock& b, Eigen::MatrixXd& c,
              Kernels kernels = Kernels::Best);

// c = a b for the symmetric a (its lower triangle is read): dsymm where the
// build has OpenBLAS.
void symmetricTimes(const Eigen::MatrixXd& a, const ConstBlock& b, Eigen::MatrixXd& c,
                    Kernels kernels = Kernels::Best);

// c's lower triangle += y y' (dsyrk where the build has OpenBLAS); the
// upper triangle is left as it was.
void addLowerProduct(const ConstBlock& y, Eigen::MatrixXd& c, Kernels kernels = Kernels::Best);

// The reduction Q' A Q = T of a symmetric matrix to tridiagonal form by
// LAPACK (dsytrd on the lower triangle), where the build has it: T's
// diagonal and subdiagonal, and the reflectors' factors that, with the
// reduced matrix's lower triangle, make Q.
struct TridiagonalReduction {
    Eigen::VectorXd diagonal, subDiagonal, tau;
};

// a (n >= 2) reduced in place; false where the build has no LAPACK or it
// fails.
bool reduceToTridiagonal(Eigen::MatrixXd& a, TridiagonalReduction& out);

// The orthonormal eigenvectors of the m lowest eigenvalues of the
// tridiagonal matrix with diagonal d and subdiagonal e, by the relatively
// robust representations (dstemr), which cost O(n m); false where the build
// has no LAPACK or they are not all found.
bool tridiagonalLowestVectors(const Eigen::VectorXd& d, const Eigen::VectorXd& e, Eigen::Index m,
                              Eigen::MatrixXd& vectors);

// T's eigenvectors made A's: vectors replaced by Q vectors (dormtr), with
// `reduced` the matrix reduceToTridiagonal left.
bool backTransform(const Eigen::MatrixXd& reduced, const TridiagonalReduction& reduction, Eigen::MatrixXd& vectors);

// x replaced by a^-1 x, with `factor` from choleskyInPlace on a.
void choleskySolveInPlace(const Eigen::MatrixXd& factor, Eigen::MatrixXd& x);
void choleskySolveInPlace(const Eigen::MatrixXd& factor, Eigen::VectorXd& x);

}  // namespace vcbend
