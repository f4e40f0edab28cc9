#include "pack/gltf/GltfMaterials.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "pack/ImageFiles.h"
#include "pack/JsonField.h"
#include "pack/gltf/PngBytes.h"
#include "render/Material.h"

namespace vantolux::pack::gltf {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

double number(const tinygltf::Value& v, const char* name, double fallback) {
    if (!v.IsObject() || !v.Has(name)) return fallback;
    const tinygltf::Value& n = v.Get(name);
    return n.IsNumber() ? n.GetNumberAsDouble() : fallback;
}

// KHR_texture_transform: offset × rotation × scale in texture space.
Matrix textureTransform(const tinygltf::TextureInfo& info) {
    const auto it = info.extensions.find("KHR_texture_transform");
    if (it == info.extensions.end()) return Matrix(1.0f);
    const tinygltf::Value& t = it->second;
    Vec3 offset(0.0f), scale(1.0f);
    if (t.Has("offset") && t.Get("offset").ArrayLen() == 2) {
        offset.x = float(t.Get("offset").Get(0).GetNumberAsDouble());
        offset.y = float(t.Get("offset").Get(1).GetNumberAsDouble());
    }
    if (t.Has("scale") && t.Get("scale").ArrayLen() == 2) {
        scale.x = float(t.Get("scale").Get(0).GetNumberAsDouble());
        scale.y = float(t.Get("scale").Get(1).GetNumberAsDouble());
    }
    const float r = float(number(t, "rotation", 0.0));
    // The extension rotates texture coordinates by -r about the origin.
    Matrix rotation(1.0f);
    rotation[0][0] = std::cos(r);
    rotation[0][1] = -std::sin(r);
    rotation[1][0] = std::sin(r);
    rotation[1][1] = std::cos(r);
    return glm::translate(Matrix(1.0f), offset) * rotation * glm::scale(Matrix(1.0f), scale);
}

template <class T>
std::vector<Key<T>> constant(uint32_t lastFrame, const T& value) {
    return {Key<T>{0, lastFrame, value}};
}

} // namespace

int32_t MaterialTable::plainTexture(bool blended) {
    const auto key = std::make_pair(-1, blended);
    if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
    // A white texel leaves the material colour as it is; a non-opaque one
    // puts the material into the blended pass.
    TextureRecord record;
    record.image = pngBytes(1, 1, {255, 255, 255, 255});
    record.opaque = !blended;
    out_.textures.push_back(std::move(record));
    return textures_[key] = int32_t(out_.textures.size() - 1);
}

int32_t MaterialTable::textureFor(int texture, bool blended, const std::string& path) {
    if (texture < 0 || size_t(texture) >= model_.textures.size())
        fail(path + ".index", "names no texture");
    const int image = model_.textures[size_t(texture)].source;
    if (image < 0 || size_t(image) >= model_.images.size())
        fail("textures[" + std::to_string(texture) + "].source", "names no image");
    const auto key = std::make_pair(image, blended);
    if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
    TextureRecord record;
    record.image.assign(model_.images[size_t(image)].image.begin(), model_.images[size_t(image)].image.end());
    ImageFacts facts{};
    const std::string problem = checkImage(record.image, facts);
    if (!problem.empty())
        fail("images[" + std::to_string(image) + "]", "not a complete PNG or JPEG image: " + problem);
    if (facts.kind == ImageKind::kJpeg) record.formatTag = {'J', 'P', 'E', 'G'};
    record.opaque = !blended;
    out_.textures.push_back(std::move(record));
    return textures_[key] = int32_t(out_.textures.size() - 1);
}

MaterialFacts MaterialTable::materialFor(int index, const std::string& path) {
    if (const auto it = materials_.find(index); it != materials_.end()) return it->second;
    if (index >= 0 && size_t(index) >= model_.materials.size()) fail(path, "names no material");
    const tinygltf::Material fallback;
    const tinygltf::Material& g = index >= 0 ? model_.materials[size_t(index)] : fallback;
    const std::string materialPath = "materials[" + std::to_string(index) + "]";
    const tinygltf::PbrMetallicRoughness& pbr = g.pbrMetallicRoughness;

    Colour base(1.0f);
    for (size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        base[int(i)] = std::clamp(float(pbr.baseColorFactor[i]), 0.0f, 1.0f);
    const bool blended = g.alphaMode == "BLEND" || g.alphaMode == "MASK" || base.a < 1.0f;

    auto m = std::make_unique<Material>();
    if (pbr.baseColorTexture.index >= 0 || blended) {
        m->textures[Material::kDiffuseLayer] =
            pbr.baseColorTexture.index >= 0
                ? textureFor(pbr.baseColorTexture.index, blended, materialPath + ".pbrMetallicRoughness.baseColorTexture")
                : plainTexture(blended);
        m->textureMatrices[Material::kDiffuseLayer].setKeys(
            constant(lastFrame_, pbr.baseColorTexture.index >= 0 ? textureTransform(pbr.baseColorTexture) : Matrix(1.0f)));
    }
    // Fixed-function lighting has no metals: a shiny surface gets a
    // highlight tinted towards its base colour as it gets more metallic, and
    // smaller and brighter as it gets smoother.
    const float metallic = std::clamp(float(pbr.metallicFactor), 0.0f, 1.0f);
    const float roughness = std::clamp(float(pbr.roughnessFactor), 0.0f, 1.0f);
    const Vec3 tint = glm::mix(Vec3(0.04f), Vec3(base), metallic) + Vec3(0.25f * (1.0f - metallic));
    const Colour specular(glm::min(tint * (1.0f - roughness), Vec3(1.0f)), 1.0f);
    const float shininess = std::max(1.0f, 128.0f * (1.0f - roughness) * (1.0f - roughness));
    m->diffuse.setKeys(constant(lastFrame_, base));
    m->ambient.setKeys(constant(lastFrame_, base));
    m->specular.setKeys(constant(lastFrame_, specular));
    m->shininess.setKeys(constant(lastFrame_, shininess));
    m->twoSided = g.doubleSided;
    out_.tables.materials.push_back(std::move(m));

    MaterialFacts facts;
    facts.index = uint32_t(out_.tables.materials.size() - 1);
    facts.doubleSided = g.doubleSided;
    facts.unlit = g.extensions.count("KHR_materials_unlit") > 0;
    return materials_[index] = facts;
}

} // namespace vantolux::pack::gltf
