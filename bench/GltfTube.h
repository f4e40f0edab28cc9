#pragma once
// The triangles of a generated tube for the import benchmarks: `along` rings
// of `around` quads, closed around, as a glTF accessor of 32-bit indices.
#include <cstdint>
#include <vector>

#include "support/GltfBuilder.h"

namespace vantolux::bench {

inline int addTubeIndices(test::GltfBuilder& b, int around, int along) {
    std::vector<uint32_t> indices;
    indices.reserve(size_t(6) * size_t(around) * size_t(along));
    for (int r = 0; r < along; ++r)
        for (int s = 0; s < around; ++s) {
            const uint32_t a = uint32_t(r * around + s), c = uint32_t(r * around + (s + 1) % around);
            const auto next = uint32_t(around);
            indices.insert(indices.end(), {a, c, c + next, a, c + next, a + next});
        }
    return b.addAccessor(b.addView(indices.data(), indices.size() * 4), 5125, indices.size(), "SCALAR");
}

} // namespace vantolux::bench
