// What every method gives back, whatever it does inside: the matrix, how far
// it got, and the figures the summary names (a bending factor, or a count of
// iterations). Methods work on plain matrices on the scale they are handed
// (covariances or correlations) and know nothing of names, files or scales.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <Eigen/Core>

namespace vcbend {

enum class Outcome {
    Reached,  // the result meets the required smallest eigenvalue
    NotReached,  // the result is the method's best, short of the required value
    NotComputable,  // no result: `problem` says why
};

struct MethodResult {
    Outcome outcome = Outcome::NotComputable;
    Eigen::MatrixXd matrix;  // n x n, symmetric; empty when NotComputable
    std::optional<double> factor;  // a bending factor, for the methods that have one
    std::optional<int> iterations;  // rounds or decompositions made
    std::optional<bool> converged;  // for the iterative methods: the iteration ended by its rule
    std::optional<double> distance;  // Frobenius norm of the change, for the methods that minimise it
    std::string problem;  // why NotComputable
    // The smallest eigenvalue of the matrix handed in, where the method's own
    // decomposition of it gave one, so the summary need not decompose again.
    std::optional<double> smallestBefore;
    // The result's smallest eigenvalue, where the method proved it (within
    // a relative 1e-8) while it tested the required value.
    std::optional<double> smallestAfter;
    // The floor a method that raises eigenvalues aimed at: the value asked
    // for and the rounding of a decomposition of this matrix (n eps times
    // its largest eigenvalue, or its Frobenius norm), which on a matrix of
    // widely spread variances can lie far above the value.
    std::optional<double> aimedAt;
};

// What a method may use besides the matrix.
struct MethodSettings {
    double required = 0;  // the smallest eigenvalue the result must have
    // The matrix to bend towards, on the same scale as the matrix; only the
    // methods that bend towards one read it.
    const Eigen::MatrixXd* reference = nullptr;
    // A diagonal reference as its diagonal alone, where `reference` is
    // nullptr.
    const Eigen::VectorXd* referenceDiagonal = nullptr;
    // The matrix is a correlation matrix, and so must the result be: a unit
    // diagonal (bent on the correlation scale, so every variance is kept).
    bool unitDiagonal = false;
    // Each element's weight for the methods that weigh them (the largest
    // 1; 0 keeps the element); nullptr weighs every element alike.
    const Eigen::MatrixXd* weights = nullptr;
    // The iterative methods' limit and tolerance.
    int maxIterations = 10000;
    double tolerance = 1e-12;
    // The safe path where a method has a faster one: clip by the full
    // decomposition, for a retry after a result the proof refused.
    bool fullDecomposition = false;
    // weighted: Anderson acceleration's memory, 0 for none.
    int acceleration = 0;
    // Told what a long method is doing, step by step; may be empty.
    std::function<void(const std::string&)> progress;
};

// The result of an iterative method for a matrix that already meets the
// required value: the matrix itself, bit for bit, after no iteration.
inline MethodResult keptAsItIs(const Eigen::MatrixXd& a)
{
    MethodResult result;
    result.outcome = Outcome::Reached;
    result.matrix = a;
    result.iterations = 0;
    result.converged = true;
    result.distance = 0.0;
    return result;
}

// The figures an iterative method gives an input proved to meet the value
// before it runs: keptAsItIs's, without the matrix (the input itself is
// written).
inline MethodResult keptIterationFigures() { return keptAsItIs(Eigen::MatrixXd()); }

// The signature every method has.
using Method = MethodResult (*)(const Eigen::MatrixXd& a, const MethodSettings& settings);
// The figures a method gives an input proved to meet the value, which it is
// then not run on.
using KeptFigures = MethodResult (*)();

}  // namespace vcbend
