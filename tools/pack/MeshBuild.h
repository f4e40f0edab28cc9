#pragma once
#include <cstdint>
#include <vector>

#include "render/Mesh.h"

namespace vantolux::pack {

// The edge list the shadow volumes need: every edge of the triangle list
// once, oriented as in the first triangle that has it (A); B is the triangle
// on its other side, or A when there is none. Vertices at the same position
// count as one, so seams and hard edges (split for their normals or texture
// coordinates) still join their triangles. Triangles without area are left out.
std::vector<Edge> buildEdges(const std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices);

// Gives each vertex marked in `missing` the normalised, area-weighted sum of
// the normals of the triangles that use it.
void fillSmoothNormals(std::vector<Vertex>& vertices, const std::vector<uint16_t>& indices,
                       const std::vector<bool>& missing);

// Bounds of the vertex positions; all zero when there are none.
Box boundsOf(const std::vector<Vertex>& vertices);
// The box around several boxes; all zero when none was added.
class BoxUnion {
public:
    void add(const Box& box);
    Box result() const { return any_ ? box_ : Box{Vec3(0.0f), Vec3(0.0f)}; }

private:
    Box box_;
    bool any_ = false;
};
// Half the length of the box diagonal.
float radiusOf(const Box& box);

} // namespace vantolux::pack
