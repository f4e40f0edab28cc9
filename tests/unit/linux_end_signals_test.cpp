// The Linux saver's end signals: a SIGTERM while the package loads ends the
// process at once; once the window exists it closes the window instead.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "platforms/linux-desktop/EndSignals.h"
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"

namespace vantolux {
namespace {

volatile sig_atomic_t closeAsked = 0;
void askClose() { closeAsked = 1; }

constexpr int kClosedExit = 5;  // the child's "the window was told to close"
constexpr int kNotEnded = 7;    // the child's "nothing ended the load"

// Runs a saver's phases in a child: a load (`loading`: the long one, else a
// quick one followed by the window's loop), tells the parent through `ready`
// when it is in the phase, and exits with what ended it.
[[noreturn]] void child(bool loading, int ready) {
    installEndSignals(askClose);
    std::FILE* quiet = std::fopen("/dev/null", "w");
    TerminalLoadingDisplay display(quiet);
    display.run([&](LoadingProgress&) {
        if (!loading) return;
        if (write(ready, "L", 1) != 1) _exit(2);
        for (int i = 0; i < 200; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    });
    if (loading) _exit(kNotEnded);
    if (write(ready, "W", 1) != 1) _exit(2);
    for (int i = 0; i < 200 && !closeAsked; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    _exit(closeAsked ? kClosedExit : kNotEnded);
}

// The child's exit code, or -1 when it did not end within `seconds`.
int waitFor(pid_t pid, double seconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

TEST(EndSignalsTest, AnEndSignalEndsALoadAtOnceAndClosesTheWindowAfterIt) {
    struct Case {
        const char* phase;
        bool loading;
        int signal;
        int exitCode;
    };
    const Case cases[] = {
        {"loading, SIGTERM", true, SIGTERM, 0},
        {"loading, Ctrl-C", true, SIGINT, 0},
        {"window, SIGTERM", false, SIGTERM, kClosedExit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(pipeEnds[0]);
            child(c.loading, pipeEnds[1]);
        }
        close(pipeEnds[1]);
        char phase = 0;
        ASSERT_EQ(read(pipeEnds[0], &phase, 1), 1);
        close(pipeEnds[0]);
        kill(pid, c.signal);
        // The load would take ten seconds; ending promptly is well within two.
        EXPECT_EQ(waitFor(pid, 2.0), c.exitCode);
    }
}

} // namespace
} // namespace vantolux
