#pragma once
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "view/FilePolling.h"
#include "view/FolderWatch.h"

namespace vantolux::view {

// Linux: one inotify watch per folder, for names written, created, moved in
// or out and deleted, and for the folder going away itself. A folder where
// inotify hears nothing (a network file system, where other machines write)
// or cannot be watched (no watches left, no inotify at all) has its followed
// files checked once a second instead.
class InotifyFolderWatch final : public FolderWatch {
public:
    // Whether a folder lies on a network file system; by default its file
    // system's magic number says.
    using OnNetwork = std::function<bool(const std::filesystem::path& folder)>;

    // How the inotify instance is made (inotify_init1 by default); a test
    // hands in one that fails, as a system out of descriptors does.
    using InitInotify = int (*)(int flags);

    explicit InotifyFolderWatch(OnNetwork onNetwork = {}, InitInotify initInotify = nullptr);
    ~InotifyFolderWatch() override;
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    void watchFolders(const std::set<std::filesystem::path>& folders) override;
    void followFiles(const std::set<std::filesystem::path>& files) override { polling_.follow(files); }
    void wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) override;
    void wake() override;

private:
    void drop(int descriptor, const std::filesystem::path& folder);
    // False when the folder's files must be polled instead (no inotify, no
    // watches left).
    bool addWatch(const std::filesystem::path& folder);

    int inotify_ = -1;
    int inotifyError_ = 0;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    OnNetwork onNetwork_;
    // One descriptor can stand for several paths: the kernel gives a folder
    // reached through a symbolic link the descriptor it already has.
    std::map<int, std::set<std::filesystem::path>> folders_;
    // Folders whose watch was lost (removed, renamed away) or never made:
    // once watched again they are reported as changed, since anything may
    // have happened to them unseen.
    std::set<std::filesystem::path> unwatched_;
    std::vector<FolderEvent> found_;
    FilePolling polling_;
};

} // namespace vantolux::view
