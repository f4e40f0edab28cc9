#pragma once
// File helpers the installers share.
#include <filesystem>
#include <optional>
#include <string>

namespace vantolux::pack {

// The whole file, or nothing when it does not exist. Throws when it exists
// but cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

// Writes `bytes` under a fresh temporary name in the same folder and renames
// it over `path`, so a failure leaves the old file whole. A symbolic link is
// written through to its target.
void replaceFile(const std::filesystem::path& path, const std::string& bytes,
                 std::filesystem::perms permissions = std::filesystem::perms::owner_read |
                                                      std::filesystem::perms::owner_write |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::others_read);

// Removes `folder` and then its parents up to (not including) `stop` while
// they are empty.
void removeEmptyFolders(std::filesystem::path folder, const std::filesystem::path& stop);

} // namespace vantolux::pack
