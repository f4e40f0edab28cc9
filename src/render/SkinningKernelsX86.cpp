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
template <class Vector>
__attribute__((target("avx2,fma"))) inline Vector rounded(Vector product) {
    asm("" : "+x"(product));
    return product;
}

// The first 32 bytes of a vertex: position, normal, colour and the first
// texture coordinate, lanes 0-2, 3-5, 6 and 7.
__attribute__((target("avx2,fma"))) inline __m256 vertexHead(const Vertex& v) { return _mm256_loadu_ps(&v.position.x); }
static_assert(offsetof(Vertex, normal) == 12 && offsetof(Vertex, colour) == 24 && offsetof(Vertex, texCoord) == 28);
static_assert(sizeof(Vec3) == 12);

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

// Makes eight rows (x, y, z and a lane that is ignored) unit length as
// normaliseColumn does, given in pairs [b | b + 4], b = 0 to 3: one transpose
// of the four pairs gives the x, y and z of all eight, and the same transpose
// brings them back as rows (x, y, z, 0), all without leaving the registers.
__attribute__((target("avx2,fma"))) inline void normaliseRows(__m256 pairs[4]) {
    const __m256 t0 = _mm256_unpacklo_ps(pairs[0], pairs[1]), t1 = _mm256_unpackhi_ps(pairs[0], pairs[1]);
    const __m256 t2 = _mm256_unpacklo_ps(pairs[2], pairs[3]), t3 = _mm256_unpackhi_ps(pairs[2], pairs[3]);
    __m256 x = _mm256_shuffle_ps(t0, t2, 0x44), y = _mm256_shuffle_ps(t0, t2, 0xEE);
    __m256 z = _mm256_shuffle_ps(t1, t3, 0x44);
    normaliseEight(x, y, z);
    const __m256 zero = _mm256_setzero_ps();
    const __m256 u0 = _mm256_unpacklo_ps(x, y), u1 = _mm256_unpackhi_ps(x, y);
    const __m256 u2 = _mm256_unpacklo_ps(z, zero), u3 = _mm256_unpackhi_ps(z, zero);
    pairs[0] = _mm256_shuffle_ps(u0, u2, 0x44), pairs[1] = _mm256_shuffle_ps(u0, u2, 0xEE);
    pairs[2] = _mm256_shuffle_ps(u1, u3, 0x44), pairs[3] = _mm256_shuffle_ps(u1, u3, 0xEE);
}

// Stores one skinned vertex in one 32-byte store: position from its bone sum,
// the unit normal from `pair` (its high half when `low` is false), colour and
// first texture coordinate as they were; the second texture coordinate
// follows. The position widens the box.
__attribute__((target("avx2,fma"))) inline void storeSkinned(const Vertex& in, __m256 sum, __m256 pair, bool low,
                                                            Vertex& out, __m128& minimum, __m128& maximum) {
    const __m128 position = _mm256_castps256_ps128(sum);
    minimum = _mm_min_ps(minimum, position);
    maximum = _mm_max_ps(maximum, position);
    const __m256 both = low ? _mm256_permute2f128_ps(sum, pair, 0x20) : _mm256_permute2f128_ps(sum, pair, 0x30);
    const __m256 moved = _mm256_permutevar8x32_ps(both, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
    _mm256_storeu_ps(&out.position.x, _mm256_blend_ps(moved, vertexHead(in), 0xC0));
    out.texCoord[1] = in.texCoord[1];
}

// Makes the normals of a batch of bone sums unit length and stores its
// `count` vertices from `in` to `out`.
__attribute__((target("avx2,fma"))) inline void storeBatch(const Vertex* in, Vertex* out, size_t count,
                                                          const __m256 sums[kBatch], __m128& minimum,
                                                          __m128& maximum) {
    // The normals of vertices b and b + 4 share a register, [b | b + 4].
    __m256 pairs[4];
    for (size_t b = 0; b < 4; ++b) pairs[b] = _mm256_permute2f128_ps(sums[b], sums[b + 4], 0x31);
    normaliseRows(pairs);
    // A full batch is stored unrolled: with a loop over the count the
    // compiler kept the box in memory, and every vertex waited on the
    // previous one's store of it.
    if (count == kBatch) {
#pragma GCC unroll 8
        for (size_t b = 0; b < kBatch; ++b) storeSkinned(in[b], sums[b], pairs[b % 4], b < 4, out[b], minimum, maximum);
    } else {
        for (size_t b = 0; b < count; ++b) storeSkinned(in[b], sums[b], pairs[b % 4], b < 4, out[b], minimum, maximum);
    }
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
    // A batch is stored after the next one's bone sums are issued: its
    // normalisation (a square root and divisions, long in latency) then
    // starts on sums long finished and overlaps that work.
    __m256 sums[2][kBatch];
    size_t slot = 0;
    for (size_t start = first; start < last; start += kBatch, slot ^= 1) {
        const size_t count = std::min(kBatch, last - start);
        __m256* batch = sums[slot];
        if (start + kBatch <= weighted) {
            // The common case: eight weighted vertices, their bone sums
            // computed before any is stored, so the processor overlaps them.
#pragma GCC unroll 8
            for (size_t b = 0; b < kBatch; ++b)
                batch[b] = skinVertex(vertexHead(in[start + b]), records[start + b], skins, skinCount);
        } else {
            for (size_t b = 0; b < kBatch; ++b) {
                const size_t j = start + b;
                batch[b] = b < count && j < weighted ? skinVertex(vertexHead(in[j]), records[j], skins, skinCount)
                                                     : _mm256_setzero_ps();
            }
        }
        if (start != first)
            storeBatch(in + start - kBatch, out + start - kBatch, kBatch, sums[slot ^ 1], minimum, maximum);
    }
    Box box;
    if (first != last) {
        const size_t lastStart = first + (last - first - 1) / kBatch * kBatch;
        storeBatch(in + lastStart, out + lastStart, last - lastStart, sums[slot ^ 1], minimum, maximum);
        box.minimum = Vec3(minimum[0], minimum[1], minimum[2]);
        box.maximum = Vec3(maximum[0], maximum[1], maximum[2]);
    }
    return box;
}

// A triangle's (p1 - p0) x (p2 - p0) from its corners as rows (x, y, z and a
// lane that is ignored): the same products, each rounded on its own, and the
// same differences as the scalar loop. Lane 3 of the result is undefined.
__attribute__((target("avx2,fma"))) inline __m128 crossProduct(__m128 p0, __m128 p1, __m128 p2) {
    const __m128 e1 = _mm_sub_ps(p1, p0), e2 = _mm_sub_ps(p2, p0);
    const __m128 e1yzx = _mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 e1zxy = _mm_shuffle_ps(e1, e1, _MM_SHUFFLE(3, 1, 0, 2));
    const __m128 e2yzx = _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 0, 2, 1));
    const __m128 e2zxy = _mm_shuffle_ps(e2, e2, _MM_SHUFFLE(3, 1, 0, 2));
    return _mm_sub_ps(rounded(_mm_mul_ps(e1yzx, e2zxy)), rounded(_mm_mul_ps(e2yzx, e1zxy)));
}

// normaliseColumn on one row: the same sums and the same correctly rounded
// square root and division. Lane 3 of the result is undefined.
__attribute__((target("avx2,fma"))) inline __m128 unitRow(__m128 n) {
    const __m128 squares = rounded(_mm_mul_ps(n, n));
    const __m128 lengthSquared =
        _mm_broadcastss_ps(_mm_add_ss(_mm_add_ss(squares, _mm_movehdup_ps(squares)), _mm_movehl_ps(squares, squares)));
    // Not "greater": a length that is no number divides as it would alone.
    const __m128 keep = _mm_cmp_ps(lengthSquared, _mm_set1_ps(std::numeric_limits<float>::min()), _CMP_NLE_UQ);
    return _mm_and_ps(_mm_div_ps(n, _mm_sqrt_ps(lengthSquared)), keep);
}

// A vertex's position as (x, y, z, 0): lane 3 would hold the normal's x, and
// a tiny one would send the unused lane's arithmetic through the processor's
// slow path for numbers below the normal range.
__attribute__((target("avx2,fma"))) inline __m128 positionRow(const Vertex& v) {
    return _mm_blend_ps(_mm_loadu_ps(&v.position.x), _mm_setzero_ps(), 0x8);
}

// The cross product of the triangle whose indices start at `t`, each corner
// one 16-byte load. Indices beyond the vertex array are a validation problem;
// until the package is refused they must not be read out of bounds. Such a
// triangle gets zero, which stays zero when made unit length.
__attribute__((target("avx2,fma"))) inline __m128 triangleCross(const uint16_t* t, const Vertex* vertices,
                                                                size_t vertexCount) {
    if (t[0] >= vertexCount || t[1] >= vertexCount || t[2] >= vertexCount) return _mm_setzero_ps();
    return crossProduct(positionRow(vertices[t[0]]), positionRow(vertices[t[1]]), positionRow(vertices[t[2]]));
}

// Stores a face normal row. Sixteen bytes reach the next normal's x, which
// the next triangle writes over; the last of the range, whose next may belong
// to another thread, stores twelve.
__attribute__((target("avx2,fma"))) inline void storeFaceNormal(__m128 normal, Vec3& out, bool lastOfRange) {
    if (!lastOfRange) {
        _mm_storeu_ps(&out.x, normal);
    } else {
        _mm_storel_pi(reinterpret_cast<__m64*>(&out.x), normal);
        _mm_store_ss(&out.z, _mm_movehl_ps(normal, normal));
    }
}

// Face normals eight triangles at a time: the cross products one triangle at
// a time from corner rows (gathering eight triangles' corners into lanes is
// slow), then one square root and three divisions for all eight, as for the
// vertex normals. The rest of the range one at a time.
__attribute__((target("avx2,fma"))) void faceNormalsAvx2(SubMesh& subMesh, const std::vector<Vertex>& source,
                                                         size_t first, size_t last) {
    const Vertex* vertices = source.data();
    const size_t vertexCount = source.size();
    const uint16_t* indices = subMesh.indices.data();
    Vec3* normals = subMesh.faceNormals.data();
    size_t k = first;
    for (; k + kBatch <= last; k += kBatch) {
        __m256 pairs[4];
        for (size_t b = 0; b < 4; ++b)
            pairs[b] = _mm256_setr_m128(triangleCross(indices + 3 * (k + b), vertices, vertexCount),
                                        triangleCross(indices + 3 * (k + b + 4), vertices, vertexCount));
        normaliseRows(pairs);
        // In order, so that each sixteen-byte store is overwritten by the next.
        for (size_t b = 0; b < 4; ++b) storeFaceNormal(_mm256_castps256_ps128(pairs[b]), normals[k + b], false);
        for (size_t b = 0; b < 4; ++b)
            storeFaceNormal(_mm256_extractf128_ps(pairs[b], 1), normals[k + b + 4], k + b + 5 == last);
    }
    for (; k < last; ++k)
        storeFaceNormal(unitRow(triangleCross(indices + 3 * k, vertices, vertexCount)), normals[k], k + 1 == last);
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
