// Building shadow volumes: facing flags per triangle, caps from the facing
// triangles, one side per silhouette edge.
#include "render/ShadowVolumes.h"

#include <algorithm>
#include <cstring>

#include "render/Mesh.h"

namespace vantolux {

namespace {

// Front caps sit this far (object-space units) behind the lit triangles, so
// they never fight the caster's own surface in the depth test.
constexpr float kFrontCapOffset = 1.0f;

// Working arrays of the builders, kept between builds.
struct BuildScratch {
    std::vector<uint8_t> facing;
    std::vector<Vec3> pushed;  // per vertex: one unit further from a point light
    size_t facingCount = 0;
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

bool edgeInRange(const Edge& e, size_t triangles, size_t vertices) {
    return e.triangleA < triangles && e.triangleB < triangles && e.vertex0 < vertices && e.vertex1 < vertices;
}

bool trianglesInRange(const uint16_t* t, size_t vertices) {
    return t[0] < vertices && t[1] < vertices && t[2] < vertices;
}

// Which way a silhouette edge's side is wound, or none for an inner edge: an
// edge bordering one triangle (A = B) is a side exactly when A faces.
enum class Side { kNone, kAlongA, kAgainstA };

Side sideOf(const Edge& e, const uint8_t* facing) {
    const bool a = facing[e.triangleA] != 0;
    const bool b = facing[e.triangleB] != 0;
    if (a && (e.triangleA == e.triangleB || !b)) return Side::kAlongA;
    if (e.triangleA != e.triangleB && !a && b) return Side::kAgainstA;
    return Side::kNone;
}

Vec4 at(const Vec3& v, float w) { return Vec4(v, w); }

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
    BuildScratch& s = scratch();
    const size_t triangles = triangleCount(subMesh);
    s.facing.resize(triangles);
    size_t count = 0;
    const Vec3* normals = subMesh.faceNormals.data();
    for (size_t k = 0; k < triangles; ++k) {
        const bool faces = glm::dot(direction, normals[k]) > 0.0f;
        s.facing[k] = faces;
        count += faces;
    }
    s.facingCount = count;
}

void markPointFacing(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition) {
    BuildScratch& s = scratch();
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    const size_t triangles = triangleCount(subMesh);
    s.facing.resize(triangles);
    size_t count = 0;
    const uint16_t* indices = subMesh.indices.data();
    const Vec3* normals = subMesh.faceNormals.data();
    for (size_t k = 0; k < triangles; ++k) {
        const uint16_t* t = indices + 3 * k;
        // Only the first vertex gives the direction to the light.
        const bool faces = trianglesInRange(t, vertices.size()) &&
                           glm::dot(normalise(lightPosition - vertices[t[0]].position), normals[k]) > 0.0f;
        s.facing[k] = faces;
        count += faces;
    }
    s.facingCount = count;
}

void appendDirectionalVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightDirection, bool frontCaps,
                             bool sides) {
    const Vec3 l = normalise(lightDirection) * kFrontCapOffset;
    markDirectionalFacing(subMesh, l);
    BuildScratch& s = scratch();
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    const size_t triangles = s.facing.size();
    const uint8_t* facing = s.facing.data();
    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    // Every extruded vertex of a directional volume is this one point at
    // infinity, so there is no back cap and a side is a single triangle.
    const Vec4 infinity(-l, 0.0f);
    Vec4* out = buffer.reserveMore((frontCaps ? 3 * s.facingCount : 0) + (sides ? 3 * subMesh.edges.size() : 0));

    if (frontCaps) {
        const uint16_t* indices = subMesh.indices.data();
        for (size_t k = 0; k < triangles; ++k) {
            const uint16_t* t = indices + 3 * k;
            if (!facing[k] || !trianglesInRange(t, vertices.size())) continue;
            *out++ = at(vertices[t[0]].position - l, 1.0f);
            *out++ = at(vertices[t[1]].position - l, 1.0f);
            *out++ = at(vertices[t[2]].position - l, 1.0f);
        }
    }
    if (sides) {
        for (const Edge& e : subMesh.edges) {
            if (!edgeInRange(e, triangles, vertices.size())) continue;
            const Side side = sideOf(e, facing);
            if (side == Side::kNone) continue;
            const Vec4 p0 = at(vertices[e.vertex0].position - l, 1.0f);
            const Vec4 p1 = at(vertices[e.vertex1].position - l, 1.0f);
            if (side == Side::kAlongA) {
                *out++ = infinity;
                *out++ = p1;
                *out++ = p0;
            } else {
                *out++ = p0;
                *out++ = p1;
                *out++ = infinity;
            }
        }
    }
    buffer.commit(out);
}

void appendPointVolume(const SubMesh& subMesh, const Mesh& mesh, const Vec3& lightPosition, bool frontCaps,
                       bool backCaps, bool sides) {
    markPointFacing(subMesh, mesh, lightPosition);
    BuildScratch& s = scratch();
    const std::vector<Vertex>& vertices = mesh.shownVertices(subMesh);
    const size_t triangles = s.facing.size();
    const uint8_t* facing = s.facing.data();

    // q′ = q + normalise(q − P): computed once per vertex, not once per
    // triangle corner and edge end that uses it.
    const bool needPushed = frontCaps || sides;
    if (needPushed) {
        s.pushed.resize(vertices.size());
        for (size_t v = 0; v < vertices.size(); ++v) {
            const Vec3& q = vertices[v].position;
            s.pushed[v] = q + normalise(q - lightPosition) * kFrontCapOffset;
        }
    }
    const Vec3* pushed = s.pushed.data();
    const auto pushedAt = [pushed](uint16_t v) { return Vec4(pushed[v], 1.0f); };
    const auto atInfinity = [&vertices, &lightPosition](uint16_t v) {
        return Vec4(vertices[v].position - lightPosition, 0.0f);
    };

    ShadowVolumeBuffer& buffer = shadowVolumeBuffer();
    const size_t capsPerTriangle = (frontCaps ? 3 : 0) + (backCaps ? 3 : 0);
    Vec4* out = buffer.reserveMore(capsPerTriangle * s.facingCount + (sides ? 6 * subMesh.edges.size() : 0));

    if (frontCaps || backCaps) {
        const uint16_t* indices = subMesh.indices.data();
        for (size_t k = 0; k < triangles; ++k) {
            if (!facing[k]) continue;  // facing implies its indices are in range
            const uint16_t* t = indices + 3 * k;
            if (frontCaps) {
                *out++ = pushedAt(t[0]);
                *out++ = pushedAt(t[1]);
                *out++ = pushedAt(t[2]);
            }
            if (backCaps) {  // reversed, so it faces away from the light
                *out++ = atInfinity(t[2]);
                *out++ = atInfinity(t[1]);
                *out++ = atInfinity(t[0]);
            }
        }
    }
    if (sides) {
        for (const Edge& e : subMesh.edges) {
            if (!edgeInRange(e, triangles, vertices.size())) continue;
            const Side side = sideOf(e, facing);
            if (side == Side::kNone) continue;
            // The quad from the edge to infinity, as two triangles wound to
            // face out of the volume.
            const uint16_t first = side == Side::kAlongA ? e.vertex0 : e.vertex1;
            const uint16_t second = side == Side::kAlongA ? e.vertex1 : e.vertex0;
            const Vec4 firstPushed = pushedAt(first), secondPushed = pushedAt(second);
            const Vec4 firstAtInfinity = atInfinity(first);
            *out++ = firstPushed;
            *out++ = firstAtInfinity;
            *out++ = secondPushed;
            *out++ = secondPushed;
            *out++ = firstAtInfinity;
            *out++ = atInfinity(second);
        }
    }
    buffer.commit(out);
}

} // namespace vantolux
