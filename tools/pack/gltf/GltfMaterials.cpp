#include "pack/gltf/GltfMaterials.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>

#include "pack/ImageFiles.h"
#include "pack/JsonField.h"
#include "pack/gltf/BaseColourImage.h"
#include "pack/gltf/ColourSpace.h"
#include "render/Material.h"

namespace vantolux::pack::gltf {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

double number(const tinygltf::Value& v, const char* name, double fallback) {
    if (!v.IsObject() || !v.Has(name)) return fallback;
    const tinygltf::Value& n = v.Get(name);
    return n.IsNumber() ? n.GetNumberAsDouble() : fallback;
}

const tinygltf::Value* textureTransformOf(const tinygltf::TextureInfo& info) {
    const auto it = info.extensions.find("KHR_texture_transform");
    return it == info.extensions.end() ? nullptr : &it->second;
}

// KHR_texture_transform: offset × rotation × scale in glTF's texture space,
// (0, 0) at the image's upper left. The runtime wraps a material's texture
// matrix M as S·M·S with S = diag(1, -1), so the record holds S·G·S: the two
// wraps cancel and the coordinates are transformed by G itself.
Matrix textureTransform(const tinygltf::TextureInfo& info) {
    const tinygltf::Value* t = textureTransformOf(info);
    if (!t) return Matrix(1.0f);
    Vec3 offset(0.0f), scale(1.0f);
    if (t->Has("offset") && t->Get("offset").ArrayLen() == 2) {
        offset.x = float(t->Get("offset").Get(0).GetNumberAsDouble());
        offset.y = float(t->Get("offset").Get(1).GetNumberAsDouble());
    }
    if (t->Has("scale") && t->Get("scale").ArrayLen() == 2) {
        scale.x = float(t->Get("scale").Get(0).GetNumberAsDouble());
        scale.y = float(t->Get("scale").Get(1).GetNumberAsDouble());
    }
    const float r = float(number(*t, "rotation", 0.0));
    // (u, v) → (u cos r + v sin r, -u sin r + v cos r): the image turns
    // clockwise on the surface as r grows.
    Matrix rotation(1.0f);
    rotation[0][0] = std::cos(r);
    rotation[0][1] = -std::sin(r);
    rotation[1][0] = std::sin(r);
    rotation[1][1] = std::cos(r);
    const Matrix flip = glm::scale(Matrix(1.0f), Vec3(1.0f, -1.0f, 1.0f));
    const Matrix gltf = glm::translate(Matrix(1.0f), offset) * rotation * glm::scale(Matrix(1.0f), scale);
    return flip * gltf * flip;
}

// The texture coordinate set a texture reads; the transform's own wins.
int texCoordOf(const tinygltf::TextureInfo& info) {
    int set = info.texCoord;
    if (const tinygltf::Value* t = textureTransformOf(info); t && t->Has("texCoord") && t->Get("texCoord").IsInt())
        set = t->Get("texCoord").Get<int>();
    return std::max(set, 0);
}

// The Phong exponent whose highlight is about as wide as the microfacet
// lobe of this roughness (alpha = roughness²: 2/alpha² - 2), within what
// OpenGL takes, on the authored scale: the runtime multiplies by 128.
float shininessFor(float roughness) {
    const float alpha = roughness * roughness;
    const float exponent = alpha > 0.0f ? 2.0f / (alpha * alpha) - 2.0f : 128.0f;
    return std::clamp(exponent, 1.0f, 128.0f) / 128.0f;
}

std::array<float, 4> keyOf(const Colour& c) { return {c.r, c.g, c.b, c.a}; }

template <class T>
std::vector<Key<T>> constant(uint32_t lastFrame, const T& value) {
    return {Key<T>{0, lastFrame, value}};
}

} // namespace

int32_t MaterialTable::colourTexture(const Colour& colour) {
    const auto key = keyOf(colour);
    if (const auto it = colourTextures_.find(key); it != colourTextures_.end()) return it->second;
    TextureRecord record;
    record.image = colourTexel(colour);
    record.opaque = false;
    out_.textures.push_back(std::move(record));
    return colourTextures_[key] = int32_t(out_.textures.size() - 1);
}

int32_t MaterialTable::textureFor(int texture, const Colour& factor, int alphaRule, float cutoff,
                                  const std::string& path) {
    if (texture < 0 || size_t(texture) >= model_.textures.size())
        fail(path + ".index", "names no texture");
    const int image = model_.textures[size_t(texture)].source;
    if (image < 0 || size_t(image) >= model_.images.size())
        fail("textures[" + std::to_string(texture) + "].source", "names no image");
    const auto rule = AlphaRule(alphaRule);
    const auto key = std::make_tuple(image, keyOf(factor), alphaRule, rule == AlphaRule::kMask ? cutoff : 0.0f);
    if (const auto it = textures_.find(key); it != textures_.end()) return it->second;
    const std::string imagePath = "images[" + std::to_string(image) + "]";
    TextureRecord record;
    record.image.assign(model_.images[size_t(image)].image.begin(), model_.images[size_t(image)].image.end());
    ImageFacts facts{};
    const std::string problem = checkImage(record.image, facts);
    if (!problem.empty()) fail(imagePath, "not a complete PNG or JPEG image: " + problem);
    const bool white = factor.r == 1.0f && factor.g == 1.0f && factor.b == 1.0f;
    if (!white || rule == AlphaRule::kMask || (rule == AlphaRule::kBlend && factor.a < 1.0f)) {
        try {
            // What a bake holds while it runs has to fit in what the import
            // has left; only the image it makes is kept, and counted.
            const std::string what = "baking the base colour factor into the image";
            const auto need = [&](uint64_t bytes) { memory_.checkRoom(bytes, imagePath, what); };
            record.image = bakeBaseColour(record.image, factor, rule, cutoff, memory_.remainingBytes(), need);
            memory_.chargeBytes(record.image.size(), imagePath, what);
        } catch (const SceneJsonError&) {
            throw;
        } catch (const std::exception& e) {
            fail(imagePath, std::string("cannot take the base colour factor: ") + e.what());
        }
    } else if (facts.kind == ImageKind::kJpeg) {
        record.formatTag = {'J', 'P', 'E', 'G'};
    }
    record.opaque = rule == AlphaRule::kOpaque;
    out_.textures.push_back(std::move(record));
    return textures_[key] = int32_t(out_.textures.size() - 1);
}

MaterialFacts MaterialTable::materialFor(int index, const VertexColourSummary& colour0, const std::string& path) {
    const auto cacheKey = std::make_tuple(index, colour0.varying, keyOf(colour0.value));
    if (const auto it = materials_.find(cacheKey); it != materials_.end()) return it->second;
    if (index >= 0 && size_t(index) >= model_.materials.size()) fail(path, "names no material");
    const tinygltf::Material fallback;
    const tinygltf::Material& g = index >= 0 ? model_.materials[size_t(index)] : fallback;
    const std::string materialPath = "materials[" + std::to_string(index) + "]";
    const tinygltf::PbrMetallicRoughness& pbr = g.pbrMetallicRoughness;

    // Linear base colour; COLOR_0 multiplies it: a uniform one is folded in
    // here, a varying one only with its alpha (its colour goes to the vertices).
    Colour base(1.0f);
    for (size_t i = 0; i < 4 && i < pbr.baseColorFactor.size(); ++i)
        base[int(i)] = std::clamp(float(pbr.baseColorFactor[i]), 0.0f, 1.0f);
    if (colour0.varying) base.a *= colour0.value.a;
    else base *= colour0.value;

    AlphaRule rule = AlphaRule::kOpaque;
    if (g.alphaMode == "BLEND") rule = AlphaRule::kBlend;
    else if (g.alphaMode == "MASK") rule = AlphaRule::kMask;
    else if (g.alphaMode != "OPAQUE" && !g.alphaMode.empty())
        warnings_.push_back(materialPath + ": unknown alphaMode \"" + g.alphaMode + "\"; drawn opaque");
    const float cutoff = float(g.alphaCutoff);
    const bool textured = pbr.baseColorTexture.index >= 0;
    const bool unlit = g.extensions.count("KHR_materials_unlit") > 0;

    auto m = std::make_unique<Material>();
    // A texture carries the whole base colour (the runtime lights a textured
    // surface white). Without one, a blended colour, or a masked one below
    // its cutoff, gets a texel of its own so its alpha is drawn.
    const bool ownTexel =
        !textured && ((rule == AlphaRule::kBlend && base.a < 1.0f) || (rule == AlphaRule::kMask && base.a < cutoff));
    if (textured) {
        m->textures[Material::kDiffuseLayer] =
            textureFor(pbr.baseColorTexture.index, base, int(rule), cutoff,
                       materialPath + ".pbrMetallicRoughness.baseColorTexture");
        m->textureMatrices[Material::kDiffuseLayer].setKeys(constant(lastFrame_, textureTransform(pbr.baseColorTexture)));
    } else if (ownTexel) {
        m->textures[Material::kDiffuseLayer] = colourTexture(rule == AlphaRule::kMask ? Colour(Vec3(base), 0.0f) : base);
        m->textureMatrices[Material::kDiffuseLayer].setKeys(constant(lastFrame_, Matrix(1.0f)));
    }
    const Vec3 surface = (textured || ownTexel) ? Vec3(1.0f) : Vec3(base);

    MaterialFacts facts;
    facts.look.texCoord = textured ? texCoordOf(pbr.baseColorTexture) : 0;
    Colour diffuse(linearToSrgb(surface), 1.0f);
    if (unlit) {
        // Drawn by its emission alone, which the vertex colours carry: the
        // same whatever the lights, and in every pass.
        diffuse = Colour(0.0f, 0.0f, 0.0f, 1.0f);
        facts.look = {facts.look.texCoord, surface, 1.0f, colour0.varying};
    } else if (colour0.varying) {
        // Diffuse light cannot vary per vertex here: half the colour is lit
        // with the vertices' mean, the other half glows with their own.
        diffuse = Colour(linearToSrgb(surface * Vec3(colour0.value)) * 0.5f, 1.0f);
        facts.look = {facts.look.texCoord, surface, 0.5f, true};
    }
    // Fixed-function lighting has no metals: a shiny surface gets a
    // highlight tinted towards its base colour as it gets more metallic, and
    // smaller and brighter as it gets smoother.
    const float metallic = std::clamp(float(pbr.metallicFactor), 0.0f, 1.0f);
    const float roughness = std::clamp(float(pbr.roughnessFactor), 0.0f, 1.0f);
    const Vec3 tint = glm::mix(Vec3(0.04f), linearToSrgb(Vec3(base)), metallic) + Vec3(0.25f * (1.0f - metallic));
    const Colour specular(unlit ? Vec3(0.0f) : glm::min(tint * (1.0f - roughness), Vec3(1.0f)), 1.0f);
    m->diffuse.setKeys(constant(lastFrame_, diffuse));
    m->ambient.setKeys(constant(lastFrame_, diffuse));
    m->specular.setKeys(constant(lastFrame_, specular));
    m->shininess.setKeys(constant(lastFrame_, shininessFor(roughness)));
    m->twoSided = g.doubleSided;
    out_.tables.materials.push_back(std::move(m));

    facts.index = uint32_t(out_.tables.materials.size() - 1);
    facts.doubleSided = g.doubleSided;
    return materials_[cacheKey] = facts;
}

} // namespace vantolux::pack::gltf
