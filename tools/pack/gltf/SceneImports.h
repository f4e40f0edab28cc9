#pragma once
// "imports" of a scene description: glTF files whose records join the
// hand-written ones.
#include <filesystem>
#include <optional>

#include "pack/JsonField.h"
#include "pack/SceneJson.h"

namespace vantolux::pack::gltf {

// Appends the records of each listed file after those already in `out`
// (their indices shifted accordingly); files are relative to `baseDirectory`.
// `fps` is the scene's frame rate, at which animations are sampled.
void addImports(const Field& imports, const std::filesystem::path& baseDirectory, uint32_t fps, AuthoredScene& out);

} // namespace vantolux::pack::gltf
