// x86-64: with AVX2 and FMA, one eight-float register carries a bone's move of
// the position (lanes 0-3) and of the normal (lanes 4-7), and each column is
// one fused multiply-add, a quarter of the portable loop's arithmetic. Other
// processors take the portable loop; the choice is made once, at run time.
#include <immintrin.h>

#include <algorithm>
#include <limits>

#include "render/SkinningKernels.h"

namespace vantolux {

namespace {

__attribute__((target("avx2,fma"))) Box skinSubMeshAvx2(SubMesh& subMesh, size_t first, size_t last,
                                                         const BoneSkin* skins, uint32_t skinCount) {
    const Vertex* in = subMesh.vertices.data();
    Vertex* out = subMesh.skinnedVertices.data();
    const VertexWeights* records = subMesh.weights.data();
    const size_t weighted = std::min(last, subMesh.weights.size());
    // The box grows from the registers; reading the stored vertex back would
    // wait on the stores just made.
    __m128 minimum = _mm_set1_ps(std::numeric_limits<float>::infinity());
    __m128 maximum = _mm_set1_ps(-std::numeric_limits<float>::infinity());
    for (size_t j = first; j < last; ++j) {
        const Vertex& v = in[j];
        __m256 sum = _mm256_setzero_ps();
        if (j < weighted) {
            const __m256 x = _mm256_setr_m128(_mm_set1_ps(v.position.x), _mm_set1_ps(v.normal.x));
            const __m256 y = _mm256_setr_m128(_mm_set1_ps(v.position.y), _mm_set1_ps(v.normal.y));
            const __m256 z = _mm256_setr_m128(_mm_set1_ps(v.position.z), _mm_set1_ps(v.normal.z));
            const VertexWeights& record = records[j];
            for (int i = 0; i < 4; ++i) {
                const auto bone = uint32_t(record.bones[i]);
                if (bone >= skinCount) continue;
                const float* k = reinterpret_cast<const float*>(skins[bone].columns);
                __m256 moved = _mm256_fmadd_ps(_mm256_load_ps(k), x, _mm256_load_ps(k + 24));
                moved = _mm256_fmadd_ps(_mm256_load_ps(k + 8), y, moved);
                moved = _mm256_fmadd_ps(_mm256_load_ps(k + 16), z, moved);
                sum = _mm256_fmadd_ps(_mm256_set1_ps(record.weights[i]), moved, sum);
            }
        }
        const __m128 position = _mm256_castps256_ps128(sum);
        minimum = _mm_min_ps(minimum, position);
        maximum = _mm_max_ps(maximum, position);
        writeSkinned(v, position, _mm256_extractf128_ps(sum, 1), out[j]);
    }
    Box box;
    if (first != last) {
        box.minimum = Vec3(minimum[0], minimum[1], minimum[2]);
        box.maximum = Vec3(maximum[0], maximum[1], maximum[2]);
    }
    return box;
}

} // namespace

SkinKernel affineSkinKernel() {
    static const SkinKernel kernel = [] {
        __builtin_cpu_init();
        const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        return wide ? skinSubMeshAvx2 : skinSubMeshPortable;
    }();
    return kernel;
}

} // namespace vantolux
