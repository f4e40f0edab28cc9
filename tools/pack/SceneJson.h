#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "pack/JsonField.h"
#include "scene/SceneTables.h"
#include "scene/TextureRecord.h"
#include "settings/SettingsNode.h"

namespace vantolux::pack {

enum ThemeSelector : uint32_t { kThemeDynamics = 0, kThemeMovie = 1, kThemeLogo = 2 };

// Everything a package is written from. The texture table holds one empty
// Texture per record (opaque flag and address only), so the package checks
// can count them; the images travel in `textures`.
struct AuthoredScene {
    SceneTables tables;
    std::vector<TextureRecord> textures;
    uint32_t themeSelector = kThemeMovie;
    SettingsNode settings;
    // Rules of a valid package the scene breaks (e.g. a drawn material with
    // an empty colour track): it still packs, but the runtime may refuse it.
    std::vector<std::string> warnings;
};

// Builds a scene from its JSON description. Image paths are taken relative to
// `baseDirectory`. Throws SceneJsonError naming the JSON path of a mistake.
void buildScene(const nlohmann::json& description, const std::filesystem::path& baseDirectory, AuthoredScene& out);

// Reads and builds a scene file. Throws SceneJsonError for mistakes in the
// description and std::runtime_error when the file cannot be read or is not
// JSON.
void loadSceneFile(const std::filesystem::path& file, AuthoredScene& out);

// Adds the package's own checks on the built tables to `out.warnings` (and
// the texture table entries they count); called once a scene is complete.
void collectWarnings(AuthoredScene& out);

// The inflated package bytes of a scene.
std::vector<uint8_t> packageBytes(const AuthoredScene& scene);

} // namespace vantolux::pack
