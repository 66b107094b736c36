// The run of one program: the console, the two files and every way a run
// ends. A program calls startRun first; from then on any input or output
// error ends the run here with a diagnostic, so the dialogs and reports read
// as straight sequences of questions and lines.
#pragma once

#include <cstdio>
#include <span>
#include <string>

#include "layout.h"
#include "reader.h"

// Exit statuses.
constexpr int ExitRegular = 0;
constexpr int ExitInputOutputError = 1;
constexpr int ExitNotComputable = 2;

// `program` names the program in diagnostics.
void startRun(const char* program);
// The same on other streams, for harnesses that run a program in process:
// `onEnd` is called with the exit status instead of leaving the process,
// and must not return (it may throw back to the harness).
using RunEndHandler = void (*)(int status);
void startRun(const char* program, std::FILE* answers, std::FILE* console, std::FILE* errors, RunEndHandler onEnd);

// A write operation to the console (standard output, by the console rule).
void show(const Layout& layout, std::span<const Value> values = {});
void show(const Layout& layout, std::initializer_list<Value> values);
// A write operation to the report file.
void report(const Layout& layout, std::span<const Value> values = {});
void report(const Layout& layout, std::initializer_list<Value> values);

// Answers from standard input.
std::string answerChars(int w);
int answerInt(int w);
void answerFreeForm(std::span<const Target> targets);
double answerReal();

// Opens the input file and then the report file, by the 15-character names
// answered in the dialog (a blank name is asked for on the console).
void openFiles(const std::string& infile, const std::string& outfile);

// Reads from the input file.
std::string inputTitle();
void inputFreeForm(std::span<const Target> targets);
// The number of traits: one whole number, refused outside 1 .. MaxTraits.
int inputTraitCount();

// Ends the run: files closed and the report cut after its last line, the
// closing lines on the error stream, the wait on an interactive console.
[[noreturn]] void endRun(int status);
// Writes one line to the error stream, then ends the run with `status`.
[[noreturn]] void stopWithMessage(const std::string& message, int status);
