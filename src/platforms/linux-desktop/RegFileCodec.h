#pragma once
#include <string>

#include "settings/MemoryRegistryStore.h"

namespace vantolux {

// The registry's export format, as the settings files hold it: one saver's
// key below HKEY_CURRENT_USER with its values. Names are quoted with
// backslash escapes (control bytes as \xHH), key lines escape with %XX.

// Parses export text into `store`; false with `problem` ("line N: why") when
// it is damaged, or holds a key outside `saverKey`.
bool parseRegFile(const std::string& text, const std::string& saverKey, MemoryRegistryStore& store,
                  std::string& problem);

// The export text of `saverKey` and everything below it in `store`.
std::string regFileText(const MemoryRegistryStore& store, const std::string& saverKey);

} // namespace vantolux
