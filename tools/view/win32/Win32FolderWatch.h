#pragma once
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "view/FolderWatch.h"

namespace vantolux::view {

// Windows: one directory handle per folder with an overlapped
// ReadDirectoryChangesW for names added, removed, renamed and written. A
// folder renamed away keeps its handle (and its notifications), so each wait
// also checks that the folder's path still leads to the watched directory.
class Win32FolderWatch final : public FolderWatch {
public:
    Win32FolderWatch();
    ~Win32FolderWatch() override;
    Win32FolderWatch(const Win32FolderWatch&) = delete;
    Win32FolderWatch& operator=(const Win32FolderWatch&) = delete;

    void watchFolders(const std::set<std::filesystem::path>& folders) override;
    void wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) override;
    void wake() override;

private:
    struct Folder;
    // Drops the folder's watch and says it went away.
    void lose(const std::filesystem::path& folder, std::vector<FolderEvent>& events);
    void checkStillThere(std::vector<FolderEvent>& events);

    void* wakeEvent_ = nullptr;
    std::map<std::filesystem::path, std::unique_ptr<Folder>> folders_;
    // Folders whose watch was lost or never made: once watched again they are
    // reported as changed, since anything may have happened to them unseen.
    std::set<std::filesystem::path> unwatched_;
    std::vector<FolderEvent> found_;
};

} // namespace vantolux::view
