// What a long run is doing, on one line of standard error that is
// overwritten as it goes: the step ("nearest: Newton step 3, residual
// 2.1e-09") and the time since the run started. Shown only on a terminal,
// only from about a second into the run (a quick run prints nothing more
// than it always did), and cleared before anything else is printed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

namespace vcbend {

// The line's text: "vcbend: " and the step, cut to fit one narrow line,
// and the seconds so far ("vcbend: nearest: Newton step 3, ..., 12 s"). The
// bindings draw the same text in their own consoles.
std::string progressText(const std::string& step, double seconds);

class ProgressLine {
public:
    // `shown` false (not a terminal, --quiet) makes every call do nothing.
    ProgressLine(std::FILE* terminal, bool shown);
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // The step now under way; the line shows it from the next redraw.
    void set(std::string step);
    // The line cleared and nothing shown until the next set().
    void hide();

private:
    void redrawLoop();
    void drawLocked();
    void clearLocked();

    std::FILE* terminal_;
    bool shown_;
    std::chrono::steady_clock::time_point start_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::string step_;
    std::size_t onScreen_ = 0;  // the characters the line now shows
    bool stopping_ = false;
    std::thread redraw_;
};

}  // namespace vcbend
