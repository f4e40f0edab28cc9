/*
 * Compares file stamps between checks and reports differences as folder events. The stamps cover
 * just the files that are both followed and in a polled folder; follow and pollFolders each
 * restore that rule when their set changes. check then walks the stamps once the period has run
 * out.
 */
#include "view/FilePolling.h"

#include <sys/stat.h>

#include <algorithm>

#include "base/Files.h"

namespace vantolux::view {

void FilePolling::follow(const std::set<std::filesystem::path>& files) {
    if (files == files_) return;
    files_ = files;
    // Files that stay keep their old stamp, so a change since the last check is still reported.
    std::erase_if(stamps_, [&](const auto& entry) { return files_.count(entry.first) == 0; });
    for (const std::filesystem::path& file : files_)
        if (folders_.count(file.parent_path()) && !stamps_.count(file)) take(file);
}

void FilePolling::pollFolders(const std::set<std::filesystem::path>& folders) {
    if (folders == folders_) return;
    folders_ = folders;
    std::erase_if(stamps_, [&](const auto& entry) { return folders_.count(entry.first.parent_path()) == 0; });
    for (const std::filesystem::path& file : files_)
        if (folders_.count(file.parent_path()) && !stamps_.count(file)) take(file);
}

std::chrono::milliseconds FilePolling::until(Clock::time_point now, std::chrono::milliseconds longest) const {
    if (!active()) return longest;
    if (now >= next_) return std::chrono::milliseconds(0);
    // Rounded up: with 0.4 ms left, rounding down would return 0 and the caller would wake before
    // the check is due.
    return std::min(longest, std::chrono::ceil<std::chrono::milliseconds>(next_ - now));
}

void FilePolling::check(Clock::time_point now, std::vector<FolderEvent>& events) {
    if (!active() || now < next_) return;
    next_ = now + kPollPeriod;
    for (auto& [file, stamp] : stamps_) {
        const Stamp seen = stampOf(file);
        if (seen == stamp) continue;
        stamp = seen;
        // Seen between two checks, the write may still be going on: the
        // reload waits for quiet.
        events.push_back({file.parent_path(), pathText(file.filename()), false});
    }
}

FilePolling::Stamp FilePolling::stampOf(const std::filesystem::path& file) {
    struct stat status {};
    // A failed stat gives the default stamp, so a file vanishing or coming back counts as a
    // change, but one that stays missing does not.
    if (stat(file.c_str(), &status) != 0) return {};
    return {true, uintmax_t(status.st_size), int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec,
            int64_t(status.st_ctim.tv_sec) * 1000000000 + status.st_ctim.tv_nsec, uintmax_t(status.st_ino)};
}

void FilePolling::take(const std::filesystem::path& file) { stamps_[file] = stampOf(file); }

} // namespace vantolux::view
