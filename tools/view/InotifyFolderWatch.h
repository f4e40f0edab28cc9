#pragma once
#include <map>
#include <set>
#include <vector>

#include "view/FolderWatch.h"

namespace vantolux::view {

// Linux: one inotify watch per folder, for names written, created, moved in
// or out and deleted, and for the folder going away itself.
class InotifyFolderWatch final : public FolderWatch {
public:
    InotifyFolderWatch();
    ~InotifyFolderWatch() override;
    InotifyFolderWatch(const InotifyFolderWatch&) = delete;
    InotifyFolderWatch& operator=(const InotifyFolderWatch&) = delete;

    void watchFolders(const std::set<std::filesystem::path>& folders) override;
    void wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) override;
    void wake() override;

private:
    int inotify_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::map<int, std::filesystem::path> folders_;  // watch descriptor -> folder
    // Folders whose watch was lost (removed, renamed away) or never made:
    // once watched again they are reported as changed, since anything may
    // have happened to them unseen.
    std::set<std::filesystem::path> unwatched_;
    std::vector<FolderEvent> found_;
};

} // namespace vantolux::view
