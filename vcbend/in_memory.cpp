// One run on matrices in memory, and the checks a binding's arguments pass.
#include "vcbend/in_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <unordered_map>

#include "textio/csv.h"
#include "textio/printable.h"
#include "vcbend/options.h"
#include "vcbend/exit_status.h"
#include "vcbend/input/symmetry.h"
#include "vcbend/methods/symmetric.h"

namespace vcbend {

namespace {

MemoryRun refused(int status, const std::string& message)
{
    MemoryRun run;
    run.status = status;
    run.message = message;
    return run;
}

// A side matrix of the matrix's order whose names, where both have them,
// are the matrix's; what is wrong otherwise.
std::optional<std::string> sideProblem(const SideMatrix& side, const NamedMatrix& m)
{
    if (side.matrix.values.rows() != m.values.rows())
        return side.label + " holds " + std::to_string(side.matrix.values.rows()) + " traits, the matrix " +
               std::to_string(m.values.rows());
    if (!m.names.empty() && !side.matrix.names.empty() && m.names != side.matrix.names)
        return side.label + " names its traits otherwise than the matrix";
    return std::nullopt;
}

// What the kernels were given otherwise than asked, said as the run starts:
// a remark, not a note, since neither the result nor its proof depends on
// it (the threads change no more than the last bits of a decomposition, and
// Eigen's kernels are those of a build without OpenBLAS).
void remarkOnThreads(const KernelThreads& k, const MemoryRequest& r)
{
    if (!r.remark)
        return;
    const auto threads = [](int n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); };
    if (!k.lapack) {
        if (!k.refusedBy.empty())
            r.remark(k.refusedBy + " leaves no room for OpenBLAS's buffers (128 MiB for each thread and one more): "
                                   "Eigen's kernels compute instead, on one thread");
        return;
    }
    const int usable = std::min(k.asked, k.cores);
    const std::string cores = std::to_string(k.cores) + (k.cores == 1 ? " core" : " cores");
    if (k.asked > k.cores && k.granted == usable)
        r.remark(r.threadsOption + " " + std::to_string(k.asked) + " is more than the " + cores +
                 " this process may run on: " + threads(k.granted) + " used");
    if (!k.refusedBy.empty())
        r.remark(k.refusedBy + " leaves room for OpenBLAS's buffers (128 MiB for each thread and one more) of " +
                 threads(k.granted) + ", not of " +
                 (k.asked > k.cores ? threads(usable) + " (the " + cores + " this process may run on)"
                                    : threads(k.asked)) +
                 ": " + threads(k.granted) + " used");
}

// `lent` is m's matrix where the caller lends it, else nullptr.
MemoryRun bendChecked(const NamedMatrix& m, Eigen::MatrixXd* lent, MemoryRequest& r)
{
    const Eigen::MatrixXd& v = m.values;
    BendRequest request;
    request.method = r.method;
    request.onCorrelation = r.onCorrelation;
    request.reference = r.reference;
    if (r.method->usesReference && r.reference == ReferenceKind::Given) {
        if (const std::optional<std::string> problem = sideProblem(*r.givenReference, m))
            return refused(ExitInputOutputError, *problem);
        request.givenReference = std::move(r.givenReference->matrix.values);
    }
    if (r.weights) {
        if (const std::optional<std::string> problem = sideProblem(*r.weights, m))
            return refused(ExitInputOutputError, *problem);
        if (const std::optional<std::string> problem = weightProblem(r.weights->matrix.values))
            return refused(ExitInputOutputError, r.weights->label + ": " + *problem);
        request.weights = weightsFrom(r.weights->matrix.values, r.weightKind);
        // Only the weights made from them are read from here on.
        r.weights->matrix.values = Eigen::MatrixXd();
    }
    request.maxIterations = r.maxIterations;
    request.tolerance = r.tolerance;
    request.acceleration = r.acceleration;
    request.progress = r.progress;
    request.required = r.minEigenvalue ? *r.minEigenvalue : defaultRequired(v, r.onCorrelation);
    if (std::isnan(request.required))
        return refused(ExitNotComputable,
                       "cannot be computed: no variance is above 0, so there is no default for --min-eigenvalue on "
                       "the covariance scale (bend with --min-eigenvalue " +
                           shortestDecimal(suggestedRequired(v)) + ", 0.0001 of the matrix's largest magnitude)");

    if (r.threads > 0)
        remarkOnThreads(useThreads(r.threads, v.rows()), r);
    Bent bent = lent != nullptr ? bend(*lent, request) : bend(v, request);
    if (bent.outcome == Outcome::NotComputable)
        return refused(ExitNotComputable, "cannot be computed: " + bent.problem);

    MemoryRun run;
    Summary& s = run.summary;
    s.method = r.method->name;
    s.scale = r.onCorrelation ? "correlation" : "covariance";
    if (r.method->usesReference)
        s.reference = r.referenceName;
    s.n = static_cast<long>(v.rows());
    s.required = request.required;
    s.reached = bent.outcome == Outcome::Reached;
    s.factor = bent.method.factor;
    s.iterations = bent.method.iterations;
    s.step = r.method->step;
    s.steps = r.method->steps;
    s.converged = bent.method.converged;
    s.distance = bent.method.distance;
    s.smallestBefore = bent.smallestBefore;
    s.smallestAfter = bent.smallestAfter;
    s.provenSmallest = bent.provenSmallest;
    measureChanges(v, bent.matrix, s);
    run.matrix = std::move(bent.matrix);
    run.status = ExitAimMet;
    if (bent.notProved) {
        char value[32];
        std::snprintf(value, sizeof value, "%.6g", s.smallestAfter);
        run.status = ExitWrittenWithNote;
        run.message = std::string("the required smallest eigenvalue is not proved reached: the result's smallest "
                                  "eigenvalue is computed as ") +
                      value +
                      ", but no proof on the written values holds it at least the required value; that matrix is "
                      "written";
        if (bent.tooSpread) {
            char smallest[32];
            char largest[32];
            std::snprintf(smallest, sizeof smallest, "%.6g", v.diagonal().minCoeff());
            std::snprintf(largest, sizeof largest, "%.6g", v.diagonal().maxCoeff());
            run.message += std::string(" (the variances run from ") + smallest + " to " + largest +
                           ", wider than a decomposition on the covariance scale resolves: bend without --on "
                           "covariance)";
        }
    } else if (bent.unresolvedBelow) {
        char value[32];
        char floor[32];
        std::snprintf(value, sizeof value, "%.6g", s.smallestAfter);
        std::snprintf(floor, sizeof floor, "%.6g", *bent.unresolvedBelow);
        run.status = ExitWrittenWithNote;
        run.message = std::string("the result's smallest eigenvalue is ") + value +
                      ", far above the required value: a decomposition of this matrix resolves its eigenvalues "
                      "only to " + floor + ", to which the method raised them; that matrix is written";
        if (!request.onCorrelation)
            run.message += " (bend without --on covariance)";
    } else if (bent.outcome == Outcome::NotReached) {
        char factor[32];
        char value[32];
        std::snprintf(factor, sizeof factor, "%.*f", r.method->factorDecimals, s.factor.value_or(0));
        std::snprintf(value, sizeof value, "%.6g", s.smallestAfter);
        const std::string best = r.method->factorNote && s.factor
                                     ? std::string(r.method->factorNote) + ", " + factor + ", gives "
                                     : "the result has ";
        run.status = ExitWrittenWithNote;
        run.message = "the required smallest eigenvalue was not reached: " + best + "the smallest eigenvalue " +
                      value + "; that matrix is written";
    }
    return run;
}

}  // namespace

MemoryRun bendInMemory(const NamedMatrix& m, MemoryRequest request)
{
    try {
        return bendChecked(m, nullptr, request);
    } catch (const std::bad_alloc&) {
        return refused(ExitNotComputable, "not enough memory for a matrix of this order");
    }
}

MemoryRun bendInMemory(NamedMatrix& m, MemoryRequest request)
{
    try {
        return bendChecked(m, &m.values, request);
    } catch (const std::bad_alloc&) {
        return refused(ExitNotComputable, "not enough memory for a matrix of this order");
    }
}

std::optional<std::string> checkArguments(const ArgumentSettings& a, const ArgumentNames& names,
                                          MemoryRequest& request)
{
    const MethodEntry* method = a.method.empty() ? &methodTable().front() : findMethod(a.method);
    if (method == nullptr)
        return "unknown method " + quotedName(a.method) + "; the methods are " + methodNames();
    request.method = method;
    if (a.on == "correlation")
        request.onCorrelation = true;
    else if (a.on == "covariance")
        request.onCorrelation = false;
    else
        return names.on + " takes correlation or covariance, not " + quotedName(a.on);
    // Only a smallest eigenvalue above 0 makes a matrix positive definite.
    if (a.minEigenvalue && !(std::isfinite(*a.minEigenvalue) && *a.minEigenvalue > 0))
        return names.minEigenvalue + " must be a finite number above 0, as a positive definite matrix has every "
                                     "eigenvalue above 0";
    request.minEigenvalue = a.minEigenvalue;
    if (a.referenceGiven) {
        request.reference = ReferenceKind::Given;
        request.referenceName = "given";
    } else if (a.reference == "identity" || a.reference == "diagonal") {
        request.reference = a.reference == "identity" ? ReferenceKind::Identity : ReferenceKind::Diagonal;
        request.referenceName = a.reference;
    } else {
        return names.reference + " takes identity, diagonal or a matrix, not " + quotedName(a.reference);
    }
    if (a.referenceGiven && !method->usesReference)
        return names.reference + " is for " + names.method + " " + methodsWith(&MethodEntry::usesReference);
    if (a.weightsGiven || a.weightsAreGiven) {
        if (!method->takesWeights)
            return names.weights + " and " + names.weightsAre + " are for " + names.method + " " +
                   methodsWith(&MethodEntry::takesWeights);
        if (a.weightsAre == "precision")
            request.weightKind = WeightKind::Precision;
        else if (a.weightsAre == "count")
            request.weightKind = WeightKind::Count;
        else
            return names.weightsAre + " takes count or precision, not " + quotedName(a.weightsAre);
        if (!a.weightsGiven)
            return names.weightsAre + " needs " + names.weights;
    }
    if (a.maxIterations) {
        if (!method->takesMaxIterations)
            return names.maxIterations + " is for " + names.method + " " +
                   methodsWith(&MethodEntry::takesMaxIterations);
        const double k = *a.maxIterations;
        if (!(k == std::floor(k) && k <= 2147483647.0))
            return names.maxIterations + " must be a whole number";
        if (k < 0)
            return names.maxIterations + " must be 0 or more";
        request.maxIterations = static_cast<int>(k);
    }
    if (a.tolerance) {
        if (!method->takesTolerance)
            return names.tolerance + " is for " + names.method + " " + methodsWith(&MethodEntry::takesTolerance);
        if (!(std::isfinite(*a.tolerance) && *a.tolerance > 0))
            return names.tolerance + " must be a finite number above 0";
        request.tolerance = *a.tolerance;
    }
    if (a.accelerate) {
        if (!method->takesAcceleration)
            return names.accelerate + " is for " + names.method + " " +
                   methodsWith(&MethodEntry::takesAcceleration);
        // The program's --accelerate: Anderson acceleration over the last three steps.
        request.acceleration = 3;
    }
    request.threads = 1;
    if (a.threads) {
        const double k = *a.threads;
        if (!(k == std::floor(k) && k >= 1 && k <= 2147483647.0))
            return names.threads + " must be a whole number, 1 or more";
        request.threads = static_cast<int>(k);
    }
    request.threadsOption = names.threads;
    return std::nullopt;
}

namespace {

// A name as a message shows it: quoted, control bytes escaped, cut after
// 40 characters.
std::string shownName(const std::string& name)
{
    constexpr std::size_t Shown = 40;
    return name.size() <= Shown ? quotedName(name) : quotedName(name.substr(0, Shown)) + "...";
}

long firstOf(Positions p)
{
    return p == Positions::FromZero ? 0 : 1;
}

std::string numbered(std::size_t i, Positions p)
{
    return std::to_string(static_cast<long>(i) + firstOf(p));
}

std::string cellName(long i, long j, Positions p)
{
    const bool numpy = p == Positions::FromZero;
    std::string text(1, numpy ? '[' : '(');
    text += std::to_string(i + firstOf(p));
    text += ", ";
    text += std::to_string(j + firstOf(p));
    text += numpy ? ']' : ')';
    return text;
}

// The row names R and pandas make up for a table without its own.
bool madeUpRowNames(const std::vector<std::string>& names)
{
    for (int start : {1, 0}) {
        bool all = true;
        for (std::size_t i = 0; i < names.size() && all; ++i)
            all = names[i] == std::to_string(i + start);
        if (all)
            return true;
    }
    return false;
}

std::optional<std::string> namesProblem(const std::vector<std::string>& names, const std::string& what, Positions p)
{
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty())
            return what + ": trait " + numbered(i, p) + " has an empty name; every trait needs a name";
        for (unsigned char c : name)
            if (c < 0x20 || c == 0x7f)
                return what + ": the name " + shownName(name) + " of trait " + numbered(i, p) +
                       " holds a control character";
        const auto [at, added] = seen.emplace(name, i);
        if (!added)
            return what + ": the name " + shownName(name) + " is given to traits " + numbered(at->second, p) +
                   " and " + numbered(i, p);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> checkedMatrix(const double* values, long rows, long columns, long rowStride,
                                         long columnStride, const std::vector<std::string>& rowNames,
                                         const std::vector<std::string>& columnNames, bool (*missing)(double),
                                         const std::string& what, NamedMatrix& out, Positions positions)
{
    if (rows != columns)
        return what + " is not square: " + std::to_string(rows) + " rows and " + std::to_string(columns) + " columns";
    if (rows == 0)
        return "no data: " + what + " has no traits";
    const long n = rows;
    const auto at = [&](long i, long j) { return values[i * rowStride + j * columnStride]; };
    // In the binding's own order: the first value its user would come to.
    const bool alongRows = positions == Positions::FromZero;
    for (long outer = 0; outer < n; ++outer) {
        for (long inner = 0; inner < n; ++inner) {
            const long i = alongRows ? outer : inner;
            const long j = alongRows ? inner : outer;
            const double x = at(i, j);
            if (std::isfinite(x))
                continue;
            const std::string where = what + ": the value " + cellName(i, j, positions);
            if (missing != nullptr && missing(x))
                return where + " is a missing value; every value must be given";
            if (std::isnan(x))
                return where + " is not a number (a not-a-number); every value must be finite";
            return where + " is an infinity; every value must be finite";
        }
    }
    const std::vector<std::string>* names = nullptr;
    if (!rowNames.empty() && rowNames.size() != static_cast<std::size_t>(n))
        return what + " has " + std::to_string(rowNames.size()) + " row names for " + std::to_string(n) + " traits";
    if (!columnNames.empty() && columnNames.size() != static_cast<std::size_t>(n))
        return what + " has " + std::to_string(columnNames.size()) + " column names for " + std::to_string(n) +
               " traits";
    if (!columnNames.empty())
        names = &columnNames;
    if (!rowNames.empty()) {
        if (names == nullptr)
            names = &rowNames;
        else if (!madeUpRowNames(rowNames))
            for (std::size_t i = 0; i < rowNames.size(); ++i)
                if (rowNames[i] != columnNames[i])
                    return what + ": row " + numbered(i, positions) + " is named " + shownName(rowNames[i]) +
                           " but column " + numbered(i, positions) + " " + shownName(columnNames[i]) +
                           "; the rows and the columns must name the traits alike";
    }
    if (names != nullptr)
        if (const std::optional<std::string> problem = namesProblem(*names, what, positions))
            return problem;
    if (const std::optional<Asymmetry> a = firstAsymmetry(n, at))
        return asymmetryText(
            what, *a, names != nullptr ? *names : std::vector<std::string>(),
            [positions](long i, long j) { return cellName(i, j, positions); },
            [positions](long t) { return numbered(static_cast<std::size_t>(t), positions); });
    out.names = names != nullptr ? *names : std::vector<std::string>();
    out.values.resize(n, n);
    // The lower triangle, mirrored, as the reader takes a full matrix.
    for (long j = 0; j < n; ++j)
        for (long i = j; i < n; ++i)
            out.values(i, j) = out.values(j, i) = at(i, j);
    return std::nullopt;
}

}  // namespace vcbend
