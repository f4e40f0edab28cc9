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

// Vertices whose normals are made unit length together, one per lane.
constexpr size_t kBatch = 8;

// Keeps a product as rounded: without this the compiler may fuse it into the
// following addition, and the normals would differ in the last bit from the
// one-vertex-at-a-time result.
__attribute__((target("avx2,fma"))) inline __m256 rounded(__m256 product) {
    asm("" : "+x"(product));
    return product;
}

// The weighted sum of the bones' moves of one vertex: position in lanes 0-3,
// normal (not yet unit length) in lanes 4-7.
__attribute__((target("avx2,fma"))) inline __m256 skinVertex(const Vertex& v, const VertexWeights& record,
                                                              const BoneSkin* skins, uint32_t skinCount) {
    const __m256 x = _mm256_setr_m128(_mm_set1_ps(v.position.x), _mm_set1_ps(v.normal.x));
    const __m256 y = _mm256_setr_m128(_mm_set1_ps(v.position.y), _mm_set1_ps(v.normal.y));
    const __m256 z = _mm256_setr_m128(_mm_set1_ps(v.position.z), _mm_set1_ps(v.normal.z));
    __m256 sum = _mm256_setzero_ps();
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
    alignas(32) float normals[4][kBatch];  // x, y, z rows (and a spare) of a batch's normals
    for (size_t start = first; start < last; start += kBatch) {
        const size_t count = std::min(kBatch, last - start);
        alignas(16) float batch[kBatch][4];  // each vertex's normal, as summed
        __m256 sums[kBatch];
        if (start + kBatch <= weighted) {
            // The common case: eight weighted vertices, their bone sums
            // computed before any is stored, so the processor overlaps them.
            for (size_t b = 0; b < kBatch; ++b) sums[b] = skinVertex(in[start + b], records[start + b], skins, skinCount);
        } else {
            for (size_t b = 0; b < kBatch; ++b) {
                const size_t j = start + b;
                sums[b] = b < count && j < weighted ? skinVertex(in[j], records[j], skins, skinCount)
                                                    : _mm256_setzero_ps();
            }
        }
        for (size_t b = 0; b < count; ++b) {
            const Vertex& v = in[start + b];
            const __m128 position = _mm256_castps256_ps128(sums[b]);
            minimum = _mm_min_ps(minimum, position);
            maximum = _mm_max_ps(maximum, position);
            Vertex& o = out[start + b];
            o.position = Vec3(position[0], position[1], position[2]);
            std::memcpy(o.colour, v.colour, sizeof o.colour);
            o.texCoord[0] = v.texCoord[0];
            o.texCoord[1] = v.texCoord[1];
        }
        for (size_t b = 0; b < kBatch; ++b) _mm_store_ps(batch[b], _mm256_extractf128_ps(sums[b], 1));
        // Rows of four normals become columns of x, y and z.
        __m128 r0 = _mm_load_ps(batch[0]), r1 = _mm_load_ps(batch[1]), r2 = _mm_load_ps(batch[2]),
               r3 = _mm_load_ps(batch[3]);
        __m128 r4 = _mm_load_ps(batch[4]), r5 = _mm_load_ps(batch[5]), r6 = _mm_load_ps(batch[6]),
               r7 = _mm_load_ps(batch[7]);
        _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
        _MM_TRANSPOSE4_PS(r4, r5, r6, r7);
        __m256 x = _mm256_setr_m128(r0, r4), y = _mm256_setr_m128(r1, r5), z = _mm256_setr_m128(r2, r6);
        normaliseEight(x, y, z);
        _mm256_store_ps(normals[0], x);
        _mm256_store_ps(normals[1], y);
        _mm256_store_ps(normals[2], z);
        for (size_t b = 0; b < count; ++b) out[start + b].normal = Vec3(normals[0][b], normals[1][b], normals[2][b]);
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
