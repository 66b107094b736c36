// The run in its order: the command line; the input (and a reference file)
// read whole, its text freed before the bending; the bending; the output
// files written (the result a piece at a time) and committed; the summary on
// the error stream; the exit status. Every refusal is one line
// "vcbend: ..." on the error stream.
#include "vcbend/program.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "textio/printable.h"
#include "vcbend/in_memory.h"
#include "vcbend/input/matrix_reader.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/methods/symmetric.h"
#include "vcbend/options.h"
#include "vcbend/output_files.h"
#include "vcbend/progress.h"
#include "vcbend/summary.h"

namespace vcbend {

namespace {

void say(const std::string& line)
{
    std::fputs(("vcbend: " + line + "\n").c_str(), stderr);
}

// The most a run reads of one file: a full matrix of order 7,000 with
// every value in 20 characters. An endless input (/dev/zero, a runaway
// pipe) ends here, said as such, rather than where memory runs out.
constexpr std::size_t LongestInput = std::size_t(1) << 30;

// How a diagnostic names a file read: "-" is standard input.
std::string readName(const std::string& name) { return name == "-" ? "standard input" : quotedName(name); }

// The whole file, or "-" for standard input; false with `error` set.
bool readWhole(const std::string& name, std::string& bytes, std::string& error)
{
    std::FILE* f = name == "-" ? stdin : platform::openFile(name, "rb");
    if (f == nullptr) {
        error = quotedName(name) + ": " + std::strerror(errno);
        return false;
    }
    const auto close = [&] {
        if (f != stdin)
            std::fclose(f);
    };
    // A file's size, where it has one, is room made at once: a large
    // matrix is tens of megabytes, and growing to it copies it over and over.
    if (f != stdin && std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size > 0 && static_cast<unsigned long>(size) > LongestInput) {
            close();
            error = readName(name) + ": " + std::to_string(size) + " bytes, more than the " +
                    std::to_string(LongestInput) + " bytes vcbend reads of a file";
            return false;
        }
        std::rewind(f);
        try {
            if (size > 0)
                bytes.reserve(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            // Read as it comes; the memory it needs may still be there.
        }
    }
    char block[1 << 16];
    std::size_t got;
    errno = 0;
    try {
        while ((got = std::fread(block, 1, sizeof block, f)) > 0) {
            if (bytes.size() + got > LongestInput) {
                close();
                error = readName(name) + ": longer than the " + std::to_string(LongestInput) +
                        " bytes vcbend reads of a file (an endless input?)";
                return false;
            }
            bytes.append(block, got);
        }
    } catch (const std::bad_alloc&) {
        close();
        const std::size_t read = bytes.size();
        std::string().swap(bytes);
        error = readName(name) + ": not enough memory to read it whole (" + std::to_string(read) + " bytes read)";
        return false;
    }
    const bool failed = std::ferror(f) != 0;
    const int failure = errno ? errno : EIO;
    close();
    if (failed) {
        error = quotedName(name) + ": " + std::strerror(failure);
        return false;
    }
    return true;
}

struct Input {
    NamedMatrix matrix;
    Eigen::MatrixXd reference;  // from a reference file
    std::vector<std::string> referenceNames;
    NamedMatrix weights;  // from a weights file
    // The legacy programs' notes on the legacy files read, each once (a
    // file that is both the matrix and the reference is noted once).
    std::vector<std::string> notes;
};

void addNotes(std::vector<std::string>& notes, const std::vector<std::string>& more)
{
    for (const std::string& note : more)
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
}

// Reads MATRIX and a reference file; throws InputError, or returns false
// with `error` set when a file cannot be read at all.
bool readInput(const Options& o, bool referenceFile, Input& in, std::string& error)
{
    std::string bytes;
    if (!readWhole(o.matrix, bytes, error))
        return false;
    // The readers show "-" as standard input, without quotes.
    const std::string& inputName = o.matrix;
    if (o.legacy) {
        LegacyInput legacy = readLegacy(bytes, inputName);
        if (legacy.matrices.empty())
            throw InputError(inputName, 0, "no matrix in the file");
        in.matrix.values = std::move(legacy.matrices.front());
        addNotes(in.notes, legacy.notes);
    } else
        in.matrix = readMatrix(bytes, inputName);
    if (!o.weights.empty()) {
        std::string weightBytes;
        if (o.weights == o.matrix && o.matrix == "-") {
            weightBytes = bytes;
        } else if (!readWhole(o.weights, weightBytes, error)) {
            error = "weights file " + error;
            return false;
        }
        in.weights = readMatrix(weightBytes, o.weights);
    }
    if (!referenceFile)
        return true;
    std::string refBytes;
    if (o.reference == o.matrix && o.matrix == "-") {
        refBytes = bytes;
    } else if (!readWhole(o.reference, refBytes, error)) {
        error = "reference file " + error;
        return false;
    }
    if (o.legacy) {
        // The reference of covtune's input file is its second matrix.
        LegacyInput legacy = readLegacy(refBytes, o.reference);
        if (legacy.matrices.empty())
            throw InputError(o.reference, 0, "no matrix in the file");
        in.reference = std::move(legacy.matrices.back());
        addNotes(in.notes, legacy.notes);
    } else {
        NamedMatrix r = readMatrix(refBytes, o.reference);
        in.reference = std::move(r.values);
        in.referenceNames = std::move(r.names);
    }
    return true;
}

}  // namespace

namespace {

int runChecked(int argc, const char* const* argv, platform::ClosedStreams closedAtStart);

}  // namespace

int runProgram(int argc, const char* const* argv, platform::ClosedStreams closedAtStart)
{
    // A matrix of an order beyond the machine's memory.
    try {
        return runChecked(argc, argv, closedAtStart);
    } catch (const std::bad_alloc&) {
        say("not enough memory for a matrix of this order");
        return ExitNotComputable;
    }
}

namespace {

int runChecked(int argc, const char* const* argv, platform::ClosedStreams closedAtStart)
{
    const CommandLine command = parseCommandLine(argc, argv);
    switch (command.request) {
    case Request::Help:
        std::fputs(helpText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? ExitAimMet : ExitInputOutputError;
    case Request::Version:
        std::fputs(versionText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? ExitAimMet : ExitInputOutputError;
    case Request::UsageError:
        say(command.error);
        return ExitInputOutputError;
    case Request::Run:
        break;
    }
    const Options& o = command.options;
    const MethodEntry* method = findMethod(o.method);
    const bool referenceFile = method->usesReference && o.reference != "identity" && o.reference != "diagonal";
    const ReferenceKind reference = o.reference == "identity"   ? ReferenceKind::Identity
                                    : o.reference == "diagonal" ? ReferenceKind::Diagonal
                                                                : ReferenceKind::Given;

    // Results never replace what the run reads, nor each other, under any
    // name: every output is opened, and refused, before anything is read.
    OutputFiles outputs(closedAtStart);
    outputs.addRead(o.matrix, "input file");
    if (referenceFile)
        outputs.addRead(o.reference, "reference file");
    if (!o.weights.empty())
        outputs.addRead(o.weights, "weights file");
    for (const std::string* name : {&o.output, &o.summary}) {
        if (name->empty())
            continue;
        if (const std::optional<std::string> problem = outputs.open(*name, name == &o.output ? "output file" : "summary file")) {
            say(*problem);
            return ExitInputOutputError;
        }
    }

    // Shown on a terminal only, from about a second on; hidden before
    // anything else is printed.
    ProgressLine progress(stderr, !o.quiet && platform::isInteractive(stderr));
    progress.set("reading " + o.matrix);
    Input in;
    try {
        std::string error;
        const bool read = readInput(o, referenceFile, in, error);
        progress.hide();
        if (!read) {
            say(error);
            return ExitInputOutputError;
        }
    } catch (const InputError& e) {
        progress.hide();
        say(e.what());
        return ExitInputOutputError;
    }
    // As the legacy programs give them, while the files are read; the run
    // then ends with the status of a note.
    for (const std::string& note : in.notes)
        say(note);
    MemoryRequest memory;
    memory.method = method;
    memory.onCorrelation = o.onCorrelation;
    memory.minEigenvalue = o.minEigenvalue;
    memory.reference = reference;
    memory.referenceName = o.reference;
    if (referenceFile)
        memory.givenReference = SideMatrix{{in.referenceNames, std::move(in.reference)},
                                           "reference file " + quotedName(o.reference)};
    if (!o.weights.empty())
        memory.weights = SideMatrix{std::move(in.weights), "weights file " + quotedName(o.weights)};
    memory.weightKind = o.weightsArePrecisions ? WeightKind::Precision : WeightKind::Count;
    memory.maxIterations = o.maxIterations;
    memory.tolerance = o.tolerance;
    // Anderson's memory: 3 steps, in the middle of what pays (2 to 5).
    memory.acceleration = o.accelerate ? 3 : 0;
    memory.threads = o.threads;
    memory.remark = [&progress](const std::string& line) {
        progress.hide();
        say(line);
    };
    const std::string methodName = method->name;
    progress.set(methodName + " on " + std::to_string(in.matrix.values.rows()) + " traits");
    memory.progress = [&progress, &methodName](const std::string& step) { progress.set(methodName + ": " + step); };
    MemoryRun run = bendInMemory(in.matrix, std::move(memory));
    progress.hide();
    if (run.status == ExitInputOutputError || run.status == ExitNotComputable) {
        say(run.message);
        return run.status;
    }

    // The input is not needed beyond here.
    in.matrix.values = Eigen::MatrixXd();
    const std::vector<std::string>& names = in.matrix.names;
    // The result's text in pieces of whole rows, never whole: at two to
    // three times the matrix it would be the largest thing the run holds.
    // (Held whole only where the output is written in place at the commit,
    // standard output among them: there in room made once.)
    outputs.reserve(o.output, "output file", longestMatrixCsv(run.matrix, names));
    std::optional<std::string> failure;
    writeMatrixCsv(run.matrix, names, [&](std::string_view piece) {
        failure = outputs.write(o.output, "output file", piece);
        return !failure;
    });
    if (!failure && !o.summary.empty())
        failure = outputs.write(o.summary, "summary file", summaryJson(run.summary, names));
    if (!failure) {
        progress.set("writing " + o.output);
        failure = outputs.commit();
        progress.hide();
    }
    if (failure) {
        say(*failure);
        return ExitInputOutputError;
    }
    std::fputs(summaryText(run.summary, names).c_str(), stderr);
    if (run.status == ExitWrittenWithNote) {
        say("note: " + run.message);
        return ExitWrittenWithNote;
    }
    return in.notes.empty() ? ExitAimMet : ExitWrittenWithNote;
}

}  // namespace

}  // namespace vcbend
