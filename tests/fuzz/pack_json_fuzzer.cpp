// Feeds arbitrary text to the authoring tool as a scene description: JSON
// parsing, the scene builder and the package writer. Image paths resolve in an
// empty folder, so every image read fails cleanly.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/Log.h"
#include "pack/SceneJson.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    Log::setConsole(nullptr);
    const nlohmann::json description = nlohmann::json::parse(data, data + size, nullptr, false);
    if (description.is_discarded()) return 0;
    static const std::filesystem::path emptyFolder = [] {
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantolux-pack-fuzz-empty";
        std::filesystem::create_directories(folder);
        return folder;
    }();
    try {
        pack::AuthoredScene scene;
        pack::buildScene(description, emptyFolder, scene);
        pack::packageBytes(scene);
    } catch (const std::exception&) {
        // Mistakes in the description are reported with their JSON path.
    }
    return 0;
}
