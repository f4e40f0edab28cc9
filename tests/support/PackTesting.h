#pragma once
// Helpers for the tests of the authoring tool and the inspector: scenes from
// JSON text, packages read back through the real reader, the sample files.
// Header-only, so only the test program (which links the tool libraries)
// needs them.
#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "io/MemoryInputStream.h"
#include "io/OutputStream.h"
#include "pack/SceneJson.h"
#include "scene/PackageReader.h"
#include "scene/PackageWriter.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux::test {

inline const std::array<const char*, 5> kSampleNames{"dynamics", "movie", "logo", "gallery", "orrery"};

inline std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// What a tool's command printed and returned.
struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

template <class Command>
ToolRun runTool(Command command, const std::vector<std::string>& arguments) {
    std::ostringstream out, err;
    const int status = command(arguments, out, err);
    return {status, out.str(), err.str()};
}

inline std::string samplePath(const std::string& name, const std::string& extension) {
    return std::string(VANTOLUX_SAMPLES_DIR) + "/" + name + extension;
}

// Builds a scene from JSON text; images are looked up in `base`.
inline void buildFromText(const std::string& text, pack::AuthoredScene& out,
                          const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
    pack::buildScene(nlohmann::json::parse(text), base, out);
}

// Reads an inflated package into the program-wide scene tables and
// `settings`, keeping the texture records.
inline PackageLayout readBack(const std::vector<uint8_t>& package, SettingsNode& settings) {
    MemoryInputStream stream(package);
    PackageReadOptions options;
    options.captureTextures = true;
    return readPackage(stream, settings, options);
}

// Writes the scene tables again, as read by readBack.
inline std::vector<uint8_t> rewrite(const PackageLayout& layout, const SettingsNode& settings) {
    VectorOutputStream out;
    writePackage(out, scene(), layout.textureRecords, layout.themeSelector, settings);
    return out.take();
}

} // namespace vantolux::test
