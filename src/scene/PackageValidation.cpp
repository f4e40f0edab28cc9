#include "scene/PackageValidation.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <limits>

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

// Finite numbers are asked for only where a value is read and an infinity or
// NaN would do harm: boxes the culling tests and the themes measure, points
// and matrices that place what is drawn, light positions (distances that are
// sorted). Values nothing reads, or that are replaced before use, may hold
// anything: sub-mesh boxes, every bounding radius, the stored box of a skinned
// mesh, the ortho distance of a perspective camera, the matrices of models
// that neither draw nor move anything drawn.
bool finite(float v) { return std::isfinite(v); }
template <int N>
bool finite(const glm::vec<N, float>& v) {
    for (int i = 0; i < N; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}
bool finite(const Matrix& m) { return finite(m[0]) && finite(m[1]) && finite(m[2]) && finite(m[3]); }
bool finite(const Box& box) { return finite(box.minimum) && finite(box.maximum); }
bool finite(const CameraState& c) {
    return finite(c.direction) && finite(c.position) && finite(c.up) && finite(c.fieldOfView) &&
           finite(c.nearDistance) && finite(c.farDistance) && (c.perspective != 0 || finite(c.orthoDistance));
}
template <class T>
bool finiteKeys(const KeyedTrack<T>& track) {
    for (const auto& key : track.keys())
        if (!finite(key.value)) return false;
    return true;
}

// The box that holds nothing (minimum +infinity, maximum -infinity on every
// axis), which a writer growing bounds from nothing leaves where there is
// nothing to bound.
bool emptyBox(const Box& box) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    return box.minimum == Vec3(inf) && box.maximum == Vec3(-inf);
}

bool hasTriangles(const Mesh& mesh) {
    for (const SubMesh& sub : mesh.subMeshes)
        if (sub.indices.size() >= 3) return true;
    return false;
}

// Which records the renderer and the themes read values of.
struct Uses {
    std::vector<bool> drawnGeometries;  // shown by some model
    std::vector<bool> bones;            // named by a drawn skinned mesh: its inverse bind is read
    std::vector<bool> placing;          // whose global matrix is read: drawn models, bones, all above them
};

bool drawsAGeometry(const Model& model, size_t geometries) {
    return model.geometry >= 0 && size_t(model.geometry) < geometries;
}

void markBones(Uses& uses, const Mesh& skinned) {
    for (const SubMesh& sub : skinned.subMeshes)
        for (const VertexWeights& record : sub.weights)
            for (int32_t bone : record.bones)
                if (bone >= 0 && size_t(bone) < uses.bones.size()) {
                    uses.bones[size_t(bone)] = true;
                    uses.placing[size_t(bone)] = true;
                }
}

Uses usesOf(const SceneTables& t) {
    const size_t n = t.models.size();
    Uses uses{std::vector<bool>(t.geometries.size()), std::vector<bool>(n), std::vector<bool>(n)};
    for (size_t i = 0; i < n; ++i)
        if (drawsAGeometry(*t.models[i], t.geometries.size())) {
            uses.drawnGeometries[size_t(t.models[i]->geometry)] = true;
            uses.placing[i] = true;
        }
    for (size_t g = 0; g < t.geometries.size(); ++g)
        if (uses.drawnGeometries[g])
            for (const auto& meshFrame : t.geometries[g]->meshFrames)
                if (meshFrame.mesh->skinned) markBones(uses, *meshFrame.mesh);
    // Each model marked so far passes its chain up; a walk stops at a model
    // already reached, which covers what is above it (and ends parent loops).
    const std::vector<bool> start = uses.placing;
    for (size_t i = 0; i < n; ++i) {
        if (!start[i]) continue;
        for (int32_t at = t.models[i]->parent; at >= 0 && size_t(at) < n && !uses.placing[size_t(at)];
             at = t.models[size_t(at)]->parent)
            uses.placing[size_t(at)] = true;
    }
    return uses;
}

uint64_t offsetOf(const PackageLayout& layout, RecordTable table, size_t index) {
    const auto& offsets = layout.records[table];
    return index < offsets.size() ? offsets[index] : 0;
}

// The positions of drawn vertices are drawn, skinned and extruded into shadow
// volumes; the weights are read by skinning alone.
void checkSubMesh(Problems& p, uint64_t offset, const char* where, const SubMesh& sub, bool skinned, bool drawn,
                  size_t models) {
    const size_t vertices = sub.vertices.size();
    for (size_t i = 0; drawn && i < vertices; ++i)
        if (!finite(sub.vertices[i].position)) {
            p.add(offset, "%s: vertex %zu has a position that is not a finite number", where, i);
            break;
        }
    for (size_t i = 0; drawn && skinned && i < sub.weights.size(); ++i)
        if (!finite(glm::vec4(sub.weights[i].weights[0], sub.weights[i].weights[1], sub.weights[i].weights[2],
                              sub.weights[i].weights[3]))) {
            p.add(offset, "%s: vertex weights %zu are not finite numbers", where, i);
            break;
        }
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

// A geometry's stored box is what the Dynamics theme sizes its bodies by and
// the Logo theme frames the scene with; the largest extent of Dynamics reads
// every geometry's, where an empty box adds nothing. A drawn mesh's box is
// its culling test, unless skinning replaces it first; one with nothing to
// draw may carry the empty box.
void checkGeometry(Problems& p, uint64_t offset, size_t index, const Geometry& geometry, bool drawn,
                   size_t models) {
    if (!finite(geometry.boundingBox) && (drawn || !emptyBox(geometry.boundingBox)))
        p.add(offset, "geometry %zu: bounding box is not a finite number", index);
    for (size_t f = 0; f < geometry.meshFrames.size(); ++f) {
        const Mesh& mesh = *geometry.meshFrames[f].mesh;
        if (drawn && !mesh.skinned && !finite(mesh.boundingBox) && (hasTriangles(mesh) || !emptyBox(mesh.boundingBox)))
            p.add(offset, "geometry %zu, mesh frame %zu: bounding box is not a finite number", index, f);
        for (size_t s = 0; s < mesh.subMeshes.size(); ++s) {
            char where[96];
            std::snprintf(where, sizeof where, "geometry %zu, mesh frame %zu, sub-mesh %zu", index, f, s);
            checkSubMesh(p, offset, where, mesh.subMeshes[s], mesh.skinned, drawn, models);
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

// The tracks the renderer looks up for a light. Lights of types 0, 2 and 3
// are lit on either path; the shadowed path (when the package allows
// shadows) also sets up a light of an unknown type, and builds the shadow
// volumes of every casting light from its position, type 1 included. A light
// of type 1 is never set up.
void checkLight(Problems& p, uint64_t offset, size_t index, const Light& light, bool shadowsPossible) {
    const bool known = light.type <= Light::kSpot;
    const bool setUp = light.type != Light::kIgnored && (known || shadowsPossible);
    const bool castsVolumes = light.castsShadows && shadowsPossible;
    char what[80];
    const auto require = [&](const auto& track, const char* name) {
        std::snprintf(what, sizeof what, "light %zu: %s track", index, name);
        requireKeys(p, offset, track, what);
    };
    if (!setUp && !castsVolumes) return;
    require(light.position, "position");
    if (!finiteKeys(light.position)) p.add(offset, "light %zu: a position key is not a finite number", index);
    if (!setUp) return;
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

void checkModelMatrices(Problems& p, uint64_t offset, size_t index, const Model& model, const SceneTables& t,
                        const Uses& uses) {
    if (uses.placing[index] && !finiteKeys(model.localTransform))
        p.add(offset, "model %zu: a local transform key is not a finite number", index);
    if (!drawsAGeometry(model, t.geometries.size()) && !uses.bones[index]) return;
    bool skinsAMesh = false;
    if (drawsAGeometry(model, t.geometries.size()))
        for (const auto& meshFrame : t.geometries[size_t(model.geometry)]->meshFrames)
            skinsAMesh = skinsAMesh || meshFrame.mesh->skinned;
    if (drawsAGeometry(model, t.geometries.size()) && !finite(model.pivotMatrix))
        p.add(offset, "model %zu: the pivot matrix is not a finite number", index);
    if (skinsAMesh && !finite(model.bindShapeMatrix))
        p.add(offset, "model %zu: the bind shape matrix is not a finite number", index);
    if (uses.bones[index] && !finite(model.inverseBindMatrix))
        p.add(offset, "model %zu: the inverse bind matrix is not a finite number", index);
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
    if (!inTable(model.geometry, t.geometries.size())) return;
    const Geometry& geometry = *t.geometries[model.geometry];
    if (geometry.meshFrames.empty())
        p.add(offset, "model %zu: geometry %d has no mesh frames", index, model.geometry);
    // Drawing looks up the material each sub-mesh's slot picks from the list,
    // in any mesh frame; the list's other materials are never drawn.
    if (model.materials.empty()) return;
    for (const auto& meshFrame : geometry.meshFrames)
        for (const SubMesh& sub : meshFrame.mesh->subMeshes) {
            const uint32_t material = model.materialForSlot(sub.materialSlot);
            if (material < drawnMaterials.size()) drawnMaterials[material] = true;
        }
}

// How many distinct models the update of each model passes through above it.
// A loop is allowed: the update stops at a model it has already reached this
// frame, so a loop's models count once each, and a model leading into a loop
// counts the whole loop. Each model's depth is worked out once.
std::vector<uint64_t> parentDepths(const SceneTables& t) {
    constexpr uint64_t kUnknown = ~uint64_t(0);
    const size_t n = t.models.size();
    std::vector<uint64_t> depth(n, kUnknown);
    std::vector<size_t> onPathAt(n, SIZE_MAX);  // position on the current walk
    std::vector<size_t> path;
    const auto parentOf = [&](size_t i) -> int64_t {
        const int32_t parent = t.models[i]->parent;
        return parent >= 0 && size_t(parent) < n ? parent : -1;
    };
    for (size_t start = 0; start < n; ++start) {
        if (depth[start] != kUnknown) continue;
        path.clear();
        int64_t at = int64_t(start);
        while (at >= 0 && depth[size_t(at)] == kUnknown && onPathAt[size_t(at)] == SIZE_MAX) {
            onPathAt[size_t(at)] = path.size();
            path.push_back(size_t(at));
            at = parentOf(size_t(at));
        }
        size_t end = path.size();
        uint64_t above = 0;  // the depth path[end - 1] gets
        if (at >= 0 && depth[size_t(at)] == kUnknown) {
            // Closed a loop: from `at` to the end of the path, each sees the others.
            const size_t loopStart = onPathAt[size_t(at)];
            for (size_t k = loopStart; k < end; ++k) depth[path[k]] = end - loopStart - 1;
            above = end - loopStart;  // the whole loop is above the model leading into it
            end = loopStart;
        } else if (at >= 0) {
            above = depth[size_t(at)] + 1;
        }
        for (size_t k = end; k-- > 0;) {
            depth[path[k]] = above;
            ++above;
        }
        for (size_t model : path) onPathAt[model] = SIZE_MAX;
    }
    return depth;
}

void checkParentChains(Problems& p, const SceneTables& t, const PackageLayout& layout) {
    const std::vector<uint64_t> depths = parentDepths(t);
    for (size_t i = 0; i < depths.size(); ++i)
        if (depths[i] > kMaxParentChain) {
            // One line: every model below the first one too deep is too deep as well.
            p.add(offsetOf(layout, kModels, i), "model %zu: parent chain longer than %zu models", i, kMaxParentChain);
            return;
        }
}

} // namespace

std::vector<std::string> validatePackage(const SceneTables& t, const PackageLayout& layout) {
    std::vector<std::string> out;
    Problems p(out);

    const Uses uses = usesOf(t);
    for (size_t i = 0; i < t.geometries.size(); ++i)
        checkGeometry(p, offsetOf(layout, kGeometries, i), i, *t.geometries[i], uses.drawnGeometries[i],
                      t.models.size());
    for (size_t i = 0; i < t.materials.size(); ++i)
        checkMaterial(p, offsetOf(layout, kMaterials, i), i, *t.materials[i], t.textures.size());
    for (size_t i = 0; i < t.cameras.size(); ++i)
        if (t.cameras[i]->keys.empty())
            p.add(offsetOf(layout, kCameras, i), "camera %zu has no keys", i);
        else if (!finiteKeys(t.cameras[i]->keys))
            p.add(offsetOf(layout, kCameras, i), "camera %zu: a key is not a finite number", i);
    for (size_t i = 0; i < t.lights.size(); ++i)
        checkLight(p, offsetOf(layout, kLights, i), i, *t.lights[i], !t.playback.shadowsUnavailable);

    std::vector<bool> drawnMaterials(t.materials.size(), false);
    for (size_t i = 0; i < t.models.size(); ++i) {
        checkModel(p, offsetOf(layout, kModels, i), i, *t.models[i], t, drawnMaterials);
        checkModelMatrices(p, offsetOf(layout, kModels, i), i, *t.models[i], t, uses);
    }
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
