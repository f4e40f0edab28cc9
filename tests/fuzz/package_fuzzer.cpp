// Feeds arbitrary bytes to the package reader and the validator, the way a
// damaged or hostile package would arrive after inflation.
#include <cstddef>
#include <cstdint>
#include <span>

#include "io/MemoryInputStream.h"
#include "base/PackageError.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    Log::setConsole(nullptr);
    MemoryInputStream stream(std::span<const uint8_t>(data, size));
    SettingsNode settings;
    try {
        const PackageLayout layout = readPackage(stream, settings);
        validatePackage(scene(), layout);
    } catch (const PackageError&) {
        // The expected outcome for most inputs: a clear error, nothing else.
    }
    clearScene();
    return 0;
}
