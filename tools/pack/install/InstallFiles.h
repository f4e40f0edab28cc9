#pragma once
// File helpers the installers share.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/Files.h"  // utf8Path and pathText: paths as UTF-8 text

namespace vantolux::pack {

// The whole file, or nothing when it does not exist. Throws when it exists
// but cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Replaces `path` so that a crash at any moment leaves either the old file or
// the new one whole: `bytes` go to a fresh temporary file in the same folder,
// which is flushed to disk and renamed over `path`, and then the folder is
// flushed. The old file is never written in place. A symbolic link is written
// through to its target.
void replaceFile(const std::filesystem::path& path, const std::string& bytes,
                 std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);

// Replaces an existing file with `edit` of its text, as replaceFile does,
// keeping its permissions. Another program may write the file meanwhile: it
// is read again right before the rename and, when it changed, the edit is
// made again on what it holds now. `edit` returns nothing to leave the file
// as it is. Returns the text written, or nothing when the edit changed
// nothing. Throws when the file does not exist or cannot be written.
std::optional<std::string> editFile(const std::filesystem::path& path,
                                    const std::function<std::optional<std::string>(const std::string&)>& edit);

// Removes `folder` and then its parents up to (not including) `stop` while
// they are empty.
void removeEmptyFolders(std::filesystem::path folder, const std::filesystem::path& stop);

// The platform's part of replaceFile (PosixDurableFiles.cpp,
// Win32DurableFiles.cpp). Each throws std::runtime_error naming what failed.
// Creates `temporary` (it must not exist) with `bytes` and flushes it to disk.
void writeFlushed(const std::filesystem::path& temporary, const std::string& bytes, std::filesystem::perms permissions);
// Renames `from` over `to` and flushes the folder that holds them.
void renameFlushed(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace vantolux::pack
