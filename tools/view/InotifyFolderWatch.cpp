/*
 * Turns inotify events into FolderEvents and leaves the folders inotify cannot serve to polling_.
 * watchFolders brings the watches in line with the wanted folders; wait then sleeps on the inotify
 * descriptor and a pipe, and wake ends that sleep by writing to the pipe. A folder whose watch is
 * lost moves from folders_ to unwatched_ and is tried again only by the next watchFolders call, so
 * that call must be repeated between waits. Nothing here locks: watchFolders and wait change the
 * same maps and must not overlap, while wake touches just the pipe.
 */
#include "view/InotifyFolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iterator>

#include "base/Files.h"
#include "view/SystemFolderWatch.h"

namespace vantolux::view {

namespace {

constexpr uint32_t kWatchedChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                     IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB;

// File systems whose changes made elsewhere inotify never hears of.
bool onNetworkFileSystem(const std::filesystem::path& folder) {
    struct statfs status {};
    // A folder that is missing counts as local, so it goes on to addWatch, which remembers it for
    // another try.
    if (statfs(folder.c_str(), &status) != 0) return false;
    switch (static_cast<unsigned long>(status.f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9p (Windows drives under WSL, virtual machines' shares)
        return true;
    default: return false;
    }
}

} // namespace

InotifyFolderWatch::InotifyFolderWatch(OnNetwork onNetwork, InitInotify initInotify)
    : onNetwork_(onNetwork ? std::move(onNetwork) : OnNetwork(onNetworkFileSystem)) {
    inotify_ = (initInotify ? initInotify : inotify_init1)(IN_NONBLOCK | IN_CLOEXEC);
    // Kept at once, since pipe2 below may overwrite errno and addWatch reports the reason much
    // later.
    if (inotify_ < 0) inotifyError_ = errno;
    int pipeEnds[2];
    // Non-blocking at both ends: wait drains the pipe until it is empty, and wake must not hang on
    // a full one. On failure both ends stay -1 and wake does nothing.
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

void InotifyFolderWatch::drop(int descriptor, const std::filesystem::path& folder) {
    const auto entry = folders_.find(descriptor);
    if (entry == folders_.end()) return;
    entry->second.erase(folder);
    if (!entry->second.empty()) return;
    // Only the last path gives up the watch: with /a and a link to it on one descriptor, dropping
    // the link keeps /a watched. The IN_IGNORED this queues finds no entry in wait and is skipped.
    inotify_rm_watch(inotify_, descriptor);
    folders_.erase(entry);
}

void InotifyFolderWatch::watchFolders(const std::set<std::filesystem::path>& folders) {
    // Collected first, because drop erases from folders_ and would break a loop running over it.
    std::vector<std::pair<int, std::filesystem::path>> unwanted;
    for (const auto& [descriptor, paths] : folders_)
        for (const std::filesystem::path& path : paths)
            if (!folders.count(path)) unwanted.emplace_back(descriptor, path);
    for (const auto& [descriptor, path] : unwanted) drop(descriptor, path);
    for (auto it = unwatched_.begin(); it != unwatched_.end();) it = folders.count(*it) ? std::next(it) : unwatched_.erase(it);

    std::set<std::filesystem::path> polled;
    for (const std::filesystem::path& folder : folders) {
        if (onNetwork_(folder)) {
            sayOnce("network", "vantolux-view: " + pathText(folder) +
                                   " is on a network file system, where changes made elsewhere are not reported: "
                                   "the files read from it are checked once a second\n");
            polled.insert(folder);
            continue;
        }
        bool watched = false;
        for (const auto& [descriptor, paths] : folders_) watched = watched || paths.count(folder);
        if (!watched && !addWatch(folder)) polled.insert(folder);
    }
    // The set is built afresh on each call, so a folder that gets its watch after all stops being
    // polled.
    polling_.pollFolders(polled);
}

bool InotifyFolderWatch::addWatch(const std::filesystem::path& folder) {
    if (inotify_ < 0) {
        sayOnce("inotify", std::string("vantolux-view: the system does not report changes to files (inotify: ") +
                               std::strerror(inotifyError_) + "): they are checked once a second\n");
        return false;
    }
    // IN_ONLYDIR: a file that took the folder's name is no folder to watch.
    const int descriptor = inotify_add_watch(inotify_, folder.c_str(), kWatchedChanges | IN_ONLYDIR);
    if (descriptor < 0) {
        // Copied before the insert, whose allocation could change errno.
        const int error = errno;
        unwatched_.insert(folder);
        if (error != ENOSPC) return true;  // missing or refused: tried again next time
        sayOnce("watches", "vantolux-view: no inotify watches are left (fs.inotify.max_user_watches) for " +
                               pathText(folder) + ": its files are checked once a second\n");
        return false;
    }
    folders_[descriptor].insert(folder);
    // Only a folder that was in unwatched_ is reported, by the next wait; a first watch that
    // succeeds straight away makes no event.
    if (unwatched_.erase(folder)) found_.push_back({folder, {}, false});
    return true;
}

void InotifyFolderWatch::wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) {
    if (!found_.empty()) {
        events.insert(events.end(), found_.begin(), found_.end());
        found_.clear();
        // There is something to deliver already, so poll only collects what is queued and does not
        // sleep.
        timeout = std::chrono::milliseconds(0);
    }
    timeout = polling_.until(FilePolling::Clock::now(), timeout);
    // poll ignores negative descriptors, so a missing inotify instance or pipe needs no case of
    // its own.
    pollfd waits[2] = {{inotify_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = poll(waits, 2, int(timeout.count()));
    // Must come before the return below, or a wait that merely timed out would never check the
    // polled files.
    polling_.check(FilePolling::Clock::now(), events);
    if (ready <= 0) return;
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
            // event.len includes the padding after the name: a 16-byte header with a 16-byte name
            // field moves on by 32. Advancing here keeps every continue below from reading the
            // same event again.
            at += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // The kernel's queue ran over and events were lost: anything in
                // any folder may have changed.
                for (const auto& [descriptor, paths] : folders_)
                    for (const std::filesystem::path& path : paths) events.push_back({path, {}, false});
                continue;
            }
            // Events queued before drop removed their watch can still arrive; their descriptor is
            // no longer known.
            const auto folder = folders_.find(event.wd);
            if (folder == folders_.end()) continue;
            if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                for (const std::filesystem::path& path : folder->second) {
                    events.push_back({path, {}});
                    unwatched_.insert(path);
                }
                // The kernel dropped (or will drop) the watch: the next
                // watchFolders call adds it again once the folder is back.
                if (!(event.mask & IN_IGNORED)) inotify_rm_watch(inotify_, event.wd);
                folders_.erase(folder);
                continue;
            }
            // Events without a name, such as IN_ATTRIB on the folder itself, are passed over. The
            // last field marks a file as finished, which lets ReloadSchedule use its shorter
            // delay.
            if (event.len > 0)
                for (const std::filesystem::path& path : folder->second)
                    events.push_back({path, std::string(name, strnlen(name, event.len)),
                                      (event.mask & (IN_MOVED_TO | IN_CLOSE_WRITE)) != 0});
        }
    }
}

void InotifyFolderWatch::wake() {
    if (wakeWrite_ < 0) return;
    const char byte = 1;
    // A failed write on a full pipe does no harm: the bytes already waiting there end the poll.
    [[maybe_unused]] const ssize_t written = write(wakeWrite_, &byte, 1);
}

} // namespace vantolux::view

namespace vantolux::view {

std::unique_ptr<FolderWatch> makeSystemFolderWatch() { return std::make_unique<InotifyFolderWatch>(); }

} // namespace vantolux::view
