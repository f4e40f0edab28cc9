#pragma once
#include <cstdint>
#include <vector>

#include "pack/JsonField.h"
#include "render/Mesh.h"

namespace vantolux::pack {

// Triangles of a generated shape: counter-clockwise seen from outside, normals
// pointing out, texture coordinates with t = 0 at the top of the image.
struct ShapeMesh {
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

// The largest vertex count 16-bit indices can address.
constexpr uint32_t kMaxVertices = 65536;

// Centred on the origin, `size` along x, y and z.
ShapeMesh makeBox(const Vec3& size);
// `segments` around the y axis, `rings` from pole to pole.
ShapeMesh makeSphere(float radius, uint32_t segments, uint32_t rings);
// A ring about the y axis: `radius` to the middle of the tube, `tube` the
// tube's own radius; `segments` around the ring, `sides` around the tube.
ShapeMesh makeTorus(float radius, float tube, uint32_t segments, uint32_t sides);
// In the x-z plane facing +y, `width` along x and `depth` along z, split into a
// grid of `columns` × `rows` quads.
ShapeMesh makePlane(float width, float depth, uint32_t columns, uint32_t rows);

// Reads a "primitive" object: its "type" and sizes, then the options every
// shape takes ("colour" of the vertices, "uvScale", a "transform").
ShapeMesh readPrimitive(const Field& field);

} // namespace vantolux::pack
