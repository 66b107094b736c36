// The Python module's native part: numpy arrays handed to vcbend's run in
// memory where they lie, the bent matrix handed back without a copy.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vcbend/in_memory.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/method_table.h"
#include "vcbend/progress.h"
#include "vcbend/watched_run.h"

namespace py = pybind11;

namespace {

using Names = std::vector<std::string>;
using Array = py::array_t<double, 0>;

// A 2-D float64 array checked by the program's rules, read through its own
// strides, positions counted from 0 as numpy counts them; what is wrong, or
// nothing. The Python side hands only aligned arrays whose strides are whole
// doubles (any other is copied there first); one that is not is refused
// here rather than read from the wrong bytes.
std::optional<std::string> fromArray(const Array& a, const Names& rows, const Names& columns, const std::string& what,
                                     vcbend::NamedMatrix& out)
{
    if (a.ndim() != 2)
        return what + " is not a matrix: it has " + std::to_string(a.ndim()) + " dimensions";
    const long step = static_cast<long>(sizeof(double));
    const auto whole = [step](py::ssize_t stride) { return stride % step == 0; };
    if (a.size() > 0 && (!whole(a.strides(0)) || !whole(a.strides(1)) ||
                         reinterpret_cast<std::uintptr_t>(a.data()) % alignof(double) != 0))
        return what + " is not laid out in whole, aligned doubles; pass numpy.ascontiguousarray of it";
    return vcbend::checkedMatrix(a.data(), static_cast<long>(a.shape(0)), static_cast<long>(a.shape(1)),
                                 static_cast<long>(a.strides(0)) / step, static_cast<long>(a.strides(1)) / step, rows,
                                 columns, nullptr, what, out, vcbend::Positions::FromZero);
}

py::array toArray(Eigen::MatrixXd&& m)
{
    auto* held = new Eigen::MatrixXd(std::move(m));
    py::capsule owner(held, [](void* p) { delete static_cast<Eigen::MatrixXd*>(p); });
    const py::ssize_t n = held->rows();
    const py::ssize_t step = sizeof(double);
    return py::array_t<double>({n, static_cast<py::ssize_t>(held->cols())}, {step, n * step}, held->data(), owner);
}

py::tuple failed(int status, const std::string& message, const std::vector<std::string>& remarks = {})
{
    return py::make_tuple(status, message, py::none(), py::none(), remarks);
}

// The run watched from Python's thread: Python's signal handlers are run
// (Ctrl-C raises KeyboardInterrupt there, which ends the run), and
// `progress`, where not None, is called with the step and the seconds
// from about a second into the run, when the step changes and about once a
// second besides. An exception from either ends the run and is raised here.
// The GIL is held only for those calls.
vcbend::MemoryRun watched(vcbend::NamedMatrix& m, vcbend::MemoryRequest request,
                                         const py::object& progress)
{
    constexpr double ShowAfter = 1.0;
    std::string shown;
    double shownAt = 0;
    const vcbend::RunWatcher watcher = [&](const std::string& step, double seconds) {
        py::gil_scoped_acquire locked;
        if (PyErr_CheckSignals() != 0)
            return false;
        if (progress.is_none() || seconds < ShowAfter || step.empty() ||
            (step == shown && seconds - shownAt < 1.0))
            return true;
        shown = step;
        shownAt = seconds;
        try {
            progress(step, seconds);
        } catch (py::error_already_set& e) {
            e.restore();
            return false;
        }
        return true;
    };
    std::optional<vcbend::MemoryRun> run;
    {
        py::gil_scoped_release unlocked;
        run = vcbend::bendInMemoryWatched(m, std::move(request), watcher);
    }
    // Ended by the watcher, which left Python's exception set.
    if (!run)
        throw py::error_already_set();
    return std::move(*run);
}

// (status, message, bent matrix or None, the summary as JSON or None, the
// remarks: what the run did otherwise than asked without changing its
// result).
py::tuple bend(const Array& x, const Names& rows, const Names& columns, std::optional<Array> reference,
               const Names& referenceRows, const Names& referenceColumns, std::optional<Array> weights,
               const Names& weightRows, const Names& weightColumns, const std::string& method, const std::string& on,
               std::optional<double> minEigenvalue, const std::string& referenceKind, const std::string& weightsAre,
               bool weightsAreGiven, std::optional<double> maxIterations, std::optional<double> tolerance,
               bool accelerate, std::optional<double> threads, const py::object& progress)
{
    vcbend::ArgumentSettings a;
    a.method = method;
    a.on = on;
    a.minEigenvalue = minEigenvalue;
    a.reference = referenceKind;
    a.referenceGiven = reference.has_value();
    a.weightsGiven = weights.has_value();
    a.weightsAre = weightsAre;
    a.weightsAreGiven = weightsAreGiven;
    a.maxIterations = maxIterations;
    a.tolerance = tolerance;
    a.accelerate = accelerate;
    a.threads = threads;
    vcbend::MemoryRequest request;
    if (const auto problem = vcbend::checkArguments(a, vcbend::ArgumentNames{}, request))
        return failed(1, *problem);
    vcbend::NamedMatrix m;
    if (const auto problem = fromArray(x, rows, columns, "the matrix", m))
        return failed(1, *problem);
    if (reference) {
        vcbend::SideMatrix side{{}, "the reference"};
        if (const auto problem = fromArray(*reference, referenceRows, referenceColumns, side.label, side.matrix))
            return failed(1, *problem);
        request.givenReference = std::move(side);
    }
    if (weights) {
        vcbend::SideMatrix side{{}, "the weights"};
        if (const auto problem = fromArray(*weights, weightRows, weightColumns, side.label, side.matrix))
            return failed(1, *problem);
        request.weights = std::move(side);
    }
    // Collected on the run's own thread, warned of once it has ended.
    std::vector<std::string> remarks;
    request.remark = [&remarks](const std::string& line) { remarks.push_back(line); };
    vcbend::MemoryRun run = watched(m, std::move(request), progress);
    if (run.status == 1 || run.status == 2)
        return failed(run.status, run.message, remarks);
    const std::string summary = vcbend::summaryJson(run.summary, m.names);
    return py::make_tuple(run.status, run.message, toArray(std::move(run.matrix)), summary, remarks);
}

std::vector<std::string> methods()
{
    std::vector<std::string> names;
    for (const vcbend::MethodEntry& m : vcbend::methodTable())
        names.push_back(m.name);
    return names;
}

std::string csv(const Array& x, const Names& names)
{
    Eigen::MatrixXd m(x.shape(0), x.shape(1));
    for (py::ssize_t i = 0; i < x.shape(0); ++i)
        for (py::ssize_t j = 0; j < x.shape(1); ++j)
            m(i, j) = x.at(i, j);
    return vcbend::matrixCsv(m, names);
}

}  // namespace

PYBIND11_MODULE(_vcbend, module)
{
    module.doc() = "vcbend's run on matrices in memory (use vcbend.bend)";
    module.def("bend", &bend);
    module.def("methods", &methods, "vcbend's methods, the default first.");
    module.def("progress_text", &vcbend::progressText, "The program's progress line for a step and the seconds so far.");
    module.def("matrix_csv", &csv, "A matrix as vcbend writes it: CSV, shortest round-trip decimals.");
}
