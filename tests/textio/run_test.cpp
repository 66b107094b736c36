// Answers read as reals through the run: a null value or a slash keeps the
// variable's value, and a decimal comma is noted on the console.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "textio/run.h"

namespace {

struct Ended {
    int status;
};

[[noreturn]] void ended(int status) { throw Ended{status}; }

std::string contents(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    for (int c; (c = std::getc(f)) != EOF;)
        text += static_cast<char>(c);
    return text;
}

// A run whose answers are the given text, with the console and the error
// stream kept in temporary files.
struct RunOn {
    std::FILE* answers = std::tmpfile();
    std::FILE* console = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Run run;
    explicit RunOn(const std::string& text) : run("test", answers, console, errors, ended)
    {
        std::fputs(text.c_str(), answers);
        std::rewind(answers);
    }
    ~RunOn()
    {
        std::fclose(answers);
        std::fclose(console);
        std::fclose(errors);
    }
};

const std::string commaNote = "    Note: a comma ends a number here; write decimals with a point.";

struct RealAnswerCase {
    const char* answer;
    double before;
    double want;
    bool noted;
};

const RealAnswerCase realAnswerCases[] = {
    {"0.5\n", -1.0, 0.5, false},
    {"/\n", -1.0, -1.0, false},
    {",\n", -1.0, -1.0, false},
    {"1*\n", 0.25, 0.25, false},
    {"\n  \n/ 7\n", -1.0, -1.0, false},  // empty lines are skipped
    {"0,5\n", -1.0, 0.0, true},
    {"1,25 9\n", -1.0, 1.0, true},
    {"0, 5\n", -1.0, 0.0, false},
    {"0,x\n", -1.0, 0.0, false},
    {"0,-5\n", -1.0, 0.0, false},
};

TEST(RunAnswerReal, NullAndSlashKeepTheValueAndADecimalCommaIsNoted)
{
    for (const RealAnswerCase& c : realAnswerCases) {
        RunOn on(c.answer);
        double v = c.before;
        on.run.answerReal(v);
        EXPECT_EQ(v, c.want) << c.answer;
        const std::string console = contents(on.console);
        EXPECT_EQ(console.find(commaNote) != std::string::npos, c.noted) << c.answer << console;
        EXPECT_EQ(contents(on.errors), "") << c.answer;
    }
}

TEST(RunAnswerReal, TheNoteComesAfterTheAnswerOnItsOwnLine)
{
    const Layout prompt{skip(5), text("factor?  -->  ")};
    RunOn on("0,5\n");
    double v = -1;
    on.run.show(prompt);
    on.run.answerReal(v);
    EXPECT_EQ(contents(on.console), "\r    factor?  -->  \n" + commaNote);
}

TEST(RunAnswerReal, AnEndOfTheAnswersEndsTheRunAndKeepsTheValue)
{
    RunOn on("\n");
    double v = 0.75;
    try {
        on.run.answerReal(v);
        FAIL() << "the run did not end";
    } catch (const Ended& e) {
        EXPECT_EQ(e.status, ExitInputOutputError);
    }
    EXPECT_EQ(v, 0.75);
}

}  // namespace
