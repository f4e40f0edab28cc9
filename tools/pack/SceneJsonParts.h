#pragma once
// The readers of the individual parts of a scene description, shared by the
// files that make up the scene builder.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "pack/JsonField.h"
#include "render/Camera.h"
#include "render/Geometry.h"
#include "render/Light.h"
#include "render/Material.h"
#include "render/Model.h"
#include "scene/PackageReader.h"
#include "scene/TextureRecord.h"
#include "settings/SettingsNode.h"

namespace vantolux::pack {

struct SceneContext {
    uint32_t lastFrame = 0;                 // a lone track value is held from frame 0 to here
    std::array<size_t, kTableCount> counts{};  // table sizes, for checking indices
    std::filesystem::path baseDirectory;    // image paths are relative to it
};

// Fails unless `index` is -1 or names a record of `table`.
int32_t readIndex(const Field& field, const SceneContext& context, RecordTable table);

std::unique_ptr<Geometry> readGeometry(const Field& field, const SceneContext& context);
std::unique_ptr<Material> readMaterial(const Field& field, const SceneContext& context);
TextureRecord readTexture(const Field& field, const SceneContext& context);
std::unique_ptr<Camera> readCamera(const Field& field, const SceneContext& context);
std::unique_ptr<Light> readLight(const Field& field, const SceneContext& context);
std::unique_ptr<Model> readModel(const Field& field, const SceneContext& context);

void readSettings(const Field& field, SettingsNode& node);

} // namespace vantolux::pack
