// How finished lines show on the console: the first character of a line is
// a control position, and the line break of the last line of each write is
// held back so that the answer is typed on the question's line.
#pragma once

#include <string>
#include <vector>

struct ConsoleState {
    bool lineOpen = false;
};

// The bytes that show the lines of one write operation on standard output.
std::string consoleText(const std::vector<std::string>& lines, ConsoleState& state);

// The held-back line break, if any; written before anything else reaches
// the error stream or the raw prompts, and at the end of a run.
std::string closeLine(ConsoleState& state);
