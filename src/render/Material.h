#pragma once
#include <array>
#include <cstdint>

#include "scene/KeyedTrack.h"
#include "scene/Types.h"

namespace vantolux {

class Model;

class Material {
public:
    static constexpr int kLayers = 8;
    static constexpr int kReflectionLayer = 0;
    static constexpr int kDiffuseLayer = 3;

    void load(InputStream& stream);
    void write(OutputStream& stream) const;

    // Blended: a diffuse texture whose image is not opaque.
    bool isBlended() const;
    // Bracket one sub-mesh draw; they include the model's own bracket.
    static void beginRenderModes(const Model& model, const Material& material);
    static void endRenderModes(const Model& model, const Material& material);

    std::array<KeyedTrack<Matrix>, kLayers> textureMatrices;
    std::array<int32_t, kLayers> textures{-1, -1, -1, -1, -1, -1, -1, -1};
    KeyedTrack<float> shininess;
    KeyedTrack<Colour> reservedColour;
    KeyedTrack<Colour> specular;
    KeyedTrack<Colour> diffuse;
    KeyedTrack<Colour> ambient;
    KeyedTrack<float> reservedScalar;
    bool wireframe = false;
    bool twoSided = false;
    bool flat = false;
};

} // namespace vantolux
