#pragma once
// What the view needs from the system to follow edits: changes to names in
// folders. Editors and exporters save by writing a temporary file and renaming
// it over the old one, so folders are watched and names matched; the system
// part (inotify, directory change notifications) sits behind this interface.
#include <chrono>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace vantolux::view {

struct FolderEvent {
    std::filesystem::path folder;
    // Empty: anything in the folder may have changed (the folder itself was
    // removed or renamed away, or the system lost count of its changes).
    std::string name;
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
    // The files the view reads. Where the system reports nothing for a folder
    // (a network file system, no watches left) these are checked by their
    // size and times instead.
    virtual void followFiles(const std::set<std::filesystem::path>&) {}
    // Waits up to `timeout` for changes (or a wake) and appends them.
    virtual void wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) = 0;
    // Ends a wait early; safe from any thread.
    virtual void wake() = 0;

    // Where the watch says, once each, why changes may go unseen.
    void reportTo(std::ostream* out) { report_ = out; }

protected:
    // Says `message` (a whole line) unless something of this `kind` was said.
    void sayOnce(const std::string& kind, const std::string& message) {
        if (report_ && said_.insert(kind).second) *report_ << message << std::flush;
    }

private:
    std::ostream* report_ = nullptr;
    std::set<std::string> said_;
};

} // namespace vantolux::view
