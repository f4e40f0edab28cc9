#pragma once
#include <string>
#include <string_view>

#include "seams/RegistryStore.h"

namespace vantolux {

class SettingsNode;

// Where every saver's key lives, below the current user's root.
constexpr const char* kScreenSaversKey = "Software\\Vantolux\\ScreenSavers\\";
// The class string of every key the settings create.
constexpr const char* kRegistryKeyClass = "NONE";
// Longest entry name enumeration reads (a 256-byte buffer with its zero).
constexpr size_t kMaxRegistryName = 255;

// The saver's key path for a title. A backslash in the title names a deeper
// key, but the key always stays below the ScreenSavers key: empty, "." and
// ".." parts are dropped, and a title with nothing left is "Untitled". A
// part longer than a registry key name may be keeps its start and a stable
// hash of the whole part, so every title has a key its settings can use.
std::string saverKeyPath(std::string_view title);

// Writes the whole tree under the saver's key; deletes nothing.
void saveRegistry(RegistryStore& store, const SettingsNode& root, std::string_view title);
// Merges the saver's key and everything below it into the tree.
void loadRegistry(RegistryStore& store, SettingsNode& root, std::string_view title);

} // namespace vantolux
