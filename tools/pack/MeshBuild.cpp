#include "pack/MeshBuild.h"

#include <array>
#include <bit>
#include <map>

namespace vantolux::pack {

namespace {

using PositionKey = std::array<uint32_t, 3>;
using EdgeKey = std::pair<PositionKey, PositionKey>;

// Exact bits, so welding never merges points that merely lie close.
PositionKey keyOf(const Vec3& p) {
    // +0 and -0 are one position.
    const auto bits = [](float f) { return std::bit_cast<uint32_t>(f == 0.0f ? 0.0f : f); };
    return {bits(p.x), bits(p.y), bits(p.z)};
}

} // namespace

std::vector<Edge> buildEdges(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices) {
    std::vector<Edge> edges;
    // Edges still waiting for their second triangle, by (from, to) position.
    std::map<EdgeKey, size_t> open;
    const size_t triangles = indices.size() / 3;
    for (size_t k = 0; k < triangles; ++k) {
        const uint16_t* t = &indices[3 * k];
        // A triangle without area faces nowhere: it borders nothing.
        if (glm::cross(vertices[t[1]].position - vertices[t[0]].position,
                       vertices[t[2]].position - vertices[t[0]].position) == Vec3(0.0f))
            continue;
        for (int side = 0; side < 3; ++side) {
            const uint16_t a = t[side];
            const uint16_t b = t[(side + 1) % 3];
            const PositionKey pa = keyOf(vertices[a].position);
            const PositionKey pb = keyOf(vertices[b].position);
            // The neighbour runs along the same edge the other way round.
            const auto twin = open.find({pb, pa});
            if (twin != open.end()) {
                edges[twin->second].triangleB = uint16_t(k);
                open.erase(twin);
                continue;
            }
            edges.push_back(Edge{uint16_t(k), uint16_t(k), a, b});
            open.emplace(EdgeKey{pa, pb}, edges.size() - 1);
        }
    }
    return edges;
}

void fillSmoothNormals(std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices,
                       const std::vector<bool>& missing) {
    std::vector<Vec3> sums(vertices.size(), Vec3(0.0f));
    for (size_t k = 0; k + 2 < indices.size(); k += 3) {
        const uint16_t* t = &indices[k];
        // The cross product's length is twice the area: larger faces weigh more.
        const Vec3 n = glm::cross(vertices[t[1]].position - vertices[t[0]].position,
                                  vertices[t[2]].position - vertices[t[0]].position);
        for (int i = 0; i < 3; ++i) sums[t[i]] += n;
    }
    for (size_t i = 0; i < vertices.size(); ++i)
        if (missing[i]) vertices[i].normal = normalise(sums[i]);
}

Box boundsOf(const std::vector<Vertex>& vertices) {
    if (vertices.empty()) return Box{Vec3(0.0f), Vec3(0.0f)};
    Box box;
    for (const Vertex& v : vertices) box.include(v.position);
    return box;
}

void BoxUnion::add(const Box& box) {
    box_.include(box.minimum);
    box_.include(box.maximum);
    any_ = true;
}

float radiusOf(const Box& box) { return glm::length(box.maximum - box.minimum) * 0.5f; }

} // namespace vantolux::pack
