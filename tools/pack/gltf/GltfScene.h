#pragma once
// A whole package from one glTF file: the import plus what a file does not
// say (cameras, lights, background, playback) so that it shows in every theme.
#include <filesystem>
#include <optional>
#include <string>

#include "pack/SceneJson.h"
#include "pack/gltf/GltfImport.h"

namespace vantolux::pack::gltf {

struct GltfSceneOptions {
    ImportOptions import;
    uint32_t theme = kThemeLogo;
    std::string title;  // empty: the file name without its extension
    std::string author;
    std::string web;
    std::optional<Colour> background;
    std::filesystem::path extraFolder;  // one more folder its files may come from; empty: none
};

// A camera framing the bounds when there is none (and for the Movie theme a
// second one orbiting them), a key light above the camera when there is no
// light, and an ambient of 0.2.
void addDefaultStage(const ImportSummary& summary, uint32_t theme, uint32_t fps, AuthoredScene& out);

// Reads, imports and completes a scene. Throws SceneJsonError for mistakes in
// the file.
void loadGltfScene(const std::filesystem::path& file, const GltfSceneOptions& options, AuthoredScene& out);

} // namespace vantolux::pack::gltf
