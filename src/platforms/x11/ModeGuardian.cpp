#include "platforms/x11/ModeGuardian.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platforms/x11/PrimaryModeChange.h"
#include "platforms/x11/XRandROutputControl.h"

namespace vantolux {

namespace {

constexpr char kReady = 'r';     // guardian → saver: the layout is known
constexpr char kRestored = 'd';  // saver → guardian: nothing to do
constexpr int kReadyWaitMs = 5000;

// The guardian itself, in the forked child: what it inherited (the saver's X
// connection, its lock, its files) is closed first, so only the pipe ties
// it to the saver. Never returns.
[[noreturn]] void guard(const std::string& displayName, int fromSaver, int toSaver) {
    // A Ctrl-C or SIGTERM meant for the saver must not end its guardian too.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, SIG_IGN);
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != fromSaver && fd != toSaver) close(fd);
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) _exit(1);
    XRandROutputControl control(display);
    PrimaryModeChange layout(control);
    const bool known = layout.remember();
    const char ready = kReady;
    if (!known || write(toSaver, &ready, 1) != 1) _exit(1);
    close(toSaver);
    char said = 0;
    ssize_t got;
    do got = read(fromSaver, &said, 1);
    while (got < 0 && errno == EINTR);
    if (got == 1 && said == kRestored) _exit(0);
    // The saver ended without putting the layout back.
    layout.restore();
    XSync(display, False);
    XCloseDisplay(display);
    _exit(0);
}

} // namespace

ModeGuardian::~ModeGuardian() {
    // Ending without `restored`: the guardian restores, as after a crash.
    if (pipe_ >= 0) close(pipe_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
}

bool ModeGuardian::start(const std::string& displayName) {
    if (pid_ > 0) return true;
    int toGuardian[2], fromGuardian[2];
    if (pipe2(toGuardian, O_CLOEXEC) != 0) return false;
    if (pipe2(fromGuardian, O_CLOEXEC) != 0) {
        close(toGuardian[0]);
        close(toGuardian[1]);
        return false;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(toGuardian[1]);
        close(fromGuardian[0]);
        guard(displayName, toGuardian[0], fromGuardian[1]);
    }
    close(toGuardian[0]);
    close(fromGuardian[1]);
    char ready = 0;
    pollfd answer{fromGuardian[0], POLLIN, 0};
    const bool known = pid > 0 && poll(&answer, 1, kReadyWaitMs) == 1 && read(fromGuardian[0], &ready, 1) == 1 &&
                       ready == kReady;
    close(fromGuardian[0]);
    if (!known) {
        close(toGuardian[1]);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        return false;
    }
    pid_ = pid;
    pipe_ = toGuardian[1];
    return true;
}

void ModeGuardian::restored() {
    if (pid_ <= 0) return;
    const char done = kRestored;
    if (write(pipe_, &done, 1) != 1) {}
    close(pipe_);
    pipe_ = -1;
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

} // namespace vantolux
