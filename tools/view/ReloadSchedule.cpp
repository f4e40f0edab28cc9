#include "view/ReloadSchedule.h"

#include <algorithm>

#include "base/Files.h"

namespace vantolux::view {

namespace {

std::filesystem::path normalised(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(file, error);
    return (error ? file : absolute).lexically_normal();
}

} // namespace

ReloadSchedule::ReloadSchedule(std::chrono::milliseconds quiet, std::chrono::milliseconds settle)
    : quiet_(quiet), settle_(settle) {}

void ReloadSchedule::follow(const std::vector<std::filesystem::path>& files) {
    files_.clear();
    folders_.clear();
    for (const std::filesystem::path& file : files) {
        const std::filesystem::path path = normalised(file);
        files_.insert(path);
        folders_.insert(path.parent_path());
    }
}

bool ReloadSchedule::note(const FolderEvent& event, Clock::time_point now) {
    const std::filesystem::path folder = normalised(event.folder);
    const bool concerns = event.name.empty() ? folders_.count(folder) > 0 : files_.count(folder / utf8Path(event.name)) > 0;
    if (!concerns) return false;
    if (event.finished) {
        // A finished file never delays a reload already due sooner.
        deadline_ = pending_ ? std::min(deadline_, now + settle_) : now + settle_;
    } else {
        // A change that may still be under way pushes the reload back.
        deadline_ = pending_ ? std::max(deadline_, now + quiet_) : now + quiet_;
    }
    pending_ = true;
    return true;
}

void ReloadSchedule::requestNow(Clock::time_point now) {
    pending_ = true;
    deadline_ = now;
}

std::chrono::milliseconds ReloadSchedule::wait(Clock::time_point now, std::chrono::milliseconds idle) const {
    if (!pending_) return idle;
    if (now >= deadline_) return std::chrono::milliseconds(0);
    return std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
}

} // namespace vantolux::view
