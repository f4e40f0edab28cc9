// Feeds arbitrary bytes to the settings block reader: the serialised settings
// tree at the end of every package.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/Log.h"
#include "base/PackageError.h"
#include "io/MemoryInputStream.h"
#include "settings/SettingsNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    Log::setConsole(nullptr);
    MemoryInputStream stream(std::span<const uint8_t>(data, size));
    SettingsNode root;
    try {
        root.read(stream);
        readSetting(root, "Renderer/Shadows");
    } catch (const PackageError&) {
        // A damaged block: a clear error and nothing else.
    }
    return 0;
}
