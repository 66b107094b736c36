// The page's way into vcbend: one run from the page's command line and the
// bytes of the files it names, through the program's own steps (the command
// line's checks, the reader, the bending, the CSV, the summary and every
// message as the program prints it on its error stream), with no file
// system. A small C interface, called from JavaScript with ccall: embind
// builds its functions with eval, which the page's Content-Security-Policy
// forbids.
#include <emscripten.h>

#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <Eigen/Core>

#include "textio/printable.h"
#include "vcbend/exit_status.h"
#include "vcbend/in_memory.h"
#include "vcbend/input/matrix_reader.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/method_table.h"
#include "vcbend/methods/scale.h"
#include "vcbend/methods/symmetric.h"
#include "vcbend/options.h"
#include "vcbend/summary.h"

// Each step of a long method, to the page's progress bar.
EM_JS(void, vcbend_web_step, (const char* step), {
    if (Module["onStep"])
        Module["onStep"](UTF8ToString(step));
});

namespace vcbend {
namespace {

// What the page hands in before a run: the files by the names the command
// line gives them.
std::map<std::string, std::string> files;

struct WebRun {
    int status = 2;
    std::string errorStream;  // every line the program prints on standard error
    std::string csv;  // the result, as the output file holds it
    std::string json;  // the summary file
    bool onCorrelation = true;
    NamedMatrix before;
    Eigen::MatrixXd after;
    // For the pictures: the eigenvalues on the scale bent, ascending, and
    // the required value.
    std::vector<double> eigenBefore, eigenAfter;
    double required = 0;
    std::vector<double> changes;  // n x n, row-major: correlations after minus before
};

WebRun last;

void say(WebRun& run, const std::string& line) { run.errorStream += "vcbend: " + line + "\n"; }

// The named file's bytes; false where the page gave none of that name.
bool fileBytes(const std::string& name, std::string& bytes, std::string& error)
{
    const auto found = files.find(name);
    if (found == files.end()) {
        error = quotedName(name) + ": No such file or directory";
        return false;
    }
    bytes = found->second;
    return true;
}

// The run of program.cpp, step for step, with its files in memory; the
// --legacy layouts are not offered here.
int runChecked(const std::vector<std::string>& arguments, WebRun& run)
{
    std::vector<const char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(a.c_str());
    const CommandLine command = parseCommandLine(static_cast<int>(argv.size()), argv.data());
    if (command.request != Request::Run) {
        say(run, command.request == Request::UsageError ? command.error : "the page runs a bend only");
        return ExitInputOutputError;
    }
    const Options& o = command.options;
    if (o.legacy) {
        say(run, "the page reads CSV files only; --legacy is for the program");
        return ExitInputOutputError;
    }
    const MethodEntry* method = findMethod(o.method);
    const bool referenceFile = method->usesReference && o.reference != "identity" && o.reference != "diagonal";
    NamedMatrix matrix, reference, weights;
    try {
        std::string bytes, error;
        if (!fileBytes(o.matrix, bytes, error)) {
            say(run, error);
            return ExitInputOutputError;
        }
        matrix = readMatrix(bytes, o.matrix);
        if (!o.weights.empty()) {
            if (!fileBytes(o.weights, bytes, error)) {
                say(run, "weights file " + error);
                return ExitInputOutputError;
            }
            weights = readMatrix(bytes, o.weights);
        }
        if (referenceFile) {
            if (!fileBytes(o.reference, bytes, error)) {
                say(run, "reference file " + error);
                return ExitInputOutputError;
            }
            reference = readMatrix(bytes, o.reference);
        }
    } catch (const InputError& e) {
        say(run, e.what());
        return ExitInputOutputError;
    }
    files.clear();

    MemoryRequest memory;
    memory.method = method;
    memory.onCorrelation = o.onCorrelation;
    memory.minEigenvalue = o.minEigenvalue;
    memory.reference = o.reference == "identity"   ? ReferenceKind::Identity
                       : o.reference == "diagonal" ? ReferenceKind::Diagonal
                                                   : ReferenceKind::Given;
    memory.referenceName = o.reference;
    if (referenceFile)
        memory.givenReference = SideMatrix{std::move(reference), "reference file " + quotedName(o.reference)};
    if (!o.weights.empty())
        memory.weights = SideMatrix{std::move(weights), "weights file " + quotedName(o.weights)};
    memory.weightKind = o.weightsArePrecisions ? WeightKind::Precision : WeightKind::Count;
    memory.maxIterations = o.maxIterations;
    memory.tolerance = o.tolerance;
    memory.acceleration = o.accelerate ? 3 : 0;
    const std::string methodName = method->name;
    vcbend_web_step((methodName + " on " + std::to_string(matrix.values.rows()) + " traits").c_str());
    memory.progress = [&methodName](const std::string& step) { vcbend_web_step((methodName + ": " + step).c_str()); };
    MemoryRun bent = bendInMemory(static_cast<const NamedMatrix&>(matrix), std::move(memory));
    if (bent.status == ExitInputOutputError || bent.status == ExitNotComputable) {
        say(run, bent.message);
        return bent.status;
    }
    vcbend_web_step("writing the result");
    run.csv = matrixCsv(bent.matrix, matrix.names);
    if (!o.summary.empty())
        run.json = summaryJson(bent.summary, matrix.names);
    run.errorStream += summaryText(bent.summary, matrix.names);
    run.onCorrelation = o.onCorrelation;
    run.required = bent.summary.required;
    run.before = std::move(matrix);
    run.after = std::move(bent.matrix);
    if (bent.status == ExitWrittenWithNote) {
        say(run, "note: " + bent.message);
        return ExitWrittenWithNote;
    }
    return ExitAimMet;
}

// The eigenvalues of m on the scale bent, ascending; empty where they
// cannot be had (a variance not above 0 on the correlation scale).
std::vector<double> eigenvalues(const Eigen::MatrixXd& m, bool onCorrelation)
{
    Eigen::MatrixXd a = m;
    if (onCorrelation) {
        if (firstNonPositiveVariance(a) >= 0)
            return {};
        toCorrelationInPlace(a);
    }
    Eigen::VectorXd values;
    if (!decomposeSymmetricInPlace(a, values))
        return {};
    return std::vector<double>(values.data(), values.data() + values.size());
}

}  // namespace
}  // namespace vcbend

extern "C" {

// A file the next run's command line may name; `bytes` need not end in NUL.
EMSCRIPTEN_KEEPALIVE void vcbend_web_file(const char* name, const char* bytes, int length)
{
    vcbend::files[name] = std::string(bytes, static_cast<std::size_t>(length));
}

// One run; `arguments` is the command line after the program's name, each
// argument ended by a NUL, `length` bytes in all. Returns the exit status.
EMSCRIPTEN_KEEPALIVE int vcbend_web_run(const char* arguments, int length)
{
    using namespace vcbend;
    last = WebRun();
    std::vector<std::string> argv = {"vcbend"};
    for (int at = 0; at < length;) {
        const std::string a(arguments + at);
        argv.push_back(a);
        at += static_cast<int>(a.size()) + 1;
    }
    try {
        last.status = runChecked(argv, last);
    } catch (const std::bad_alloc&) {
        last = WebRun();
        say(last, "not enough memory for a matrix of this order");
        last.status = ExitNotComputable;
    }
    files.clear();
    return last.status;
}

// The last run's texts: 0 the error stream, 1 the result CSV, 2 the JSON
// summary, 3 the trait names one a line.
EMSCRIPTEN_KEEPALIVE const char* vcbend_web_text(int which)
{
    static std::string names;
    switch (which) {
    case 0: return vcbend::last.errorStream.c_str();
    case 1: return vcbend::last.csv.c_str();
    case 2: return vcbend::last.json.c_str();
    default:
        names.clear();
        for (const std::string& name : vcbend::last.before.names)
            names += name + "\n";
        return names.c_str();
    }
}

// The methods, one a line: the name, then 0 or 1 for --reference,
// --weights, --max-iterations, --tolerance and --accelerate, by tabs.
EMSCRIPTEN_KEEPALIVE const char* vcbend_web_methods()
{
    static std::string text;
    text.clear();
    for (const vcbend::MethodEntry& m : vcbend::methodTable()) {
        text += m.name;
        for (bool takes : {m.usesReference, m.takesWeights, m.takesMaxIterations, m.takesTolerance,
                           m.takesAcceleration})
            text += takes ? "\t1" : "\t0";
        text += '\t';
        text += m.help;
        text += '\n';
    }
    return text.c_str();
}

// The pictures' numbers of the last run that wrote a result, computed on
// asking (two eigen decompositions): returns n, 0 when there is none.
EMSCRIPTEN_KEEPALIVE int vcbend_web_pictures()
{
    using namespace vcbend;
    WebRun& r = last;
    const long n = r.after.rows();
    if (n == 0)
        return 0;
    try {
        vcbend_web_step("eigenvalues before");
        r.eigenBefore = eigenvalues(r.before.values, r.onCorrelation);
        vcbend_web_step("eigenvalues after");
        r.eigenAfter = eigenvalues(r.after, r.onCorrelation);
        r.changes.assign(static_cast<std::size_t>(n * n), 0.0);
        for (long i = 0; i < n; ++i)
            for (long j = 0; j < n; ++j) {
                const double bi = r.before.values(i, i), bj = r.before.values(j, j);
                const double ai = r.after(i, i), aj = r.after(j, j);
                double change;
                if (i == j)
                    change = bi > 0 ? (ai - bi) / bi : 0;  // the variance's relative change
                else if (bi > 0 && bj > 0 && ai > 0 && aj > 0)
                    change = r.after(i, j) / std::sqrt(ai * aj) - r.before.values(i, j) / std::sqrt(bi * bj);
                else
                    change = 0;
                r.changes[static_cast<std::size_t>(i * n + j)] = change;
            }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return static_cast<int>(n);
}

// 0 the eigenvalues before, 1 after (each as many as returned by
// vcbend_web_count), 2 the changes (n x n), 3 the required value.
EMSCRIPTEN_KEEPALIVE const double* vcbend_web_numbers(int which)
{
    const vcbend::WebRun& r = vcbend::last;
    switch (which) {
    case 0: return r.eigenBefore.data();
    case 1: return r.eigenAfter.data();
    case 2: return r.changes.data();
    default: return &r.required;
    }
}

EMSCRIPTEN_KEEPALIVE int vcbend_web_count(int which)
{
    const vcbend::WebRun& r = vcbend::last;
    return static_cast<int>(which == 0 ? r.eigenBefore.size() : which == 1 ? r.eigenAfter.size() : r.changes.size());
}

}  // extern "C"
