// One bending as the command line asks for it, on matrices alone: the change
// to the scale the method works on, the method, the change back, and the
// smallest eigenvalues before and after that the summary reports.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <Eigen/Core>

#include "vcbend/method_table.h"

namespace vcbend {

// What reference bends towards.
enum class ReferenceKind { Identity, Diagonal, Given };

struct BendRequest {
    const MethodEntry* method = nullptr;
    bool onCorrelation = true;
    double required = 0;
    ReferenceKind reference = ReferenceKind::Diagonal;
    Eigen::MatrixXd givenReference;  // for ReferenceKind::Given, on the covariance scale
    Eigen::MatrixXd weights;  // each element's weight, the largest 1; empty weighs all alike
    int maxIterations = 10000;
    double tolerance = 1e-12;
    int acceleration = 0;  // weighted: Anderson acceleration's memory, 0 for none
    std::function<void(const std::string&)> progress;  // told what the method does; may be empty
};

struct Bent {
    Outcome outcome = Outcome::NotComputable;
    std::string problem;  // why NotComputable
    Eigen::MatrixXd matrix;  // the result on the input's scale
    MethodResult method;  // as the method gave it, on the scale it worked on, less its matrix
    // On the scale the method worked on (correlations with onCorrelation).
    double smallestBefore = 0;
    double smallestAfter = 0;
    // The largest value proved below the written matrix's smallest
    // eigenvalue on that scale (certificate.h); nothing where none was.
    std::optional<double> provenSmallest;
    // The method reached the value by its own test, but the proof on the
    // written doubles did not, even after the retry on the safe path: the
    // outcome is then NotReached.
    bool notProved = false;
    // Not proved, and the retry that would have aimed by the largest trait's
    // margin was not made: that margin is above the smallest variance, so
    // the variances are spread wider than a decomposition on the covariance
    // scale resolves.
    bool tooSpread = false;
    // Reached, but the method aimed far above the value (by more than a
    // thousandth of it): the floor its decomposition of this matrix resolves.
    std::optional<double> unresolvedBelow;
};

// The required value when none is given: DefaultMinEigenvalue on the
// correlation scale, DefaultMinEigenvalue times the smallest variance above
// 0 on the covariance scale (a not-a-number when no variance is above 0).
double defaultRequired(const Eigen::MatrixXd& v, bool onCorrelation);

// The value a refusal suggests for --min-eigenvalue where the covariance
// scale has no default (no variance above 0): DefaultMinEigenvalue times the
// largest magnitude of the matrix, the only scale it has (DefaultMinEigenvalue
// itself for a matrix of zeros).
double suggestedRequired(const Eigen::MatrixXd& v);

// Reached only where the certificate proves it on the doubles of the result
// (the CSV's shortest round-trip values read back as they are): a matrix
// that already meets the value is the result, bit for bit; a method aims
// above the value by the proof's margin, and a result the proof refuses is
// made once more on the safe path and farther above before it is NotReached.
Bent bend(const Eigen::MatrixXd& v, const BendRequest& request);
// The same with v lent to the bending: on the correlation scale it is held
// in half its storage while the method runs, and is the same bits again on
// return (empty only where memory ran out, when the run ends for that).
Bent bend(Eigen::MatrixXd& v, const BendRequest& request);

}  // namespace vcbend
