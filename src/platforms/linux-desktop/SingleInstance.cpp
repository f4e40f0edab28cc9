#include "platforms/linux-desktop/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platforms/linux-desktop/SaverArguments.h"

namespace vantolux {

namespace {

// A display's name as a file name: a Wayland socket may be given as a path,
// and an X display's screen number does not make another display.
std::string displayKey(std::string display, bool x11) {
    if (x11) {
        const size_t colon = display.rfind(':');
        const size_t dot = display.find('.', colon == std::string::npos ? 0 : colon);
        if (colon != std::string::npos && dot != std::string::npos) display.erase(dot);
    }
    for (char& c : display)
        if (c == '/') c = '_';
    return display;
}

} // namespace

std::string instanceLockName(const SaverInvocation& invocation, bool wayland, const char* waylandDisplay,
                             const char* xDisplay) {
    const RunMode mode = invocation.commandLine.mode;
    const bool fullScreen = mode == RunMode::FullScreen || mode == RunMode::Test;
    if (invocation.drawIntoWindow || invocation.ownWindow || (!fullScreen && !invocation.wallpaper)) return {};
    const char* display = wayland ? waylandDisplay : xDisplay;
    // The compositor's own default; without an X display there is nothing to share.
    if (wayland && (!display || !*display)) display = "wayland-0";
    if (!display || !*display) return {};
    const std::string role = invocation.wallpaper ? "wallpaper" : "saver";
    return "vantolux-" + role + (wayland ? "-wayland-" : "-x11-") + displayKey(display, !wayland) + ".lock";
}

std::string instanceLockPath(const std::string& name, const char* runtimeDir) {
    if (runtimeDir && runtimeDir[0] == '/') return std::string(runtimeDir) + "/" + name;
    return "/tmp/" + std::to_string(getuid()) + "-" + name;
}

InstanceLock::InstanceLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A lock that cannot be had at all (no such folder, no right to it) is
    // no reason to keep the saver from running.
    if (fd_ < 0) return;
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        const std::string pid = std::to_string(getpid()) + "\n";
        if (ftruncate(fd_, 0) != 0 || pwrite(fd_, pid.data(), pid.size(), 0) != ssize_t(pid.size())) {}
        return;
    }
    heldElsewhere_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
}

bool endLockHolder(const std::string& path, int waitMs) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return true;
    bool free = flock(fd, LOCK_SH | LOCK_NB) == 0;
    if (!free) {
        char text[32] = {};
        const ssize_t got = pread(fd, text, sizeof text - 1, 0);
        const long pid = got > 0 ? std::strtol(text, nullptr, 10) : 0;
        if (pid > 1) kill(pid_t(pid), SIGTERM);
        for (int waited = 0; !free && waited < waitMs; waited += 50) {
            usleep(50 * 1000);
            free = flock(fd, LOCK_SH | LOCK_NB) == 0;
        }
    }
    close(fd);
    return free;
}

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) close(fd_);
}

} // namespace vantolux
