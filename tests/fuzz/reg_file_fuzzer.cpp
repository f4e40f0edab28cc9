// Feeds arbitrary text to the settings-file parser of the Linux saver, then
// merges what it accepted into a settings tree and writes it back out, as a
// saver start does with a file someone edited by hand.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Log.h"
#include "platforms/linux-desktop/RegFileStore.h"
#include "settings/MemoryRegistryStore.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    Log::setConsole(nullptr);
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string saverKey = "Software\\Vantolux\\ScreenSavers\\Fuzz";
    MemoryRegistryStore store;
    std::string problem;
    if (!RegFileStore::parse(text, saverKey, store, problem)) return 0;

    SettingsNode root;
    writeSetting(root, "Renderer/Shadows", 1);
    loadRegistry(store, root, "Fuzz");
    MemoryRegistryStore saved;
    saveRegistry(saved, root, "Fuzz");
    return 0;
}
