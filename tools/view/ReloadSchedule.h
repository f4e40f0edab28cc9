#pragma once
// When to reload: the files the shown scene was read from, the folders to
// watch for them, and the moment a change has settled. Pure logic on given
// times, so it is tested without a file system or a clock.
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "view/FolderWatch.h"

namespace vantolux::view {

class ReloadSchedule {
public:
    using Clock = std::chrono::steady_clock;

    // `quiet`: how long a change that may be a save under way must be left
    // alone before loading; `settle`: the shorter wait after a finished file
    // (a rename or a close after writing), for its companions to land too.
    ReloadSchedule(std::chrono::milliseconds quiet, std::chrono::milliseconds settle);

    // The files to follow from now on (relative ones from the working folder;
    // their folders as the kernel resolves them).
    void follow(const std::vector<std::filesystem::path>& files);
    const std::set<std::filesystem::path>& folders() const { return folders_; }

    // Returns true when the event concerns a followed file (or its folder
    // went away); a reload is then due once the changes settle.
    bool note(const FolderEvent& event, Clock::time_point now);
    // A reload asked for by hand: due at once.
    void requestNow(Clock::time_point now);

    bool pending() const { return !deadlines_.empty(); }
    // Due once every changed file has settled.
    bool due(Clock::time_point now) const { return pending() && now >= deadline(); }
    // How long until due (zero when due); `idle` when nothing is pending.
    std::chrono::milliseconds wait(Clock::time_point now, std::chrono::milliseconds idle) const;
    // The load starts: what comes after this asks for another.
    void start() { deadlines_.clear(); }

    const std::set<std::filesystem::path>& files() const { return files_; }

private:
    Clock::time_point deadline() const;

    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds settle_;
    std::set<std::filesystem::path> files_;
    std::set<std::filesystem::path> folders_;
    // When each changed file (or folder, for an event about the folder
    // itself) has settled; empty path: a reload asked for by hand.
    std::map<std::filesystem::path, Clock::time_point> deadlines_;
};

} // namespace vantolux::view
