#pragma once
// Following files by their size and times, for folders whose system reports
// no changes: each check compares every followed file in those folders with
// what the last check saw.
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "view/FolderWatch.h"

namespace vantolux::view {

constexpr std::chrono::milliseconds kPollPeriod{1000};

class FilePolling {
public:
    using Clock = std::chrono::steady_clock;

    // The files the view reads; those in polled folders are checked.
    void follow(const std::set<std::filesystem::path>& files);
    // The folders to check from now on; a new one is taken as it is now.
    void pollFolders(const std::set<std::filesystem::path>& folders);
    bool active() const { return !folders_.empty(); }
    // How long a wait may last before the next check is due.
    std::chrono::milliseconds until(Clock::time_point now, std::chrono::milliseconds longest) const;
    // Checks the files when due, appending a change for each that differs.
    void check(Clock::time_point now, std::vector<FolderEvent>& events);

private:
    struct Stamp {
        bool exists = false;
        uintmax_t size = 0;
        int64_t modified = 0;  // nanoseconds
        int64_t changed = 0;
        uintmax_t inode = 0;  // a save by rename brings another file
        bool operator==(const Stamp&) const = default;
    };
    static Stamp stampOf(const std::filesystem::path& file);
    void take(const std::filesystem::path& file);

    std::set<std::filesystem::path> files_;
    std::set<std::filesystem::path> folders_;
    std::map<std::filesystem::path, Stamp> stamps_;
    Clock::time_point next_ = Clock::now();
};

} // namespace vantolux::view
