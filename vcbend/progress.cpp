// The line is redrawn by a thread of its own four times a second, so the
// elapsed time moves on even while one long decomposition runs and the
// method has nothing new to say.
#include "vcbend/progress.h"

namespace vcbend {

namespace {

// From this far into the run on; a run that ends sooner shows nothing.
constexpr auto ShowAfter = std::chrono::milliseconds(1000);
constexpr auto RedrawEvery = std::chrono::milliseconds(250);
// Longer steps are cut, so that the line stays one line on a narrow terminal.
constexpr std::size_t Widest = 72;

}  // namespace

ProgressLine::ProgressLine(std::FILE* terminal, bool shown)
    : terminal_(terminal), shown_(shown), start_(std::chrono::steady_clock::now())
{
    if (shown_)
        redraw_ = std::thread([this] { redrawLoop(); });
}

ProgressLine::~ProgressLine()
{
    if (!shown_)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        clearLocked();
    }
    wake_.notify_all();
    redraw_.join();
}

void ProgressLine::set(std::string step)
{
    if (!shown_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = std::move(step);
}

void ProgressLine::hide()
{
    if (!shown_)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    step_.clear();
    clearLocked();
}

void ProgressLine::redrawLoop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, RedrawEvery);
        if (!stopping_ && !step_.empty() && std::chrono::steady_clock::now() - start_ >= ShowAfter)
            drawLocked();
    }
}

std::string progressText(const std::string& step, double seconds)
{
    std::string text = "vcbend: " + step;
    if (text.size() > Widest)
        text.resize(Widest);
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, ", %.0f s", seconds);
    text += elapsed;
    return text;
}

void ProgressLine::drawLocked()
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text = progressText(step_, seconds);
    // Back to the line's start, the text, blanks over the rest of the old
    // line (no terminal escapes: every console shows these alike).
    const std::size_t cover = onScreen_ > text.size() ? onScreen_ - text.size() : 0;
    std::fprintf(terminal_, "\r%s%s", text.c_str(), std::string(cover, ' ').c_str());
    std::fflush(terminal_);
    onScreen_ = text.size() + cover;
}

void ProgressLine::clearLocked()
{
    if (onScreen_ == 0)
        return;
    std::fprintf(terminal_, "\r%s\r", std::string(onScreen_, ' ').c_str());
    std::fflush(terminal_);
    onScreen_ = 0;
}

}  // namespace vcbend
