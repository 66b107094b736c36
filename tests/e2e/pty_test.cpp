// partune on a pseudo-terminal, answered as a user would type: each answer
// is typed after its prompt shows. The screen must show the answer on the
// question's line with an empty line after it, and the run must wait for
// Enter after the closing lines.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

class Terminal {
public:
    explicit Terminal(const std::filesystem::path& folder)
    {
        child = forkpty(&master, nullptr, nullptr, nullptr);
        if (child == 0) {
            if (chdir(folder.c_str()) != 0)
                _exit(127);
            execl(PARTUNE_PATH, "partune", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Terminal()
    {
        if (child > 0 && !exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0)
            close(master);
    }
    bool started() const { return child > 0; }

    // Reads the screen until `text` has shown, at most a few seconds.
    bool waitFor(const std::string& text)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (screen.find(text, searched) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            if (!readSome(200))
                continue;
        }
        searched = screen.find(text, searched) + text.size();
        return true;
    }
    void type(const std::string& line) { ASSERT_EQ(write(master, line.data(), line.size()), (ssize_t)line.size()); }
    bool stillRunning()
    {
        readSome(300);
        return waitpid(child, &status, WNOHANG) == 0;
    }
    // Waits up to ten seconds for the child to exit. Once the program has
    // closed the terminal every poll returns at once with a hang-up, so the
    // wait is measured against the clock, never against a count of reads.
    int exitStatus()
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!exited) {
            if (waitpid(child, &status, WNOHANG) == child) {
                exited = true;
                break;
            }
            if (std::chrono::steady_clock::now() > deadline)
                break;
            if (!readSome(50))
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string screen;

private:
    bool readSome(int milliseconds)
    {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, milliseconds) <= 0)
            return false;
        char buffer[4096];
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0)
            return false;
        screen.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    int master = -1;
    pid_t child = -1;
    int status = 0;
    bool exited = false;
    std::size_t searched = 0;
};

TEST(InteractiveConsole, AnswersStandOnTheQuestionLineAndTheEndWaitsForEnter)
{
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("pty-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "traits.dat") << "Two traits\n2\n1.0\n0.75 2.25\n15.0\n6.25 33.75\n";
    {
        Terminal t(folder);
        ASSERT_TRUE(t.started());
        ASSERT_TRUE(t.waitFor("    Name of input file?  -->  "));
        t.type("traits.dat\n");
        ASSERT_TRUE(t.waitFor("Name of output file? -->  "));
        // The echo of Enter, then the held-back line break: one empty line.
        EXPECT_NE(t.screen.find("-->  traits.dat\r\n\r\n    Name of output file? -->  "), std::string::npos) << t.screen;
        t.type("report.txt\n");
        ASSERT_TRUE(t.waitFor("cr?           -->  "));
        t.type(".25\n");
        ASSERT_TRUE(t.waitFor("(2)  -->  "));
        t.type("2\n");
        ASSERT_TRUE(t.waitFor("between 0 and 1)       -->  "));
        t.type("0.5\n");
        ASSERT_TRUE(t.waitFor("Program Completed\r\nPress Enter to Continue.\r\n")) << t.screen;
        EXPECT_TRUE(t.stillRunning()) << "the run did not wait for Enter";
        t.type("\n");
        EXPECT_EQ(t.exitStatus(), 0);
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
