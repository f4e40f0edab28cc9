/*
 * Follows a set of folders through overlapped directory reads and reports what changed as
 * FolderEvents. watchFolders opens a handle and starts a read for each new folder; wait sleeps on
 * their events and the wake event, turns finished reads into events and starts the next reads. A
 * folder that fails or no longer sits at its path moves from folders_ to unwatched_, where later
 * watchFolders calls try it again. An event with an empty name stands for the whole folder.
 */
#include "view/win32/Win32FolderWatch.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "base/Files.h"
#include "base/Utf16.h"
#include "view/SystemFolderWatch.h"

namespace vantolux::view {

namespace {

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_CREATION;
// WaitForMultipleObjects takes this many handles, the wake event included.
constexpr size_t kMostFolders = MAXIMUM_WAIT_OBJECTS - 1;

// Which directory a handle or path leads to: the same on the same volume and index.
struct DirectoryIdentity {
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    bool operator==(const DirectoryIdentity&) const = default;
};

// Fails for anything that is not a directory, so a file now standing at a folder's path does not
// pass for it.
bool identify(HANDLE handle, DirectoryIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information)) return false;
    if (!(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    identity = {information.dwVolumeSerialNumber, information.nFileIndexHigh, information.nFileIndexLow};
    return true;
}

HANDLE openDirectory(const std::filesystem::path& folder, DWORD flags) {
    // Sharing delete and write: the watch never stands in the way of saving,
    // renaming or removing.
    return CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The names in ReadDirectoryChangesW's records, as events of `folder`. A
// rename's new name is a finished file; anything else may be a save under way.
void appendRecords(const unsigned char* buffer, DWORD length, const std::filesystem::path& folder,
                   std::vector<FolderEvent>& events) {
    constexpr size_t kNameAt = offsetof(FILE_NOTIFY_INFORMATION, FileName);
    // Records are chained by NextEntryOffset, with 0 in the last. The loop also ends when less
    // than a whole record is left, which covers a length of 0.
    for (DWORD at = 0; at + sizeof(FILE_NOTIFY_INFORMATION) <= length;) {
        FILE_NOTIFY_INFORMATION record;
        std::memcpy(&record, buffer + at, sizeof record);
        // FileNameLength counts bytes and is held to what the buffer still has: 20 bytes of name
        // at offset 0 in a length of 32 leave min(20, 32 - 12) / 2 = 10 characters. The name
        // carries no terminator.
        const size_t characters =
            std::min<size_t>(record.FileNameLength, length - at - kNameAt) / sizeof(wchar_t);
        std::wstring name(characters, L'\0');
        std::memcpy(name.data(), buffer + at + kNameAt, characters * sizeof(wchar_t));
        events.push_back({folder, utf8(name), record.Action == FILE_ACTION_RENAMED_NEW_NAME});
        if (record.NextEntryOffset == 0) break;
        at += record.NextEntryOffset;
    }
}

} // namespace

// One watched folder. The system writes into buffer and overlapped while a read is pending, so a
// Folder must stay at one address; the map holds it by pointer.
struct Win32FolderWatch::Folder {
    HANDLE directory = INVALID_HANDLE_VALUE;
    OVERLAPPED overlapped{};
    DirectoryIdentity identity;
    // True while a read is pending or its result has not been taken yet.
    bool reading = false;
    alignas(DWORD) unsigned char buffer[16384];

    ~Folder() {
        if (directory != INVALID_HANDLE_VALUE) {
            if (reading) {
                CancelIoEx(directory, &overlapped);
                DWORD ignored = 0;
                // Cancelling only asks for the read to stop. Waiting for it to end keeps the
                // system from writing into memory that is already freed.
                GetOverlappedResult(directory, &overlapped, &ignored, TRUE);
            }
            CloseHandle(directory);
        }
        if (overlapped.hEvent) CloseHandle(overlapped.hEvent);
    }

    // Starts the next read over the same buffer, so the records of the last one must be copied out
    // first. Subfolders are not followed. On failure reading stays false and the destructor has
    // nothing to wait for.
    bool read() {
        ResetEvent(overlapped.hEvent);
        reading = ReadDirectoryChangesW(directory, buffer, sizeof buffer, FALSE, kWatchedChanges, nullptr,
                                        &overlapped, nullptr) != FALSE;
        return reading;
    }
};

// An auto-reset event: a wake that comes before the wait is kept and ends the next one, once.
Win32FolderWatch::Win32FolderWatch() { wakeEvent_ = CreateEventW(nullptr, FALSE, FALSE, nullptr); }

Win32FolderWatch::~Win32FolderWatch() {
    folders_.clear();
    if (wakeEvent_) CloseHandle(HANDLE(wakeEvent_));
}

void Win32FolderWatch::watchFolders(const std::set<std::filesystem::path>& folders) {
    // Folders no longer asked for go first, which makes room under the limit for new ones.
    std::erase_if(folders_, [&](const auto& watched) { return folders.count(watched.first) == 0; });
    std::erase_if(unwatched_, [&](const std::filesystem::path& path) { return folders.count(path) == 0; });
    for (const std::filesystem::path& path : folders) {
        if (folders_.count(path)) continue;
        // With 64 wait handles and one for waking, 63 folders fit. One beyond that gets no handle
        // and so lands in unwatched_ below, to be tried again at the next call.
        if (folders_.size() >= kMostFolders)
            sayOnce("folders", "vantolux-view: the scene reads files from more than " + std::to_string(kMostFolders) +
                                   " folders; changes in " + pathText(path) +
                                   " and those after it are not followed (R reloads)\n");
        auto folder = std::make_unique<Folder>();
        folder->directory = folders_.size() < kMostFolders ? openDirectory(path, FILE_FLAG_OVERLAPPED)
                                                           : INVALID_HANDLE_VALUE;
        folder->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (folder->directory == INVALID_HANDLE_VALUE || !folder->overlapped.hEvent ||
            !identify(folder->directory, folder->identity) || !folder->read()) {
            unwatched_.insert(path);
            continue;
        }
        folders_[path] = std::move(folder);
        // Only a folder that had been unwatched is reported; one watched at the first try has
        // missed nothing. The event waits in found_ for the next wait.
        if (unwatched_.erase(path)) found_.push_back({path, {}, false});
    }
}

void Win32FolderWatch::lose(const std::filesystem::path& folder, std::vector<FolderEvent>& events) {
    events.push_back({folder, {}, false});
    unwatched_.insert(folder);
    folders_.erase(folder);
}

// Compares identities, not just existence: if a folder is renamed and a new one made under the old
// name, the path opens but leads to another directory, and the watch is lost.
void Win32FolderWatch::checkStillThere(std::vector<FolderEvent>& events) {
    std::vector<std::filesystem::path> gone;
    for (const auto& [path, folder] : folders_) {
        const HANDLE now = openDirectory(path, 0);
        DirectoryIdentity identity;
        const bool same = now != INVALID_HANDLE_VALUE && identify(now, identity) && identity == folder->identity;
        if (now != INVALID_HANDLE_VALUE) CloseHandle(now);
        // Collected first, as lose erases from the map this loop walks.
        if (!same) gone.push_back(path);
    }
    for (const std::filesystem::path& path : gone) lose(path, events);
}

void Win32FolderWatch::wait(std::chrono::milliseconds timeout, std::vector<FolderEvent>& events) {
    if (!found_.empty()) {
        events.insert(events.end(), found_.begin(), found_.end());
        found_.clear();
        // There is already something to report, so the wait only polls and still picks up reads
        // that are done.
        timeout = std::chrono::milliseconds(0);
    }
    // The wake event stands first because the lowest signalled handle is the one the wait takes: a
    // wake is then used up even when folders have changed as well.
    std::vector<HANDLE> handles{HANDLE(wakeEvent_)};
    for (const auto& [path, folder] : folders_) handles.push_back(folder->overlapped.hEvent);
    WaitForMultipleObjects(DWORD(handles.size()), handles.data(), FALSE, DWORD(timeout.count()));
    std::vector<std::filesystem::path> failed;
    // Each folder is asked, whichever handle ended the wait, so several that changed together are
    // reported together. Incomplete reads are left running.
    for (const auto& [path, folder] : folders_) {
        DWORD length = 0;
        if (!GetOverlappedResult(folder->directory, &folder->overlapped, &length, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE) continue;
            // The directory was removed (or the handle broke): it is gone.
            folder->reading = false;
            failed.push_back(path);
            continue;
        }
        folder->reading = false;
        if (length == 0) {
            // More changes than the buffer held: anything in it may have changed.
            events.push_back({path, {}, false});
        }
        appendRecords(folder->buffer, length, path, events);
        // Started again only after the records are copied. A folder that cannot be read again is
        // lost, though its last events are kept.
        if (!folder->read()) failed.push_back(path);
    }
    for (const std::filesystem::path& path : failed) lose(path, events);
    checkStillThere(events);
}

void Win32FolderWatch::wake() {
    if (wakeEvent_) SetEvent(HANDLE(wakeEvent_));
}

std::unique_ptr<FolderWatch> makeSystemFolderWatch() { return std::make_unique<Win32FolderWatch>(); }

} // namespace vantolux::view
