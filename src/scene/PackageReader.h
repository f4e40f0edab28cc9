#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "io/InputStream.h"
#include "render/ImageDecoder.h"
#include "scene/TextureRecord.h"
#include "settings/SettingsNode.h"

namespace vantolux {

struct SceneTables;

enum RecordTable : int { kGeometries, kMaterials, kTextures, kCameras, kLights, kModels, kTableCount };
extern const std::array<const char*, kTableCount> kTableNames;

// Where each part of a package starts, in bytes from the first inflated byte.
struct PackageLayout {
    std::array<uint32_t, kTableCount> counts{};  // as the header states them
    std::array<std::vector<uint64_t>, kTableCount> records;
    uint64_t background = 0;
    uint64_t ambient = 0;
    uint64_t theme = 0;
    uint64_t playback = 0;
    uint64_t settings = 0;
    uint64_t size = 0;  // bytes read in all
    uint32_t themeSelector = 0;
    std::vector<TextureRecord> textureRecords;  // filled when asked to capture
    // Textures left without pixels (they draw black) because their images did
    // not fit in what was left of the decoded-pixel budget, and that budget.
    std::vector<uint32_t> texturesOverBudget;
    uint64_t textureBudget = 0;
};

// One line saying how many textures the budget left out and why; empty when
// it left none out. The reader logs it, the inspection tool shows it.
std::string texturesOverBudgetNote(const PackageLayout& layout);

struct PackageReadOptions {
    // Reads the theme selector's theme: constructs it (writing its setting
    // defaults) and lets it read its own data. Without it the selector is only
    // recorded.
    std::function<void(uint32_t selector, InputStream& stream)> readTheme;
    // Keep each texture record's original bytes (tools, round trips).
    bool captureTextures = false;
    // The decoded pixels all the package's textures may take together.
    uint64_t textureBudget = kMaxPackageTextureBytes;
    // When set, the layout is recorded here as reading goes (and returned as
    // well), so a caller still knows what was read when reading throws.
    PackageLayout* layout = nullptr;
};

// Reads a whole inflated package front to back into the program-wide scene
// tables and `settings`. Throws PackageError, with the offset where reading
// stopped, when the stream ends early or holds impossible data.
PackageLayout readPackage(InputStream& stream, SettingsNode& settings, const PackageReadOptions& options = {});
// The same into other tables than the program's (a scene loaded beside the one
// on screen, to be swapped in once complete).
PackageLayout readPackage(InputStream& stream, SceneTables& tables, SettingsNode& settings,
                          const PackageReadOptions& options = {});

} // namespace vantolux
