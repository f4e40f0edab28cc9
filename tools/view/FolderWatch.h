#pragma once
// What the view needs from the system to follow edits: changes to names in
// folders. Editors and exporters save by writing a temporary file and renaming
// it over the old one, so folders are watched and names matched; the system
// part (inotify, directory change notifications) sits behind this interface.
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vantolux::view {

struct FolderEvent {
    std::filesystem::path folder;
    std::string name;  // empty: the folder itself was removed or renamed away
    // The name now holds a finished file: renamed into place, or closed
    // after writing. Other changes may be a save still under way.
    bool finished = false;
};

class FolderWatch {
public:
    virtual ~FolderWatch() = default;
    // Follows exactly these folders from now on. A folder that cannot be
    // watched (missing, no permission) is tried again at the next call.
    virtual void watchFolders(const std::set<std::filesystem::path>& folders) = 0;
    // Waits up to `timeout` for changes (or a wake) and appends them.
    virtual void wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) = 0;
    // Ends a wait early; safe from any thread.
    virtual void wake() = 0;
};

} // namespace vantolux::view
