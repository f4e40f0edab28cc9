#include "scene/PackageValidation.h"

#include <cstdarg>
#include <cstdio>

namespace vantolux {

namespace {

class Problems {
public:
    explicit Problems(std::vector<std::string>& out) : out_(out) {}

    [[gnu::format(printf, 3, 4)]] void add(uint64_t offset, const char* format, ...) {
        char text[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        out_.push_back("offset " + std::to_string(offset) + ": " + text);
    }

private:
    std::vector<std::string>& out_;
};

bool inTable(int32_t index, size_t size) { return index >= -1 && (index < 0 || size_t(index) < size); }

template <class T>
void requireKeys(Problems& p, uint64_t offset, const KeyedTrack<T>& track, const char* what) {
    if (track.empty()) p.add(offset, "%s has no keys", what);
}

uint64_t offsetOf(const PackageLayout& layout, RecordTable table, size_t index) {
    const auto& offsets = layout.records[table];
    return index < offsets.size() ? offsets[index] : 0;
}

void checkSubMesh(Problems& p, uint64_t offset, const char* where, const SubMesh& sub, bool skinned, size_t models) {
    const size_t vertices = sub.vertices.size();
    for (size_t i = 0; i < sub.indices.size(); ++i)
        if (sub.indices[i] >= vertices) {
            p.add(offset, "%s: index %zu is %u, not below the vertex count %zu", where, i, sub.indices[i], vertices);
            break;
        }
    const size_t triangles = sub.indices.size() / 3;
    for (size_t i = 0; i < sub.edges.size(); ++i) {
        const Edge& e = sub.edges[i];
        if (e.triangleA >= triangles || e.triangleB >= triangles || e.vertex0 >= vertices || e.vertex1 >= vertices) {
            p.add(offset, "%s: edge %zu names a triangle or vertex that does not exist", where, i);
            break;
        }
    }
    if (skinned && sub.weights.size() != vertices)
        p.add(offset, "%s: skinned, but has %zu vertex weights for %zu vertices", where, sub.weights.size(), vertices);
    if (skinned)
        for (size_t i = 0; i < sub.weights.size(); ++i) {
            bool ok = true;
            for (int32_t bone : sub.weights[i].bones) ok = ok && inTable(bone, models);
            if (!ok) {
                p.add(offset, "%s: vertex weights %zu name a bone model that does not exist", where, i);
                break;
            }
        }
}

void checkGeometry(Problems& p, uint64_t offset, size_t index, const Geometry& geometry, size_t models) {
    for (size_t f = 0; f < geometry.meshFrames.size(); ++f) {
        const Mesh& mesh = *geometry.meshFrames[f].mesh;
        for (size_t s = 0; s < mesh.subMeshes.size(); ++s) {
            char where[96];
            std::snprintf(where, sizeof where, "geometry %zu, mesh frame %zu, sub-mesh %zu", index, f, s);
            checkSubMesh(p, offset, where, mesh.subMeshes[s], mesh.skinned, models);
        }
    }
}

void checkMaterial(Problems& p, uint64_t offset, size_t index, const Material& m, size_t textures) {
    for (int layer = 0; layer < Material::kLayers; ++layer)
        if (!inTable(m.textures[layer], textures))
            p.add(offset, "material %zu: texture layer %d names texture %d of %zu", index, layer, m.textures[layer],
                  textures);
}

// The tracks a drawn material looks up every frame.
void checkDrawnMaterial(Problems& p, uint64_t offset, size_t index, const Material& m) {
    char what[80];
    const auto require = [&](const auto& track, const char* name) {
        std::snprintf(what, sizeof what, "material %zu: %s track", index, name);
        requireKeys(p, offset, track, what);
    };
    require(m.shininess, "shininess");
    require(m.specular, "specular");
    require(m.diffuse, "diffuse");
    require(m.ambient, "ambient");
    if (m.textures[Material::kDiffuseLayer] != -1)
        require(m.textureMatrices[Material::kDiffuseLayer], "diffuse texture matrix");
}

void checkLight(Problems& p, uint64_t offset, size_t index, const Light& light) {
    if (light.type == Light::kIgnored) return;
    char what[80];
    const auto require = [&](const auto& track, const char* name) {
        std::snprintf(what, sizeof what, "light %zu: %s track", index, name);
        requireKeys(p, offset, track, what);
    };
    require(light.position, "position");
    require(light.diffuse, "diffuse");
    require(light.specular, "specular");
    require(light.constantAttenuation, "constant attenuation");
    require(light.linearAttenuation, "linear attenuation");
    require(light.quadraticAttenuation, "quadratic attenuation");
    if (light.type == Light::kSpot) {
        require(light.spotDirection, "spot direction");
        require(light.spotExponent, "spot exponent");
        require(light.spotCutoff, "spot cutoff");
    }
}

void checkModel(Problems& p, uint64_t offset, size_t index, const Model& model, const SceneTables& t,
                std::vector<bool>& drawnMaterials) {
    if (!inTable(model.geometry, t.geometries.size()))
        p.add(offset, "model %zu: geometry %d of %zu", index, model.geometry, t.geometries.size());
    if (!inTable(model.parent, t.models.size()))
        p.add(offset, "model %zu: parent %d of %zu", index, model.parent, t.models.size());
    for (uint32_t material : model.materials)
        if (material >= t.materials.size()) {
            p.add(offset, "model %zu: material %u of %zu", index, material, t.materials.size());
            break;
        }
    if (model.localTransform.empty()) p.add(offset, "model %zu: local transform track has no keys", index);
    if (model.geometry == -1) return;
    if (model.materials.empty()) p.add(offset, "model %zu: has a geometry but an empty material list", index);
    if (inTable(model.geometry, t.geometries.size()) && t.geometries[model.geometry]->meshFrames.empty())
        p.add(offset, "model %zu: geometry %d has no mesh frames", index, model.geometry);
    for (uint32_t material : model.materials)
        if (material < drawnMaterials.size()) drawnMaterials[material] = true;
}

void checkParentChains(Problems& p, const SceneTables& t, const PackageLayout& layout) {
    for (size_t i = 0; i < t.models.size(); ++i) {
        size_t steps = 0;
        int32_t at = t.models[i]->parent;
        // A loop is allowed (the update stops where it closes); only a chain
        // that runs on for longer than any loop-free one could is refused.
        while (at >= 0 && size_t(at) < t.models.size() && steps <= kMaxParentChain && size_t(at) != i) {
            at = t.models[at]->parent;
            ++steps;
        }
        if (steps > kMaxParentChain) {
            p.add(offsetOf(layout, kModels, i), "model %zu: parent chain longer than %zu models", i, kMaxParentChain);
            return;
        }
    }
}

} // namespace

std::vector<std::string> validatePackage(const SceneTables& t, const PackageLayout& layout) {
    std::vector<std::string> out;
    Problems p(out);

    for (size_t i = 0; i < t.geometries.size(); ++i)
        checkGeometry(p, offsetOf(layout, kGeometries, i), i, *t.geometries[i], t.models.size());
    for (size_t i = 0; i < t.materials.size(); ++i)
        checkMaterial(p, offsetOf(layout, kMaterials, i), i, *t.materials[i], t.textures.size());
    for (size_t i = 0; i < t.cameras.size(); ++i)
        if (t.cameras[i]->keys.empty()) p.add(offsetOf(layout, kCameras, i), "camera %zu has no keys", i);
    for (size_t i = 0; i < t.lights.size(); ++i) checkLight(p, offsetOf(layout, kLights, i), i, *t.lights[i]);

    std::vector<bool> drawnMaterials(t.materials.size(), false);
    for (size_t i = 0; i < t.models.size(); ++i)
        checkModel(p, offsetOf(layout, kModels, i), i, *t.models[i], t, drawnMaterials);
    for (size_t i = 0; i < t.materials.size(); ++i)
        if (drawnMaterials[i]) checkDrawnMaterial(p, offsetOf(layout, kMaterials, i), i, *t.materials[i]);
    checkParentChains(p, t, layout);

    if (t.background.image && t.textures.empty())
        p.add(layout.background, "the background shows texture 0, but there are no textures");
    if (!t.background.image) requireKeys(p, layout.background, t.background.colour, "background colour track");
    requireKeys(p, layout.ambient, t.ambient, "ambient track");
    if (t.playback.frameCount == 0) p.add(layout.playback, "frame count is 0; it must be at least 1");
    return out;
}

} // namespace vantolux
