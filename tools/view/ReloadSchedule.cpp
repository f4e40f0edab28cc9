#include "view/ReloadSchedule.h"

#include <algorithm>

#include "base/Files.h"

namespace vantolux::view {

namespace {

// The folder as the kernel resolves it (symbolic links followed, so `link/..`
// is the parent of the link's target, not the folder beside the link), the
// name kept as it is: a file that is itself a link is watched where it lies.
std::filesystem::path resolved(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    if (error) absolute = file;
    std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), error);
    if (error) folder = absolute.parent_path().lexically_normal();
    return folder / absolute.filename();
}

} // namespace

ReloadSchedule::ReloadSchedule(std::chrono::milliseconds quiet, std::chrono::milliseconds settle)
    : quiet_(quiet), settle_(settle) {}

void ReloadSchedule::follow(const std::vector<std::filesystem::path>& files) {
    files_.clear();
    folders_.clear();
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path path = resolved(file);
        files_.insert(path);
        folders_.insert(path.parent_path());
    }
}

bool ReloadSchedule::note(const FolderEvent& event, Clock::time_point now) {
    // Events name the folders handed to the watch, which are resolved already.
    const std::filesystem::path folder = event.folder.lexically_normal();
    std::filesystem::path changed = folder;
    if (event.name.empty()) {
        if (!folders_.count(folder)) return false;
    } else {
        changed /= utf8Path(event.name);
        if (!files_.count(changed)) return false;
    }
    // Each file keeps its own deadline: a file renamed into place must not cut
    // short the quiet time of another still being written.
    auto [entry, added] = deadlines_.try_emplace(changed, now);
    if (event.finished) {
        // A finished file never delays its own reload already due sooner.
        entry->second = added ? now + settle_ : std::min(entry->second, now + settle_);
    } else {
        // A change that may still be under way pushes its reload back.
        entry->second = added ? now + quiet_ : std::max(entry->second, now + quiet_);
    }
    return true;
}

void ReloadSchedule::requestNow(Clock::time_point now) {
    deadlines_.clear();
    deadlines_[{}] = now;
}

ReloadSchedule::Clock::time_point ReloadSchedule::deadline() const {
    Clock::time_point latest = Clock::time_point::min();
    for (const auto& [path, at] : deadlines_) latest = std::max(latest, at);
    return latest;
}

std::chrono::milliseconds ReloadSchedule::wait(Clock::time_point now, std::chrono::milliseconds idle) const {
    if (!pending()) return idle;
    const Clock::time_point at = deadline();
    if (now >= at) return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(at - now);
}

} // namespace vantolux::view
