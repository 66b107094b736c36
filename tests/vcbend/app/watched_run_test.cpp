// The run the bindings watch from their own thread: the same result as the
// run in the caller's thread, ended early when the watcher says so, and an
// exception of the watcher's raised only after the run has stopped.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "vcbend/in_memory.h"
#include "vcbend/matrix_csv.h"
#include "vcbend/summary.h"
#include "vcbend/watched_run.h"

namespace vcbend {
namespace {

// A correlation matrix made indefinite by noise off the diagonal: nearest
// takes several Newton steps, each a decomposition.
NamedMatrix indefinite(long n)
{
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal;
    Eigen::MatrixXd f(n, n / 3);
    for (long j = 0; j < f.cols(); ++j)
        for (long i = 0; i < n; ++i)
            f(i, j) = normal(random);
    Eigen::MatrixXd v = f * f.transpose();
    const Eigen::VectorXd s = v.diagonal().cwiseSqrt().cwiseInverse();
    Eigen::MatrixXd c = s.asDiagonal() * v * s.asDiagonal();
    for (long j = 0; j < n; ++j)
        for (long i = j + 1; i < n; ++i)
            c(i, j) = c(j, i) = c(i, j) + 0.05 * normal(random);
    c.diagonal().setOnes();
    NamedMatrix m;
    m.values = c;
    return m;
}

MemoryRequest nearest(std::atomic<int>& steps)
{
    ArgumentSettings a;
    a.method = "nearest";
    MemoryRequest request;
    EXPECT_FALSE(checkArguments(a, ArgumentNames{}, request));
    request.progress = [&steps](const std::string&) { ++steps; };
    return request;
}

TEST(WatchedRun, GivesTheRunsOwnBitsAndTellsTheStepsAsTheProgramNamesThem)
{
    const NamedMatrix m = indefinite(300);
    std::atomic<int> steps{0};
    NamedMatrix lent = m;
    const MemoryRun direct = bendInMemory(lent, nearest(steps));
    const int directSteps = steps.exchange(0);
    std::vector<std::string> seen;
    lent = m;
    const std::optional<MemoryRun> watched =
        bendInMemoryWatched(lent, nearest(steps), [&seen](const std::string& step, double seconds) {
            EXPECT_GE(seconds, 0.0);
            seen.push_back(step);
            return true;
        });
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->status, direct.status);
    EXPECT_EQ(matrixCsv(watched->matrix, {}), matrixCsv(direct.matrix, {}));
    EXPECT_EQ(summaryJson(watched->summary, {}), summaryJson(direct.summary, {}));
    EXPECT_EQ(steps.load(), directSteps);
    for (const std::string& step : seen)
        EXPECT_TRUE(step == "nearest on 300 traits" || step.rfind("nearest: ", 0) == 0) << step;
}

TEST(WatchedRun, EndsAtTheMethodsNextStepWhenTheWatcherSaysSo)
{
    const NamedMatrix m = indefinite(900);
    std::atomic<int> steps{0};
    NamedMatrix lent = m;
    ASSERT_EQ(bendInMemory(lent, nearest(steps)).status, 0);
    const int whole = steps.exchange(0);
    ASSERT_GE(whole, 3);
    lent = m;
    int asked = 0;
    const std::optional<MemoryRun> watched = bendInMemoryWatched(lent, nearest(steps), [&asked](const std::string&, double) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(watched);
    EXPECT_EQ(asked, 1);
    // Stopped at the step after the watcher's first call (a tenth of a
    // second in), not run to the end.
    EXPECT_LT(steps.load(), whole);
}

TEST(WatchedRun, AWatchersExceptionIsThrownOnceTheRunHasStopped)
{
    std::atomic<int> steps{0};
    const auto runAndLeave = [&steps] {
        // Freed as the exception leaves: a run still going would read freed
        // storage (AddressSanitizer says so) and tell more steps.
        NamedMatrix m = indefinite(900);
        bendInMemoryWatched(m, nearest(steps),
                            [](const std::string&, double) -> bool { throw std::runtime_error("enough"); });
    };
    EXPECT_THROW(runAndLeave(), std::runtime_error);
    const int atThrow = steps.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(steps.load(), atThrow);
}

}  // namespace
}  // namespace vcbend
