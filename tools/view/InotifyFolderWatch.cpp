#include "view/InotifyFolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <iterator>

#include "view/SystemFolderWatch.h"

namespace vantolux::view {

namespace {

constexpr uint32_t kWatchedChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;

} // namespace

InotifyFolderWatch::InotifyFolderWatch() {
    inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_NONBLOCK | O_CLOEXEC) == 0) {
        wakeRead_ = pipeEnds[0];
        wakeWrite_ = pipeEnds[1];
    }
}

InotifyFolderWatch::~InotifyFolderWatch() {
    if (inotify_ >= 0) close(inotify_);
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
}

void InotifyFolderWatch::watchFolders(const std::set<std::filesystem::path>& folders) {
    if (inotify_ < 0) return;
    for (auto it = folders_.begin(); it != folders_.end();) {
        if (folders.count(it->second)) {
            ++it;
            continue;
        }
        inotify_rm_watch(inotify_, it->first);
        it = folders_.erase(it);
    }
    for (auto it = unwatched_.begin(); it != unwatched_.end();) it = folders.count(*it) ? std::next(it) : unwatched_.erase(it);
    for (const std::filesystem::path& folder : folders) {
        bool watched = false;
        for (const auto& [descriptor, path] : folders_) watched = watched || path == folder;
        if (watched) continue;
        // IN_ONLYDIR: a file that took the folder's name is no folder to watch.
        const int descriptor = inotify_add_watch(inotify_, folder.c_str(), kWatchedChanges | IN_ONLYDIR);
        if (descriptor < 0) {
            unwatched_.insert(folder);
            continue;
        }
        folders_[descriptor] = folder;
        if (unwatched_.erase(folder)) found_.push_back({folder, {}, false});
    }
}

void InotifyFolderWatch::wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) {
    if (!found_.empty()) {
        events.insert(events.end(), found_.begin(), found_.end());
        found_.clear();
        timeout = std::chrono::milliseconds(0);
    }
    pollfd waits[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(waits, 2, int(timeout.count())) <= 0) return;
    char drained[64];
    while (wakeRead_ >= 0 && read(wakeRead_, drained, sizeof drained) > 0) {
    }
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = inotify_ >= 0 ? read(inotify_, buffer, sizeof buffer) : -1;
        if (length <= 0) return;
        for (ssize_t at = 0; at < length;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name = buffer + at + sizeof(inotify_event);
            at += ssize_t(sizeof(inotify_event) + event.len);
            const auto folder = folders_.find(event.wd);
            if (folder == folders_.end()) continue;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                events.push_back({folder->second, {}});
                unwatched_.insert(folder->second);
                // The kernel dropped (or will drop) the watch: the next
                // watchFolders call adds it again once the folder is back.
                if (event.mask & IN_IGNORED) folders_.erase(folder);
                else inotify_rm_watch(inotify_, event.wd);
                continue;
            }
            if (event.len > 0)
                events.push_back({folder->second, std::string(name, strnlen(name, event.len)),
                                  (event.mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0});
        }
    }
}

void InotifyFolderWatch::wake() {
    if (wakeWrite_ < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(wakeWrite_, &byte, 1);
}

} // namespace vantolux::view

namespace vantolux::view {

std::unique_ptr<FolderWatch> makeSystemFolderWatch() { return std::make_unique<InotifyFolderWatch>(); }

} // namespace vantolux::view
