// The run's thread and the caller's share one small state under a mutex:
// the step last reported, whether the run has ended, and whether the
// caller asked it to stop. The run learns that it is asked to stop where it
// reports a step: the method's progress call throws, and the exception
// takes it out of every frame with their destructors run, so nothing is
// left behind but the copy of the matrix it worked on.
#include "vcbend/watched_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace vcbend {

namespace {

// How often the caller's thread is handed the step: often enough that
// Ctrl-C is answered at once, rarely enough to cost nothing.
constexpr auto WatchEvery = std::chrono::milliseconds(100);

struct Abandoned {};

struct Shared {
    std::mutex mutex;
    std::condition_variable ended;
    std::string step;
    bool done = false;
    std::atomic<bool> stop{false};
};

}  // namespace

std::optional<MemoryRun> bendInMemoryWatched(NamedMatrix& m, MemoryRequest request, const RunWatcher& watcher)
{
    Shared shared;
    // Named as the program's progress line names them.
    const std::string method = request.method != nullptr ? request.method->name : "vcbend";
    shared.step = method + " on " + std::to_string(m.values.rows()) + " traits";
    const std::function<void(const std::string&)> told = std::move(request.progress);
    request.progress = [&shared, &told, &method](const std::string& step) {
        if (shared.stop.load())
            throw Abandoned();
        if (told)
            told(step);
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.step = method + ": " + step;
    };
    std::optional<MemoryRun> run;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            run = bendInMemory(m, std::move(request));
        } catch (const Abandoned&) {
            run.reset();
        } catch (...) {
            failure = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.done = true;
        shared.ended.notify_all();
    });

    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(shared.mutex);
    while (!shared.done) {
        shared.ended.wait_for(lock, WatchEvery);
        if (shared.done)
            break;
        const std::string step = shared.step;
        lock.unlock();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        bool goOn = false;
        try {
            goOn = watcher(step, seconds);
        } catch (...) {
            // The run must end before anything it works on goes out of scope.
            shared.stop.store(true);
            worker.join();
            throw;
        }
        lock.lock();
        if (!goOn) {
            shared.stop.store(true);
            break;
        }
    }
    lock.unlock();
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if (shared.stop.load())
        return std::nullopt;
    return run;
}

}  // namespace vcbend
