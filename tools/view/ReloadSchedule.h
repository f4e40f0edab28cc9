#pragma once
// When to reload: the files the shown scene was read from, the folders to
// watch for them, and the moment a change has settled. Pure logic on given
// times, so it is tested without a file system or a clock.
#include <chrono>
#include <filesystem>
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

    // The files to follow from now on (relative ones from the working folder).
    void follow(const std::vector<std::filesystem::path>& files);
    const std::set<std::filesystem::path>& folders() const { return folders_; }

    // Returns true when the event concerns a followed file (or its folder
    // went away); a reload is then due once the changes settle.
    bool note(const FolderEvent& event, Clock::time_point now);
    // A reload asked for by hand: due at once.
    void requestNow(Clock::time_point now);

    bool pending() const { return pending_; }
    bool due(Clock::time_point now) const { return pending_ && now >= deadline_; }
    // How long until due (zero when due); `idle` when nothing is pending.
    std::chrono::milliseconds wait(Clock::time_point now, std::chrono::milliseconds idle) const;
    // The load starts: what comes after this asks for another.
    void start() { pending_ = false; }

private:
    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds settle_;
    std::set<std::filesystem::path> files_;
    std::set<std::filesystem::path> folders_;
    bool pending_ = false;
    Clock::time_point deadline_;
};

} // namespace vantolux::view
