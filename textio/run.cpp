// One run of a program: the console, the input file, the report file, and
// every way a run ends. Input and output errors end the run here, with a
// diagnostic that names the problem and the file, so the dialogs and reports
// of the programs never have to look at a status.
#include "run.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "writer.h"

namespace {

// Lines of a C stream, of any length; a carriage return before the line
// feed belongs to the line end.
class StreamLines : public LineSource {
public:
    void attach(std::FILE* f) { stream = f; }
    bool nextLine(std::string& line) override
    {
        line.clear();
        if (stream == nullptr)
            return false;
        int c;
        bool any = false;
        while ((c = std::getc(stream)) != EOF) {
            any = true;
            if (c == '\n')
                break;
            line += static_cast<char>(c);
        }
        if (!any) {
            error = std::ferror(stream) != 0;
            savedErrno = errno;
            return false;
        }
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        ++number;
        return true;
    }
    bool failed() const override { return error; }
    int readErrno() const { return savedErrno; }

private:
    std::FILE* stream = nullptr;
    bool error = false;
    int savedErrno = 0;
};

struct Run {
    const char* program = "program";
    std::FILE* consoleOut = stdout;
    std::FILE* errorsOut = stderr;
    std::FILE* answersIn = stdin;
    RunEndHandler endHandler = nullptr;
    ConsoleState console;
    StreamLines answers;
    StreamLines input;
    std::FILE* inputFile = nullptr;
    std::string inputName;
    std::FILE* reportFile = nullptr;
    std::string reportName;
    long long reportBytes = 0;
    bool ending = false;
};

Run run;

void toStdout(const std::string& bytes)
{
    if (bytes.empty())
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), run.consoleOut);
    std::fflush(run.consoleOut);
}

void toStderr(const std::string& line)
{
    toStdout(closeLine(run.console));
    std::fputs(line.c_str(), run.errorsOut);
    std::fputc('\n', run.errorsOut);
    std::fflush(run.errorsOut);
}

void diagnose(const std::string& text) { toStderr(std::string(run.program) + ": " + text); }

[[noreturn]] void failRun(const std::string& text)
{
    diagnose(text);
    endRun(ExitInputOutputError);
}

// Names and tokens come from the user's files and answers: bytes that are
// not printable are shown as \xNN, so a diagnostic never sends control
// sequences to the terminal.
std::string printable(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string shown;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            shown += static_cast<char>(c);
        } else {
            shown += "\\x";
            shown += digits[c >> 4];
            shown += digits[c & 15];
        }
    }
    return shown;
}

std::string quoted(const std::string& name)
{
    std::string shown(1, '\'');
    shown += printable(name);
    shown += '\'';
    return shown;
}

std::string trimmedName(const std::string& answer)
{
    std::size_t end = answer.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : answer.substr(0, end + 1);
}

[[noreturn]] void failRead(const ReadResult& r, const StreamLines& source, const std::string& where,
                           const std::string& ended)
{
    switch (r.status) {
    case ReadStatus::EndOfSource:
        failRun(where + ": " + ended);
    case ReadStatus::ReadError:
        failRun(where + ": cannot be read: " + std::strerror(source.readErrno() ? source.readErrno() : EIO));
    case ReadStatus::BadToken:
    case ReadStatus::Ok:
        break;
    }
    failRun(where + ", line " + std::to_string(source.lineNumber()) + ": " + quoted(r.token) + " " + r.why);
}

void checkConsole(const ReadResult& r)
{
    if (r.status != ReadStatus::Ok)
        failRead(r, run.answers, "console (standard input)", "the input ended while an answer was expected");
}

void checkInput(const ReadResult& r)
{
    if (r.status != ReadStatus::Ok)
        failRead(r, run.input, "input file " + quoted(run.inputName),
                 "the file ended after line " + std::to_string(run.input.lineNumber()) +
                     ", before all values were read");
}

// A blank file name is asked for once more on the console, with the unit
// number of the file, for as long as the answer stays blank.
std::string askFileName(int unit)
{
    toStdout(closeLine(run.console));
    for (;;) {
        toStdout("Please enter file name\n UNIT " + std::to_string(unit) + ":");
        std::string line;
        if (!run.answers.nextLine(line))
            checkConsole({run.answers.failed() ? ReadStatus::ReadError : ReadStatus::EndOfSource, {}, {}});
        constexpr std::size_t LongestName = 255;
        std::string name = trimmedName(line.substr(0, LongestName));
        if (!name.empty())
            return name;
    }
}

bool isFolder(std::FILE* f)
{
    struct stat st {};
    return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

bool closeReport()
{
    if (run.reportFile == nullptr)
        return true;
    std::FILE* f = run.reportFile;
    run.reportFile = nullptr;
    bool ok = std::fflush(f) == 0;
    int savedErrno = errno;
    // Written over in place: cut after the last line, but only when the
    // report was written; a run that ended early leaves the old file alone.
    struct stat st {};
    if (ok && run.reportBytes > 0 && fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) {
        ok = ftruncate(fileno(f), static_cast<off_t>(run.reportBytes)) == 0;
        savedErrno = errno;
    }
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok)
        diagnose("report file " + quoted(run.reportName) + ": write failed: " + std::strerror(savedErrno));
    return ok;
}

}  // namespace

void startRun(const char* program) { startRun(program, stdin, stdout, stderr, nullptr); }

void startRun(const char* program, std::FILE* answers, std::FILE* console, std::FILE* errors, RunEndHandler onEnd)
{
    run = Run();
    run.program = program;
    run.answersIn = answers;
    run.consoleOut = console;
    run.errorsOut = errors;
    run.endHandler = onEnd;
    run.answers.attach(answers);
}

void show(const Layout& layout, std::span<const Value> values)
{
    toStdout(consoleText(layOut(layout, values), run.console));
}

void show(const Layout& layout, std::initializer_list<Value> values)
{
    show(layout, std::span<const Value>(values.begin(), values.size()));
}

void report(const Layout& layout, std::span<const Value> values)
{
    for (const std::string& line : layOut(layout, values)) {
        std::string stored = line + "\r\n";
        if (run.reportFile == nullptr || std::fwrite(stored.data(), 1, stored.size(), run.reportFile) != stored.size())
            failRun("report file " + quoted(run.reportName) + ": write failed: " + std::strerror(errno ? errno : EIO));
        run.reportBytes += static_cast<long long>(stored.size());
    }
}

void report(const Layout& layout, std::initializer_list<Value> values)
{
    report(layout, std::span<const Value>(values.begin(), values.size()));
}

std::string answerChars(int w)
{
    std::string answer;
    checkConsole(readAnswerChars(run.answers, w, answer));
    return answer;
}

int answerInt(int w)
{
    int answer = 0;
    checkConsole(readAnswerInt(run.answers, w, answer));
    return answer;
}

void answerFreeForm(std::span<const Target> targets) { checkConsole(readFreeForm(run.answers, targets)); }

double answerReal()
{
    double v = 0;
    Target t = realTarget(v);
    answerFreeForm(std::span<const Target>(&t, 1));
    return v;
}

void openFiles(const std::string& infile, const std::string& outfile)
{
    run.inputName = trimmedName(infile);
    if (run.inputName.empty())
        run.inputName = askFileName(80);
    // A missing input file is not created: an empty file left behind by a
    // mistyped name helps nobody.
    run.inputFile = std::fopen(run.inputName.c_str(), "rb");
    if (run.inputFile == nullptr)
        failRun("input file " + quoted(run.inputName) + " cannot be opened: " + std::strerror(errno));
    if (isFolder(run.inputFile))
        failRun("input file " + quoted(run.inputName) + " cannot be read: it is a folder");
    run.input.attach(run.inputFile);

    run.reportName = trimmedName(outfile);
    if (run.reportName.empty())
        run.reportName = askFileName(81);
    // An existing report is written over from its start and cut at the end.
    run.reportFile = std::fopen(run.reportName.c_str(), "r+b");
    if (run.reportFile == nullptr && errno == ENOENT)
        run.reportFile = std::fopen(run.reportName.c_str(), "w+b");
    if (run.reportFile == nullptr)
        failRun("report file " + quoted(run.reportName) + " cannot be opened: " + std::strerror(errno));
}

std::string inputTitle()
{
    std::string title;
    checkInput(readTitle(run.input, title));
    return title;
}

void inputFreeForm(std::span<const Target> targets) { checkInput(readFreeForm(run.input, targets)); }

int inputTraitCount()
{
    int n = 0;
    Target t = intTarget(n);
    inputFreeForm(std::span<const Target>(&t, 1));
    if (n < 1 || n > MaxTraits)
        failRun("input file " + quoted(run.inputName) + ": the number of traits is " + std::to_string(n) +
                "; it must be 1 to " + std::to_string(MaxTraits));
    return n;
}

void endRun(int status)
{
    if (run.ending)
        std::_Exit(status);  // a failure while ending ends at once
    run.ending = true;
    if (run.inputFile != nullptr) {
        std::fclose(run.inputFile);
        run.inputFile = nullptr;
        run.input.attach(nullptr);
    }
    // A report that could not be completed must not look like success.
    if (!closeReport() && status == ExitRegular)
        status = ExitInputOutputError;
    toStdout(closeLine(run.console));
    std::fputs("Program Completed\nPress Enter to Continue.\n", run.errorsOut);
    std::fflush(run.errorsOut);
    if (isatty(fileno(run.answersIn)) && isatty(fileno(run.errorsOut))) {
        std::string ignored;
        run.answers.nextLine(ignored);
    }
    if (run.endHandler != nullptr) {
        run.ending = false;
        run.endHandler(status);
    }
    std::exit(status);
}

void stopWithMessage(const std::string& message, int status)
{
    toStderr(message);
    endRun(status);
}
