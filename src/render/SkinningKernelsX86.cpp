// x86-64: with AVX2 and FMA, one eight-float register carries a bone's move of
// the position (lanes 0-3) and of the normal (lanes 4-7), and each column is
// one fused multiply-add, a quarter of the portable loop's arithmetic. Other
// processors take the portable loop; the choice is made once, at run time.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "render/SkinningKernels.h"

namespace vantolux {

namespace {

// Vertices whose normals are made unit length together, one per lane.
constexpr size_t kBatch = 8;

// Keeps a product as rounded: without this the compiler may fuse it into the
// following addition, and the normals would differ in the last bit from the
// one-vertex-at-a-time result.
__attribute__((target("avx2,fma"))) inline __m256 rounded(__m256 product) {
    asm("" : "+x"(product));
    return product;
}

// The first 32 bytes of a vertex: position, normal, colour and the first
// texture coordinate, lanes 0-2, 3-5, 6 and 7.
__attribute__((target("avx2,fma"))) inline __m256 vertexHead(const Vertex& v) { return _mm256_loadu_ps(&v.position.x); }
static_assert(offsetof(Vertex, normal) == 12 && offsetof(Vertex, colour) == 24 && offsetof(Vertex, texCoord) == 28);

// The weighted sum of the bones' moves of one vertex (`head` as above):
// position in lanes 0-3, normal (not yet unit length) in lanes 4-7.
__attribute__((target("avx2,fma"))) inline __m256 skinVertex(__m256 head, const VertexWeights& record,
                                                              const BoneSkin* skins, uint32_t skinCount) {
    const __m256 x = _mm256_permutevar8x32_ps(head, _mm256_setr_epi32(0, 0, 0, 0, 3, 3, 3, 3));
    const __m256 y = _mm256_permutevar8x32_ps(head, _mm256_setr_epi32(1, 1, 1, 1, 4, 4, 4, 4));
    const __m256 z = _mm256_permutevar8x32_ps(head, _mm256_setr_epi32(2, 2, 2, 2, 5, 5, 5, 5));
    __m256 sum = _mm256_setzero_ps();
    // Unrolled, so the four influences need no loop counter and the
    // processor sees them as one straight run of loads and multiply-adds.
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        // -1 (no influence) wraps to a large index and is skipped with the rest.
        const auto bone = uint32_t(record.bones[i]);
        if (bone >= skinCount) continue;
        const float* k = reinterpret_cast<const float*>(skins[bone].columns);
        __m256 moved = _mm256_fmadd_ps(_mm256_load_ps(k), x, _mm256_load_ps(k + 24));
        moved = _mm256_fmadd_ps(_mm256_load_ps(k + 8), y, moved);
        moved = _mm256_fmadd_ps(_mm256_load_ps(k + 16), z, moved);
        sum = _mm256_fmadd_ps(_mm256_set1_ps(record.weights[i]), moved, sum);
    }
    return sum;
}

// normaliseColumn for eight normals at once, given as their x, y and z
// components: the same squares, sums, square root and divisions, each
// correctly rounded, so every lane equals the one-vertex result. One vector
// square root and three vector divisions serve eight vertices, instead of a
// square root and a division each.
__attribute__((target("avx2,fma"))) inline void normaliseEight(__m256& x, __m256& y, __m256& z) {
    const __m256 lengthSquared = _mm256_add_ps(_mm256_add_ps(rounded(_mm256_mul_ps(x, x)), rounded(_mm256_mul_ps(y, y))),
                                               rounded(_mm256_mul_ps(z, z)));
    // Not "greater": a length that is no number divides as it would alone.
    const __m256 keep =
        _mm256_cmp_ps(lengthSquared, _mm256_set1_ps(std::numeric_limits<float>::min()), _CMP_NLE_UQ);
    const __m256 length = _mm256_sqrt_ps(lengthSquared);
    x = _mm256_and_ps(_mm256_div_ps(x, length), keep);
    y = _mm256_and_ps(_mm256_div_ps(y, length), keep);
    z = _mm256_and_ps(_mm256_div_ps(z, length), keep);
}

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
    const __m128 zero = _mm_setzero_ps();
    for (size_t start = first; start < last; start += kBatch) {
        const size_t count = std::min(kBatch, last - start);
        __m256 sums[kBatch];
        if (start + kBatch <= weighted) {
            // The common case: eight weighted vertices, their bone sums
            // computed before any is stored, so the processor overlaps them.
#pragma GCC unroll 8
            for (size_t b = 0; b < kBatch; ++b)
                sums[b] = skinVertex(vertexHead(in[start + b]), records[start + b], skins, skinCount);
        } else {
            for (size_t b = 0; b < kBatch; ++b) {
                const size_t j = start + b;
                sums[b] = b < count && j < weighted ? skinVertex(vertexHead(in[j]), records[j], skins, skinCount)
                                                    : _mm256_setzero_ps();
            }
        }
        // Rows of four normals become columns of x, y and z, are made unit
        // length, and go back to rows (x, y, z, 0), one per vertex.
        __m128 n[kBatch];
        for (size_t b = 0; b < kBatch; ++b) n[b] = _mm256_extractf128_ps(sums[b], 1);
        _MM_TRANSPOSE4_PS(n[0], n[1], n[2], n[3]);
        _MM_TRANSPOSE4_PS(n[4], n[5], n[6], n[7]);
        __m256 x = _mm256_setr_m128(n[0], n[4]), y = _mm256_setr_m128(n[1], n[5]), z = _mm256_setr_m128(n[2], n[6]);
        normaliseEight(x, y, z);
        n[0] = _mm256_castps256_ps128(x), n[1] = _mm256_castps256_ps128(y), n[2] = _mm256_castps256_ps128(z);
        n[3] = zero;
        n[4] = _mm256_extractf128_ps(x, 1), n[5] = _mm256_extractf128_ps(y, 1), n[6] = _mm256_extractf128_ps(z, 1);
        n[7] = zero;
        _MM_TRANSPOSE4_PS(n[0], n[1], n[2], n[3]);
        _MM_TRANSPOSE4_PS(n[4], n[5], n[6], n[7]);
        // Each skinned vertex leaves in one 32-byte store: position and
        // normal from the registers, colour and first texture coordinate as
        // they were; the second texture coordinate follows.
        const __m256i gather = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7);
        for (size_t b = 0; b < count; ++b) {
            const size_t j = start + b;
            const __m128 position = _mm256_castps256_ps128(sums[b]);
            minimum = _mm_min_ps(minimum, position);
            maximum = _mm_max_ps(maximum, position);
            const __m256 moved = _mm256_permutevar8x32_ps(_mm256_setr_m128(position, n[b]), gather);
            _mm256_storeu_ps(&out[j].position.x, _mm256_blend_ps(moved, vertexHead(in[j]), 0xC0));
            out[j].texCoord[1] = in[j].texCoord[1];
        }
    }
    Box box;
    if (first != last) {
        box.minimum = Vec3(minimum[0], minimum[1], minimum[2]);
        box.maximum = Vec3(maximum[0], maximum[1], maximum[2]);
    }
    return box;
}

// Face normals eight triangles at a time: the corners are gathered into
// lanes, then the edges, cross product and normalisation run as vectors with
// every product rounded on its own, as in the scalar loop.
__attribute__((target("avx2,fma"))) void faceNormalsAvx2(SubMesh& subMesh, const std::vector<Vertex>& source,
                                                         size_t first, size_t last) {
    const Vertex* vertices = source.data();
    const size_t vertexCount = source.size();
    const uint16_t* indices = subMesh.indices.data();
    Vec3* normals = subMesh.faceNormals.data();
    alignas(32) float corner[3][3][kBatch];  // [corner][axis][lane]
    alignas(32) float result[3][kBatch];
    for (size_t start = first; start < last; start += kBatch) {
        const size_t count = std::min(kBatch, last - start);
        for (size_t b = 0; b < kBatch; ++b) {
            const uint16_t* t = indices + 3 * (start + b);
            // Indices beyond the vertex array are a validation problem; until
            // the package is refused they must not be read out of bounds.
            // Such a triangle (and a lane past the end) gets a zero normal.
            const bool usable = b < count && t[0] < vertexCount && t[1] < vertexCount && t[2] < vertexCount;
            for (int c = 0; c < 3; ++c) {
                const Vec3 p = usable ? vertices[t[c]].position : Vec3(0.0f);
                corner[c][0][b] = p.x;
                corner[c][1][b] = p.y;
                corner[c][2][b] = p.z;
            }
        }
        __m256 p0[3], e1[3], e2[3];
        for (int axis = 0; axis < 3; ++axis) {
            p0[axis] = _mm256_load_ps(corner[0][axis]);
            e1[axis] = _mm256_sub_ps(_mm256_load_ps(corner[1][axis]), p0[axis]);
            e2[axis] = _mm256_sub_ps(_mm256_load_ps(corner[2][axis]), p0[axis]);
        }
        __m256 x = _mm256_sub_ps(rounded(_mm256_mul_ps(e1[1], e2[2])), rounded(_mm256_mul_ps(e2[1], e1[2])));
        __m256 y = _mm256_sub_ps(rounded(_mm256_mul_ps(e1[2], e2[0])), rounded(_mm256_mul_ps(e2[2], e1[0])));
        __m256 z = _mm256_sub_ps(rounded(_mm256_mul_ps(e1[0], e2[1])), rounded(_mm256_mul_ps(e2[0], e1[1])));
        normaliseEight(x, y, z);
        _mm256_store_ps(result[0], x);
        _mm256_store_ps(result[1], y);
        _mm256_store_ps(result[2], z);
        for (size_t b = 0; b < count; ++b) normals[start + b] = Vec3(result[0][b], result[1][b], result[2][b]);
    }
}

bool hasAvx2AndFma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

} // namespace

SkinKernel affineSkinKernel() {
    static const SkinKernel kernel = hasAvx2AndFma() ? skinSubMeshAvx2 : skinSubMeshPortable;
    return kernel;
}

FaceNormalKernel fastFaceNormalKernel() {
    static const FaceNormalKernel kernel = hasAvx2AndFma() ? faceNormalsAvx2 : nullptr;
    return kernel;
}

} // namespace vantolux
