// The R package's native part: R's matrices handed to vcbend's run in
// memory where they lie, the result and its summary handed back.
#include <optional>
#include <string>
#include <vector>

#include <Rcpp.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Utils.h>

#include "summary_list.h"
#include "vcbend/in_memory.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/method_table.h"
#include "vcbend/progress.h"
#include "vcbend/watched_run.h"

namespace {

using Names = std::vector<std::string>;

bool isMissing(double v)
{
    return R_IsNA(v) != 0;
}

// Names as UTF-8, whatever the session's encoding; empty for NULL.
Names namesOf(SEXP names)
{
    Names out;
    if (Rf_isNull(names))
        return out;
    for (R_xlen_t i = 0; i < XLENGTH(names); ++i)
        out.push_back(Rf_translateCharUTF8(STRING_ELT(names, i)));
    return out;
}

// A double matrix with its row and column names, checked by the program's
// rules; what is wrong, or nothing.
std::optional<std::string> fromR(SEXP x, SEXP rows, SEXP columns, const std::string& what, vcbend::NamedMatrix& out)
{
    SEXP dim = Rf_getAttrib(x, R_DimSymbol);
    const long n = Rf_isNull(dim) ? 0 : INTEGER(dim)[0];
    const long m = Rf_isNull(dim) ? 0 : INTEGER(dim)[1];
    return vcbend::checkedMatrix(REAL(x), n, m, 1, n, namesOf(rows), namesOf(columns), isMissing, what, out);
}

std::optional<double> optionalNumber(SEXP v)
{
    if (Rf_isNull(v))
        return std::nullopt;
    return Rf_asReal(v);
}

std::string text(SEXP v)
{
    return Rf_translateCharUTF8(STRING_ELT(v, 0));
}

void checkInterrupt(void*)
{
    R_CheckUserInterrupt();
}

// Whether the user pressed Ctrl-C (or R was sent SIGINT). R answers an
// interrupt by a long jump, which must not cross this file's C++ frames:
// R_ToplevelExec takes it and says so.
bool interrupted()
{
    return R_ToplevelExec(checkInterrupt, nullptr) == FALSE;
}

// The program's progress line on R's standard error (REprintf: the
// console, in the R GUIs too), drawn from R's own thread.
class ProgressLine {
public:
    ~ProgressLine() { clear(); }

    void draw(const std::string& step, double seconds)
    {
        const std::string text = vcbend::progressText(step, seconds);
        const std::size_t cover = onScreen_ > text.size() ? onScreen_ - text.size() : 0;
        REprintf("\r%s%s", text.c_str(), std::string(cover, ' ').c_str());
        onScreen_ = text.size() + cover;
    }

    void clear()
    {
        if (onScreen_ > 0)
            REprintf("\r%s\r", std::string(onScreen_, ' ').c_str());
        onScreen_ = 0;
    }

private:
    std::size_t onScreen_ = 0;
};

// The run watched from R's thread: Ctrl-C ends it (nothing is given back
// then), and unless `quiet` the progress line shows from about a second in.
std::optional<vcbend::MemoryRun> watched(vcbend::NamedMatrix& m, vcbend::MemoryRequest request, bool quiet)
{
    ProgressLine line;
    double drawnAt = -1;
    std::string drawn;
    return vcbend::bendInMemoryWatched(m, std::move(request), [&](const std::string& step, double seconds) {
        if (interrupted())
            return false;
        if (!quiet && seconds >= 1.0 && (step != drawn || seconds - drawnAt >= 1.0)) {
            line.draw(step, seconds);
            drawn = step;
            drawnAt = seconds;
        }
        return true;
    });
}

SEXP failed(int status, const std::string& message)
{
    return Rcpp::List::create(Rcpp::Named("status") = status,
                              Rcpp::Named("message") = Rcpp::String(message, CE_UTF8));
}

}  // namespace

// The arguments after x's names: the reference (a matrix or NULL) with its
// names, the weights likewise, then method, on, min_eigenvalue (or NULL),
// the reference's kind, weights_are and whether it was given,
// max_iterations and tolerance (or NULL), accelerate (TRUE or FALSE) and
// threads (or NULL), and quiet (TRUE or FALSE: no progress line). Gives
// status, message and, for statuses 0 and 3, the bent matrix and the
// summary; status NA when Ctrl-C ended the run.
extern "C" SEXP vcbend_bend(SEXP x, SEXP rows, SEXP columns, SEXP reference, SEXP referenceRows,
                            SEXP referenceColumns, SEXP weights, SEXP weightRows, SEXP weightColumns, SEXP method,
                            SEXP on, SEXP minEigenvalue, SEXP referenceKind, SEXP weightsAre, SEXP weightsAreGiven,
                            SEXP maxIterations, SEXP tolerance, SEXP accelerate, SEXP threads,
                            SEXP quiet)
{
    BEGIN_RCPP
    vcbend::ArgumentSettings a;
    a.method = text(method);
    a.on = text(on);
    a.minEigenvalue = optionalNumber(minEigenvalue);
    a.reference = text(referenceKind);
    a.referenceGiven = !Rf_isNull(reference);
    a.weightsGiven = !Rf_isNull(weights);
    a.weightsAre = text(weightsAre);
    a.weightsAreGiven = Rf_asLogical(weightsAreGiven) == TRUE;
    a.maxIterations = optionalNumber(maxIterations);
    a.tolerance = optionalNumber(tolerance);
    a.accelerate = Rf_asLogical(accelerate) == TRUE;
    a.threads = optionalNumber(threads);
    vcbend::MemoryRequest request;
    if (const auto problem = vcbend::checkArguments(a, vcbend::ArgumentNames{}, request))
        return failed(1, *problem);
    vcbend::NamedMatrix m;
    if (const auto problem = fromR(x, rows, columns, "the matrix", m))
        return failed(1, *problem);
    if (a.referenceGiven) {
        vcbend::SideMatrix side{{}, "the reference"};
        if (const auto problem = fromR(reference, referenceRows, referenceColumns, side.label, side.matrix))
            return failed(1, *problem);
        request.givenReference = std::move(side);
    }
    if (a.weightsGiven) {
        vcbend::SideMatrix side{{}, "the weights"};
        if (const auto problem = fromR(weights, weightRows, weightColumns, side.label, side.matrix))
            return failed(1, *problem);
        request.weights = std::move(side);
    }
    // Said by bend() as messages once the run is back in R (made on the
    // run's own thread, read here once it has ended).
    std::vector<std::string> remarks;
    request.remark = [&remarks](const std::string& line) { remarks.push_back(line); };
    std::optional<vcbend::MemoryRun> watchedRun = watched(m, std::move(request), Rf_asLogical(quiet) != FALSE);
    if (!watchedRun)
        return failed(NA_INTEGER, "interrupted");
    vcbend::MemoryRun& run = *watchedRun;
    Rcpp::CharacterVector said;
    for (const std::string& line : remarks)
        said.push_back(Rcpp::String(line, CE_UTF8));
    if (run.status == 1 || run.status == 2)
        return Rcpp::List::create(Rcpp::Named("status") = run.status,
                                  Rcpp::Named("message") = Rcpp::String(run.message, CE_UTF8),
                                  Rcpp::Named("remarks") = said);
    const R_xlen_t n = run.matrix.rows();
    Rcpp::NumericMatrix bent(n, n);
    std::copy(run.matrix.data(), run.matrix.data() + n * n, bent.begin());
    run.matrix.resize(0, 0);
    return Rcpp::List::create(Rcpp::Named("status") = run.status,
                              Rcpp::Named("message") = Rcpp::String(run.message, CE_UTF8),
                              Rcpp::Named("matrix") = bent, Rcpp::Named("remarks") = said,
                              Rcpp::Named("summary") = summaryList(vcbend::summaryJson(run.summary, m.names)));
    END_RCPP
}

// vcbend's methods by name, the default first.
extern "C" SEXP vcbend_methods()
{
    BEGIN_RCPP
    Rcpp::CharacterVector names;
    for (const vcbend::MethodEntry& e : vcbend::methodTable())
        names.push_back(e.name);
    return names;
    END_RCPP
}

// A matrix as the program writes it (CSV, shortest round-trip decimals),
// for comparing results with the program's to the bit.
extern "C" SEXP vcbend_matrix_csv(SEXP x, SEXP names)
{
    BEGIN_RCPP
    SEXP dim = Rf_getAttrib(x, R_DimSymbol);
    const long n = INTEGER(dim)[0];
    Eigen::MatrixXd m = Eigen::Map<const Eigen::MatrixXd>(REAL(x), n, INTEGER(dim)[1]);
    return Rcpp::wrap(Rcpp::String(vcbend::matrixCsv(m, namesOf(names)), CE_UTF8));
    END_RCPP
}

namespace {

const R_CallMethodDef callMethods[] = {
    {"vcbend_bend", reinterpret_cast<DL_FUNC>(&vcbend_bend), 20},
    {"vcbend_methods", reinterpret_cast<DL_FUNC>(&vcbend_methods), 0},
    {"vcbend_matrix_csv", reinterpret_cast<DL_FUNC>(&vcbend_matrix_csv), 2},
    {nullptr, nullptr, 0},
};

}  // namespace

extern "C" void R_init_vcbend(DllInfo* info)
{
    R_registerRoutines(info, nullptr, callMethods, nullptr, nullptr);
    R_useDynamicSymbols(info, FALSE);
}
