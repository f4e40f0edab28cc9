// Building shadow volumes: facing flags per triangle, caps from the facing
// triangles, one side per silhouette edge.
//
// Each vertex's contribution is computed once (four vertices at a time), the
// facing test then needs one dot product per triangle, and caps and sides
// copy whole vectors. A sub-mesh whose index list and edges were found in
// range is built without a range test per triangle or edge.
//
// A very large sub-mesh is built in parts on several cores (ParallelParts):
// first what each vertex contributes, then the facing flags with a count per
// part, then every part writes its caps and sides. The counts give each
// part's caps their place in the buffer, so the volume comes out exactly as
// from one loop; sides are written where they would start if every edge were
// a side and moved together afterwards (few edges are silhouette edges).
#include "render/ShadowVolumes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "render/Mesh.h"
#include "render/ParallelParts.h"

namespace vantolux {

namespace {

// Front caps sit this far (object-space units) behind the lit triangles, so
// they never fight the caster's own surface in the depth test.
constexpr float kFrontCapOffset = 1.0f;

// Parts of fewer triangles cost more to hand out than they save: each of the
// three steps waits for the helpers, and on a machine busy with other work a
// helper (or the waiting caller) can take milliseconds to get a core back,
// several times the whole build of a sub-mesh of 100,000 triangles.
constexpr size_t kTrianglesPerPart = 65536;

// What a vertex contributes to a point light's volume, in the form it is
// written: pushed one unit away from the light (w = 1), and its direction
// from the light at infinity (w = 0). Caps and sides copy whole vectors.
struct PointCorner {
    Vec4 pushed;
    Vec4 far;
};

// Working arrays of the builders, kept between builds.
struct BuildScratch {
    std::vector<uint8_t> facing;
    std::vector<Vec3> away;            // per vertex: normalise(q − P)
    std::vector<PointCorner> corners;  // per vertex, point lights
    std::vector<Vec4> moved;           // per vertex: (q − L, 1), directional lights
    size_t facingCount = 0;
    std::array<size_t, kMostParallelParts> partFacing{};
    std::array<size_t, kMostParallelParts> partSides{};  // vertices written by each part's sides
};

BuildScratch& scratch() {
    static BuildScratch s;
    return s;
}

// Triangles that have both their three indices and a face normal; a damaged
// sub-mesh cannot make the builders read past either array.
size_t triangleCount(const SubMesh& subMesh) {
    return std::min(subMesh.indices.size() / 3, subMesh.faceNormals.size());
}

bool trianglesInRange(const uint16_t* t, size_t vertices) {
    return t[0] < vertices && t[1] < vertices && t[2] < vertices;
}

// What was last found of a sub-mesh: where its index list and edges lie and
// how long they are, its vertex and triangle counts, and whether every index
// and edge named something that exists. Lists are not changed in place once
// loaded, so while all of these stay the answer holds.
struct RangeCheck {
    const SubMesh* subMesh = nullptr;
    const void* indices = nullptr;
    size_t indexCount = 0;
    const void* edges = nullptr;
    size_t edgeCount = 0;
    size_t vertices = 0;
    size_t triangles = 0;
    bool inRange = false;
};

// Answers kept per sub-mesh, a fixed table indexed by its address: a steady
// frame checks nothing per triangle or edge and allocates nothing; a
// sub-mesh that finds its slot taken is checked again.
constexpr size_t kRangeChecks = 256;

bool rangesHold(const SubMesh& subMesh, size_t vertices, size_t triangles) {
    static std::array<RangeCheck, kRangeChecks> checks;
    RangeCheck& c = checks[(reinterpret_cast<uintptr_t>(&subMesh) / sizeof(SubMesh)) % kRangeChecks];
    const RangeCheck now{&subMesh, subMesh.indices.data(), subMesh.indices.size(), subMesh.edges.data(),
                         subMesh.edges.size(), vertices, triangles, false};
    if (c.subMesh == now.subMesh && c.indices == now.indices && c.indexCount == now.indexCount &&
        c.edges == now.edges && c.edgeCount == now.edgeCount && c.vertices == vertices && c.triangles == triangles)
        return c.inRange;
    size_t largestIndex = 0, largestTriangle = 0, largestVertex = 0;
    for (size_t i = 0; i < 3 * triangles; ++i) largestIndex = std::max<size_t>(largestIndex, subMesh.indices[i]);
    for (const Edge& e : subMesh.edges) {
        largestTriangle = std::max<size_t>(largestTriangle, std::max(e.triangleA, e.triangleB));
        largestVertex = std::max<size_t>(largestVertex, std::max(e.vertex0, e.vertex1));
    }
    c = now;
    c.inRange = (triangles == 0 || largestIndex < vertices) &&
                (subMesh.edges.empty() || (largestTriangle < triangles && largestVertex < vertices));
    return c.inRange;
}

// The range tests of one build: none once rangesHold, else per triangle and
// per edge (a damaged sub-mesh builds without reading past its arrays).
template <bool kChecked>
struct Ranges {
    size_t vertices;
    size_t triangles;
    bool triangle(const uint16_t* t) const { return !kChecked || trianglesInRange(t, vertices); }
    bool edge(const Edge& e) const {
        return !kChecked || ((e.triangleA < triangles) & (e.triangleB < triangles) & (e.vertex0 < vertices) &
                             (e.vertex1 < vertices));
    }
};

// How an edge becomes a side: not at all, wound along triangle A, or against
// it. An edge bordering one triangle (A = B) is a side exactly when A faces,
// any other exactly when one of its two triangles does. An edge naming a
// triangle or vertex that does not exist is none.
enum class Side { kNone, kAlongA, kAgainstA };

template <bool kChecked>
inline Side sideOf(const Edge& e, const uint8_t* facing, const Ranges<kChecked>& ranges) {
    if (!ranges.edge(e)) return Side::kNone;
    const uint8_t a = facing[e.triangleA], b = facing[e.triangleB];
    if (e.triangleA == e.triangleB ? a == 0 : a == b) return Side::kNone;
    return a ? Side::kAlongA : Side::kAgainstA;
}

// The facing flags of every triangle from `faces(k)`, in `parts` parts, with
// the count of each part and in all. `alongside(part)` runs first in each
// part, for work of the same size that needs no flags.
struct NothingAlongside {
    void operator()(uint32_t) const {}
};

template <class Faces, class Alongside = NothingAlongside>
void markFacing(BuildScratch& s, size_t triangles, uint32_t parts, const Faces& faces,
                const Alongside& alongside = {}) {
    s.facing.resize(triangles);
    uint8_t* facing = s.facing.data();
    auto markPart = [&](uint32_t part) {
        alongside(part);
        const PartRange r = partRange(triangles, part, parts);
        size_t count = 0;
        for (size_t k = r.first; k < r.last; ++k) {
            const bool f = faces(k);
            facing[k] = f;
            count += f;
        }
        s.partFacing[part] = count;
    };
    forParts(parts, markPart);
    s.facingCount = 0;
    for (uint32_t part = 0; part < parts; ++part) s.facingCount += s.partFacing[part];
}

// Runs every part's caps and sides: `caps(first, last, out)` writes the caps
// of triangles [first, last) and `sides(first, last, out)` the sides of edges
// [first, last), each returning its end. Part p's caps start after those of
// the facing triangles of the parts before it; its sides start where they
// would if every edge before its first were a side (`perEdge` vertices each),
// and are moved up behind the previous part's afterwards.
template <class Caps, class Sides>
Vec4* writeParts(BuildScratch& s, size_t triangles, size_t edges, uint32_t parts, size_t perTriangle,
                 size_t perEdge, Vec4* out, const Caps& caps, const Sides& sides) {
    Vec4* const sidesStart = out + perTriangle * s.facingCount;
    std::array<Vec4*, kMostParallelParts> capsAt{};
    size_t before = 0;
    for (uint32_t part = 0; part < parts; before += s.partFacing[part++]) capsAt[part] = out + perTriangle * before;
    auto writePart = [&](uint32_t part) {
        if (perTriangle != 0) {
            const PartRange r = partRange(triangles, part, parts);
            caps(r.first, r.last, capsAt[part]);
        }
        s.partSides[part] = 0;
        if (perEdge != 0) {
            const PartRange r = partRange(edges, part, parts);
            Vec4* start = sidesStart + perEdge * r.first;
            s.partSides[part] = size_t(sides(r.first, r.last, start) - start);
        }
    };
    forParts(parts, writePart);
    Vec4* end = sidesStart + s.partSides[0];
    for (uint32_t part = 1; part < parts; ++part) {
        const Vec4* start = sidesStart + perEdge * partRange(edges, part, parts).first;
        // Sides only move towards the front, possibly onto themselves.
        if (s.partSides[part] != 0 && start != end) std::memmove(end, start, s.partSides[part] * sizeof(Vec4));
        end += s.partSides[part];
    }
    return end;
}

// Four floats at once (GCC's vector extension): square roots and divisions
// are exact, so each lane gets bit for bit what the scalar code gets.
using Float4 = float __attribute__((vector_size(16)));

Float4 squareRoot(Float4 v) {
#if defined(__SSE__)
    return _mm_sqrt_ps(v);  // one instruction for the four
#else
    for (int i = 0; i < 4; ++i) v[i] = __builtin_sqrtf(v[i]);
    return v;
#endif
}

// What vertices [first, last) contribute to a point light's volume: for a
// position q, away = normalise(q − P) (as `normalise` computes it),
// q′ = q + away and q∞ = q − P. Four vertices at a time, since the three
// divisions and the square root of each vertex are most of the cost.
void preparePointCorners(const Vertex* vertices, size_t first, size_t last, const Vec3& light, Vec3* away,
                         PointCorner* corners) {
    const float tiny = std::numeric_limits<float>::min();
    size_t v = first;
    for (; v + 4 <= last; v += 4) {
        Float4 x, y, z;
        for (int i = 0; i < 4; ++i) {
            x[i] = vertices[v + i].position.x;
            y[i] = vertices[v + i].position.y;
            z[i] = vertices[v + i].position.z;
        }
        const Float4 dx = x - light.x, dy = y - light.y, dz = z - light.z;
        const Float4 lengthSquared = dx * dx + dy * dy + dz * dz;
        const Float4 length = squareRoot(lengthSquared);
        const auto zero = lengthSquared <= tiny;
        const Float4 ax = zero ? Float4{} : dx / length;
        const Float4 ay = zero ? Float4{} : dy / length;
        const Float4 az = zero ? Float4{} : dz / length;
        const Float4 px = x + ax * kFrontCapOffset, py = y + ay * kFrontCapOffset, pz = z + az * kFrontCapOffset;
        for (int i = 0; i < 4; ++i) {
            away[v + i] = Vec3(ax[i], ay[i], az[i]);
            corners[v + i] = {Vec4(px[i], py[i], pz[i], 1.0f), Vec4(dx[i], dy[i], dz[i], 0.0f)};
        }
    }
    for (; v < last; ++v) {
        const Vec3& q = vertices[v].position;
        const Vec3 d = q - light;
        const Vec3 a = normalise(d);
        away[v] = a;
        corners[v] = {Vec4(q + a * kFrontCapOffset, 1.0f), Vec4(d, 0.0f)};
    }
}

// The caps of the facing triangles of [first, last), where `faces(k)` says
// whether triangle k faces (and may set its flag on the way).
template <bool kFront, bool kBack, class Faces>
Vec4* pointCaps(const uint16_t* indices, const PointCorner* corners, size_t first, size_t last, Vec4* out,
                const Faces& faces) {
    for (size_t k = first; k < last; ++k) {
        if (!faces(k)) continue;  // facing implies its indices are in range
        if constexpr (kFront || kBack) {
            const uint16_t* t = indices + 3 * k;
            const PointCorner& c0 = corners[t[0]];
            const PointCorner& c1 = corners[t[1]];
            const PointCorner& c2 = corners[t[2]];
            if constexpr (kFront) {
                out[0] = c0.pushed;
                out[1] = c1.pushed;
                out[2] = c2.pushed;
                out += 3;
            }
            if constexpr (kBack) {  // reversed, so it faces away from the light
                out[0] = c2.far;
                out[1] = c1.far;
                out[2] = c0.far;
                out += 3;
            }
        }
    }
    return out;
}

template <class Faces>
Vec4* pointCaps(bool frontCaps, bool backCaps, const uint16_t* indices, const PointCorner* corners, size_t first,
                size_t last, Vec4* out, const Faces& faces) {
    if (frontCaps && backCaps) return pointCaps<true, true>(indices, corners, first, last, out, faces);
    if (frontCaps) return pointCaps<true, false>(indices, corners, first, last, out, faces);
    if (backCaps) return pointCaps<false, true>(indices, corners, first, last, out, faces);
    return pointCaps<false, false>(indices, corners, first, last, out, faces);
}

} // namespace

Vec4* ShadowVolumeBuffer::reserveMore(size_t count) {
    if (capacity_ - size_ < count) {
        const size_t grown = std::max(size_ + count, capacity_ * 2);
        std::unique_ptr<Vec4[]> larger(new Vec4[grown]);
        if (size_ != 0) std::memcpy(larger.get(), storage_.get(), size_ * sizeof(Vec4));
        storage_ = std::move(larger);
        capacity_ = grown;
    }
    return storage_.get() + size_;
}

ShadowVolumeBuffer& shadowVolumeBuffer() {
    static ShadowVolumeBuffer buffer;
    return buffer;
}

const std::vector<uint8_t>& facingFlags() { return scratch().facing; }

void markDirectionalFacing(const SubMesh& subMesh, const Vec3& direction) {
    const Vec3* normals = subMesh.faceNormals.data();
    markFacing(scratch(), triangleCount(subMesh), 1, [&](size_t k) { return glm::dot(direction, normals[k]) > 0.0f; });
}

void markPointFacing(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition) {
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    const Vertex* v = vertices.data();
    const size_t vertexCount = vertices.size();
    const uint16_t* indices = subMesh.indices.data();
    const Vec3* normals = subMesh.faceNormals.data();
    // Only the first vertex gives the direction to the light.
    markFacing(scratch(), triangleCount(subMesh), 1, [&](size_t k) {
        const uint16_t* t = indices + 3 * k;
        return trianglesInRange(t, vertexCount) &&
               glm::dot(normalise(lightPosition - v[t[0]].position), normals[k]) > 0.0f;
    });
}

namespace {

template <bool kChecked>
void directionalVolume(const SubMesh& subMesh, const std::vector<Vertex>& vertices, const Vec3& lightDirection,
                       bool frontCaps, bool sides) {
    BuildScratch& s = scratch();
    const Vec3 l = normalise(lightDirection) * kFrontCapOffset;
    const size_t vertexCount = vertices.size();
    const size_t triangles = triangleCount(subMesh);
    const Ranges<kChecked> ranges{vertexCount, triangles};
    const uint32_t parts = partsFor(triangles, kTrianglesPerPart);

    // Every vertex moved one unit against the light, once, for the caps and
    // the sides; the flags need the face normals alone, so both go together.
    s.moved.resize(vertexCount);
    Vec4* moved = s.moved.data();
    const Vec3* normals = subMesh.faceNormals.data();
    markFacing(
        s, triangles, parts, [&](size_t k) { return glm::dot(l, normals[k]) > 0.0f; },
        [&](uint32_t part) {
            const PartRange r = partRange(vertexCount, part, parts);
            for (size_t v = r.first; v < r.last; ++v) moved[v] = Vec4(vertices[v].position - l, 1.0f);
        });

    // Every extruded vertex of a directional volume is this one point at
    // infinity, so there is no back cap and a side is a single triangle.
    const Vec4 infinity(-l, 0.0f);
    const uint8_t* facing = s.facing.data();
    const uint16_t* indices = subMesh.indices.data();
    const Edge* edges = subMesh.edges.data();
    const size_t edgeCount = sides ? subMesh.edges.size() : 0;
    const size_t perTriangle = frontCaps ? 3 : 0;
    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    Vec4* out = buffer.reserveMore(perTriangle * s.facingCount + 3 * edgeCount);
    const auto caps = [&](size_t first, size_t last, Vec4* o) {
        for (size_t k = first; k < last; ++k) {
            const uint16_t* t = indices + 3 * k;
            if (!facing[k] || !ranges.triangle(t)) continue;
            o[0] = moved[t[0]];
            o[1] = moved[t[1]];
            o[2] = moved[t[2]];
            o += 3;
        }
        return o;
    };
    const auto sidesOf = [&](size_t first, size_t last, Vec4* o) {
        for (size_t i = first; i < last; ++i) {
            const Edge& e = edges[i];
            const Side side = sideOf(e, facing, ranges);
            if (side == Side::kNone) continue;
            const Vec4& p0 = moved[e.vertex0];
            const Vec4& p1 = moved[e.vertex1];
            if (side == Side::kAlongA) {
                o[0] = infinity;
                o[1] = p1;
                o[2] = p0;
            } else {
                o[0] = p0;
                o[1] = p1;
                o[2] = infinity;
            }
            o += 3;
        }
        return o;
    };
    buffer.commit(writeParts(s, triangles, edgeCount, parts, perTriangle, sides ? 3 : 0, out, caps, sidesOf));
}

template <bool kChecked>
void pointVolume(const SubMesh& subMesh, const std::vector<Vertex>& vertices, const Vec3& lightPosition,
                 bool frontCaps, bool backCaps, bool sides) {
    BuildScratch& s = scratch();
    const size_t vertexCount = vertices.size();
    const size_t triangles = triangleCount(subMesh);
    const Ranges<kChecked> ranges{vertexCount, triangles};
    const uint32_t parts = partsFor(triangles, kTrianglesPerPart);

    // Per vertex, once: the direction away from the light, q′ = q +
    // normalise(q − P) and q∞ = (q − P, 0).
    s.away.resize(vertexCount);
    s.corners.resize(vertexCount);
    Vec3* away = s.away.data();
    PointCorner* corners = s.corners.data();
    auto prepare = [&](uint32_t part) {
        const PartRange r = partRange(vertexCount, part, parts);
        preparePointCorners(vertices.data(), r.first, r.last, lightPosition, away, corners);
    };
    forParts(parts, prepare);

    // normalise(P − q0) is exactly −away(q0) (negation and rounding commute),
    // so the triangle faces exactly when away(q0) · n < 0: the same flags as
    // markPointFacing without a square root per triangle.
    const uint16_t* indices = subMesh.indices.data();
    const Vec3* normals = subMesh.faceNormals.data();
    const auto faces = [&](size_t k) {
        const uint16_t* t = indices + 3 * k;
        return ranges.triangle(t) && glm::dot(away[t[0]], normals[k]) < 0.0f;
    };
    const Edge* edges = subMesh.edges.data();
    const size_t edgeCount = sides ? subMesh.edges.size() : 0;
    const size_t perTriangle = (frontCaps ? 3 : 0) + (backCaps ? 3 : 0);
    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    s.facing.resize(triangles);
    uint8_t* facing = s.facing.data();
    const auto sidesOf = [&](size_t first, size_t last, Vec4* o) {
        for (size_t i = first; i < last; ++i) {
            const Edge& e = edges[i];
            const Side side = sideOf(e, facing, ranges);
            if (side == Side::kNone) continue;
            // The quad from the edge to infinity, as two triangles wound to
            // face out of the volume.
            const bool along = side == Side::kAlongA;
            const PointCorner& from = corners[along ? e.vertex0 : e.vertex1];
            const PointCorner& to = corners[along ? e.vertex1 : e.vertex0];
            o[0] = from.pushed;
            o[1] = from.far;
            o[2] = to.pushed;
            o[3] = to.pushed;
            o[4] = from.far;
            o[5] = to.far;
            o += 6;
        }
        return o;
    };
    if (parts == 1) {
        // One pass marks each triangle and writes its caps at once; the
        // room is reserved for every triangle facing.
        Vec4* out = buffer.reserveMore(perTriangle * triangles + 6 * edgeCount);
        size_t count = 0;
        const auto mark = [&](size_t k) {
            const bool f = faces(k);
            facing[k] = f;
            count += f;
            return f;
        };
        out = pointCaps(frontCaps, backCaps, indices, corners, 0, triangles, out, mark);
        s.facingCount = count;
        buffer.commit(sidesOf(0, edgeCount, out));
        return;
    }
    markFacing(s, triangles, parts, faces);
    const auto caps = [&](size_t first, size_t last, Vec4* o) {
        return pointCaps(frontCaps, backCaps, indices, corners, first, last, o, [facing](size_t k) { return facing[k] != 0; });
    };
    Vec4* out = buffer.reserveMore(perTriangle * s.facingCount + 6 * edgeCount);
    buffer.commit(writeParts(s, triangles, edgeCount, parts, perTriangle, sides ? 6 : 0, out, caps, sidesOf));
}

} // namespace

void appendDirectionalVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightDirection, bool frontCaps,
                             bool sides) {
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    if (rangesHold(subMesh, vertices.size(), triangleCount(subMesh)))
        directionalVolume<false>(subMesh, vertices, lightDirection, frontCaps, sides);
    else
        directionalVolume<true>(subMesh, vertices, lightDirection, frontCaps, sides);
}

void appendPointVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition, bool frontCaps,
                       bool backCaps, bool sides) {
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    if (rangesHold(subMesh, vertices.size(), triangleCount(subMesh)))
        pointVolume<false>(subMesh, vertices, lightPosition, frontCaps, backCaps, sides);
    else
        pointVolume<true>(subMesh, vertices, lightPosition, frontCaps, backCaps, sides);
}

} // namespace vantolux
