// The summary of a run: what was done and how much it changed the matrix,
// as lines for the error stream and as JSON for scripts. The figures are
// computed here from the matrices before and after, not taken from the
// method, so every method is summarised alike.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "vcbend/bend.h"

namespace vcbend {

struct Summary {
    std::string method;
    std::string scale;  // "correlation" or "covariance"
    std::string reference;  // "identity", "diagonal", a file name; empty without one
    long n = 0;
    double required = 0;
    bool reached = false;
    std::optional<double> factor;
    std::optional<int> iterations;
    std::string step = "iteration";  // what `iterations` counts, singular
    std::string steps = "iterations";  // and plural
    std::optional<bool> converged;  // the iterative methods'
    std::optional<double> distance;  // Frobenius norm of the change, on the scale bent
    // On the scale bent.
    double smallestBefore = 0;
    double smallestAfter = 0;
    // The largest value proved below the result's smallest eigenvalue;
    // nothing where none was.
    std::optional<double> provenSmallest;
    // Largest |after - before| / |before| over the variances (infinite for a
    // variance 0 that changed), and its trait; -1 for n = 0.
    double varianceChange = 0;
    long varianceTrait = -1;
    // Largest |after - before| over the correlations of the pairs whose
    // variances are above 0 before and after, and its pair; -1 when no pair
    // has correlations.
    double correlationChange = 0;
    long correlationRow = -1;
    long correlationColumn = -1;
};

// The change figures of before -> after; the rest is filled by the caller.
void measureChanges(const Eigen::MatrixXd& before, const Eigen::MatrixXd& after, Summary& s);

// Trait i as the summary names it: its name, or "trait i+1".
std::string traitLabel(const std::vector<std::string>& names, long i);

// For the error stream: a few lines, values with 6 significant digits.
std::string summaryText(const Summary& s, const std::vector<std::string>& names);
// One JSON object, values in the shortest round-trip form (null where not
// finite or not defined), ended by a line feed.
std::string summaryJson(const Summary& s, const std::vector<std::string>& names);

}  // namespace vcbend
