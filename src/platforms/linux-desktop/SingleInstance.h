#pragma once
#include <string>

namespace vantolux {

struct SaverInvocation;

// The name of the lock one run takes, or empty when the run takes none: a
// full-screen saver, one per X display or Wayland compositor, and the
// wallpaper, one per compositor. Savers drawing into a window they are given
// (XScreenSaver runs one per screen) or in a window of their own take none.
std::string instanceLockName(const SaverInvocation& invocation, bool wayland, const char* waylandDisplay,
                             const char* xDisplay);

// The file of a lock: in $XDG_RUNTIME_DIR (the user's session), or in /tmp
// with the user's id where that is not set.
std::string instanceLockPath(const std::string& name, const char* runtimeDir);

// Ends the process holding the lock at `path` with SIGTERM (it wrote its id
// in the file) and waits up to `waitMs` for the lock to be free; true when
// it is free (also when nothing held it).
bool endLockHolder(const std::string& path, int waitMs);

// An exclusive flock on the lock file, held while this lives; the holder's
// process id is written in it. The kernel
// lets it go with the process however that ends, so a crash leaves no stale
// lock; the descriptor is not inherited across exec.
class InstanceLock {
public:
    explicit InstanceLock(const std::string& path);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Another process holds it.
    bool heldElsewhere() const { return heldElsewhere_; }
    // The descriptor, for a forked helper that must not keep the lock (-1: none).
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
    bool heldElsewhere_ = false;
};

} // namespace vantolux
