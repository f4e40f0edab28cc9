#pragma once
#include <sys/types.h>

#include <string>

namespace vantolux {

// A display mode set on X11 outlives the process that set it: a saver that
// is killed (SIGKILL, the out-of-memory killer) or crashes would leave the
// monitors in its mode. Before the first change, `start` forks a small
// guardian that opens its own connection to the display, learns the layout
// (every CRTC and the screen size) and waits on a pipe. A saver that restores
// the mode itself says so (`restored`); when the pipe closes without that,
// the saver is gone and the guardian puts the layout back.
class ModeGuardian {
public:
    ModeGuardian() = default;
    ~ModeGuardian();
    ModeGuardian(const ModeGuardian&) = delete;
    ModeGuardian& operator=(const ModeGuardian&) = delete;

    // Forks the guardian for the display `displayName` and waits until it
    // knows the layout; false (and no guardian) when it cannot.
    bool start(const std::string& displayName);
    bool running() const { return pid_ > 0; }
    // The saver put the mode back itself: the guardian ends doing nothing.
    void restored();

private:
    pid_t pid_ = -1;
    int pipe_ = -1;  // the write end: closed by the kernel when the saver ends
};

} // namespace vantolux
