#pragma once
// A base colour texture with the material's factor and alpha rule baked in:
// the runtime draws a textured surface lit white, so the texture must carry
// the whole base colour.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/Types.h"

namespace vantolux::pack::gltf {

enum class AlphaRule { kOpaque, kBlend, kMask };

// Decodes `file` (PNG or JPEG), multiplies every texel by `factor` (linear
// colour, texels decoded from sRGB and encoded again; alpha as it is), applies
// the alpha rule (opaque: alpha 1; mask: alpha 1 at or above `cutoff`, else 0)
// and returns a PNG. Throws std::runtime_error with the decoder's reason, or
// when the result is larger than the runtime draws. The decoded image may take
// at most `maxDecodeBytes`; `need` is told of the most the bake will hold at
// once before it takes it (and throws to refuse it).
std::vector<uint8_t> bakeBaseColour(const std::vector<uint8_t>& file, const Colour& factor, AlphaRule rule,
                                    float cutoff, uint64_t maxDecodeBytes,
                                    const std::function<void(uint64_t bytes)>& need);

// One texel of that colour, as a PNG.
std::vector<uint8_t> colourTexel(const Colour& linear);

} // namespace vantolux::pack::gltf
