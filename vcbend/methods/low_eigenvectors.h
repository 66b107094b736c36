// The eigenvectors of a symmetric matrix's lowest eigenvalues only, without
// the cost of all n: the matrix reduced to tridiagonal form once (LAPACK's
// blocked dsytrd where the build has OpenBLAS, else Eigen's
// Tridiagonalization), all eigenvalues of the tridiagonal matrix, the
// eigenvectors of the few wanted by inverse iteration on it (dstemr where
// that breaks down), and the back-transformation of those few vectors. Clipping needs the vectors of the eigenvalues below the floor
// alone, which for an estimated VC-matrix are few; a full decomposition with
// all eigenvectors costs about six times as much at n = 1000. How many are
// wanted is decided from the eigenvalues, so they come first.
#pragma once

#include <Eigen/Core>
#include <Eigen/Eigenvalues>

#include "vcbend/methods/symmetric.h"

namespace vcbend {

enum class TridiagonalVectors { InverseIteration, Representations };

class LowSpectrum {
public:
    // Reduces a (n >= 2) and finds every eigenvalue; false when the solver
    // does not converge.
    bool compute(const Eigen::MatrixXd& a);

    // Every eigenvalue, ascending.
    const Eigen::VectorXd& values() const { return eigenvalues; }

    // n x m: orthonormal eigenvectors of values(0 .. m-1); false when the
    // iteration breaks down. With LAPACK's reduction they come from inverse
    // iteration, or from dstemr where that breaks down (or where `by` asks
    // for it); with Eigen's from inverse iteration alone.
    bool lowestVectors(Eigen::Index m, Eigen::MatrixXd& vectors,
                       TridiagonalVectors by = TridiagonalVectors::InverseIteration) const;

    // The reduced matrix let go, where no more vectors are wanted: at
    // n = 5000 it is 200 MB.
    void release();

private:
    bool inverseIteration(Eigen::Index m, Eigen::MatrixXd& x) const;

    // LAPACK's reduction where the build has it (the reduced matrix and its
    // reflectors), else Eigen's.
    bool lapack = false;
    Eigen::MatrixXd reduced;
    TridiagonalReduction lapackReduction;
    Eigen::Tridiagonalization<Eigen::MatrixXd> reduction;
    Eigen::VectorXd diagonal, subDiagonal, eigenvalues;
};

}  // namespace vcbend
