// The console rule. A blank control position means "start on a fresh line":
// a carriage return when the cursor is already at the start of one, or the
// held-back line break when the last line shown still waits for it.
#include "console.h"

std::string consoleText(const std::vector<std::string>& lines, ConsoleState& state)
{
    std::string out;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        bool last = k + 1 == lines.size();
        if (line.empty() && !last) {
            if (state.lineOpen)
                out += '\n';
            out += '\n';
            state.lineOpen = false;
            continue;
        }
        out += state.lineOpen ? '\n' : '\r';
        if (!line.empty())
            out.append(line, 1, std::string::npos);
        if (last) {
            state.lineOpen = true;
        } else {
            out += '\n';
            state.lineOpen = false;
        }
    }
    return out;
}

std::string closeLine(ConsoleState& state)
{
    if (!state.lineOpen)
        return {};
    state.lineOpen = false;
    return "\n";
}
