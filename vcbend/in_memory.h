// vcbend's whole work on matrices already in memory, behind one call: the
// checks of the side matrices against the matrix, the default required
// value, the bending, the summary and the note. The program calls it after
// reading its files, and the R package and the Python module call it on the
// matrices they are handed, so all three give the same bits, the same
// summary and the same messages.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "vcbend/bend.h"
#include "vcbend/method_table.h"
#include "vcbend/methods/weighted.h"
#include "vcbend/named_matrix.h"
#include "vcbend/summary.h"

namespace vcbend {

// A matrix a run takes besides the one it bends, and how the messages name
// it: "reference file 'r.csv'" in the program, "the reference" in R.
struct SideMatrix {
    NamedMatrix matrix;
    std::string label;
};

struct MemoryRequest {
    const MethodEntry* method = nullptr;
    bool onCorrelation = true;
    std::optional<double> minEigenvalue;  // the default when not given
    ReferenceKind reference = ReferenceKind::Diagonal;
    // How the summary names the reference: "identity", "diagonal", a file.
    std::string referenceName = "diagonal";
    std::optional<SideMatrix> givenReference;  // for ReferenceKind::Given
    std::optional<SideMatrix> weights;  // counts or precisions, as given
    WeightKind weightKind = WeightKind::Count;
    int maxIterations = 10000;
    double tolerance = 1e-12;
    int acceleration = 0;  // weighted: Anderson acceleration's memory, 0 for none
    // The linear algebra library's threads for this run; 0 leaves them as
    // they are.
    int threads = 0;
    // How the messages name the option of the threads.
    std::string threadsOption = "--threads";
    // Told what a long method is doing, step by step; may be empty.
    std::function<void(const std::string&)> progress;
    // Told, as the run starts, what it does otherwise than asked without
    // changing its result or its status: fewer threads than asked for, the
    // cores' number or a memory limit holding them back (as the program
    // says it after "vcbend: "); may be empty.
    std::function<void(const std::string&)> remark;
};

struct MemoryRun {
    int status = 2;  // the program's exit status
    // Statuses 1 and 2: what is wrong, as the program says it after
    // "vcbend: "; status 3: the note, as it says it after "vcbend: note: ".
    std::string message;
    Eigen::MatrixXd matrix;  // the bent matrix (statuses 0 and 3)
    Summary summary;  // statuses 0 and 3
};

// `m` must be square and symmetric (checkedMatrix gives one so).
MemoryRun bendInMemory(const NamedMatrix& m, MemoryRequest request);
// The same with m lent to the run, which holds its matrix in half the
// storage while the method works on the correlation scale (bend.h): the
// same bits again on return, except where memory ran out (status 2).
MemoryRun bendInMemory(NamedMatrix& m, MemoryRequest request);

// The R package's and the Python module's side: the settings as their
// arguments give them, checked by the program's rules, each message naming
// the argument as the binding spells it.
struct ArgumentNames {
    std::string method = "method";
    std::string on = "on";
    std::string minEigenvalue = "min_eigenvalue";
    std::string reference = "reference";
    std::string weights = "weights";
    std::string weightsAre = "weights_are";
    std::string maxIterations = "max_iterations";
    std::string tolerance = "tolerance";
    std::string accelerate = "accelerate";
    std::string threads = "threads";
};

struct ArgumentSettings {
    std::string method;  // empty for the default, the table's first
    std::string on = "correlation";
    std::optional<double> minEigenvalue;
    // "identity" or "diagonal"; ignored when referenceGiven.
    std::string reference = "diagonal";
    bool referenceGiven = false;  // a matrix was handed as the reference
    bool weightsGiven = false;
    std::string weightsAre = "count";
    bool weightsAreGiven = false;  // set by the caller, not left at its default
    std::optional<double> maxIterations;  // as a number, checked to be whole
    std::optional<double> tolerance;
    bool accelerate = false;
    std::optional<double> threads;  // as a number, checked to be whole; 1 when not given
};

// Fills `request` (but its side matrices), or returns what is wrong.
std::optional<std::string> checkArguments(const ArgumentSettings& a, const ArgumentNames& names,
                                          MemoryRequest& request);

// How a binding's messages number what they point at: R's way, from 1,
// an element as (1, 2) and the first non-finite one found down the
// columns; or numpy's, from 0, an element as [0, 1] and found along the
// rows. Trait, row and column numbers follow the same count.
enum class Positions { FromOne, FromZero };

// A matrix handed in memory (rows x columns, element (i, j) at
// values[i * rowStride + j * columnStride], so that R's column-major and
// numpy's row-major arrays are read where they are), checked by the
// reader's rules: square, at least one trait, every value finite, symmetric
// pair by pair to 1e-9 of each pair's own scale (input/symmetry.h; its lower
// triangle used), names
// not empty, free of control characters and not repeated, row and column
// names alike (row names 1 to n or 0 to n - 1, the ones R and pandas make
// up, give way to the column names). `missing` tells a missing value (R's
// NA) from another not-a-number; `what` names the matrix ("the matrix",
// "the reference"). Returns what is wrong, or fills `out`.
std::optional<std::string> checkedMatrix(const double* values, long rows, long columns, long rowStride,
                                         long columnStride, const std::vector<std::string>& rowNames,
                                         const std::vector<std::string>& columnNames, bool (*missing)(double),
                                         const std::string& what, NamedMatrix& out,
                                         Positions positions = Positions::FromOne);

}  // namespace vcbend
