/*
 * Builds triangle meshes for boxes, spheres, tori and planes, with normals, texture coordinates
 * and 16-bit indices. readPrimitive reads the fields, checks the counts and calls one maker, then
 * applies colour, texture scale and transform to the finished vertices. The makers check nothing
 * themselves, so their callers must keep the counts in range. Triangles run counter-clockwise as
 * seen from the side their normals point to.
 */
#include "pack/Primitives.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pack/Values.h"

namespace vantolux::pack {

namespace {

Vertex vertexAt(const Vec3& position, const Vec3& normal, float s, float t) {
    Vertex v{};
    v.position = position;
    v.normal = normal;
    // Opaque white until readPrimitive finds a "colour".
    v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 255;
    v.texCoord[0] = s;
    v.texCoord[1] = t;
    return v;
}

// The quad a (top left), b (bottom left), c (bottom right), d (top right) as
// seen from its front.
void addQuad(ShapeMesh& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Both triangles share the diagonal a-c and keep the quad's winding. The cast to 16 bits
    // relies on the vertex count having been checked beforehand.
    for (uint32_t i : {a, b, c, a, c, d}) mesh.indices.push_back(uint16_t(i));
}

// cos and sin of step i of n around a full turn. The last step reuses the
// first one's values exactly, so a seam's two vertices share one position.
Vec3 turn(uint32_t i, uint32_t n) {
    // The remainder turns step n into step 0. Without it the sine of a full turn would come out as
    // a tiny nonzero number, and buildEdges, which compares exact bits, would see an open seam.
    const double angle = 2.0 * std::numbers::pi * double(i % n) / double(n);
    return Vec3(float(std::cos(angle)), float(std::sin(angle)), 0.0f);
}

void checkVertexCount(const Field& field, uint64_t count) {
    if (count > kMaxVertices)
        field.fail("this shape needs " + std::to_string(count) + " vertices; 16-bit indices reach at most " +
                   std::to_string(kMaxVertices));
}

// The fallback must not lie below the minimum: the error is attached to the named field, which has
// to be present for that. The calls below keep to this, for example 24 against 3.
uint32_t countAtLeast(const Field& primitive, const char* name, uint32_t fallback, uint32_t minimum) {
    const uint32_t value = primitive.get<uint32_t>(name, fallback);
    if (value < minimum) primitive.required(name).fail("must be at least " + std::to_string(minimum));
    return value;
}

} // namespace

// Each face has four vertices of its own, 24 in all, because corners shared between faces would
// need more than one normal.
ShapeMesh makeBox(const Vec3& size) {
    ShapeMesh mesh;
    const Vec3 half = size * 0.5f;
    // Each face: its outward normal and the direction that is "up" on it.
    const std::pair<Vec3, Vec3> faces[6] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
                                            {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};
    for (const auto& face : faces) {
        // Named copies: clang 14, which builds the fuzz targets, cannot
        // capture structured bindings in a lambda.
        const Vec3 normal = face.first;
        const Vec3 up = face.second;
        // On the +x face, up (0, 1, 0) and normal (1, 0, 0) give (0, 0, -1), which is to the right
        // when looking at that face from outside.
        const Vec3 right = glm::cross(up, normal);
        const uint32_t base = uint32_t(mesh.vertices.size());
        const auto corner = [&](float r, float u, float s, float t) {
            // The sum has 1 or -1 in each component, and `half` scales it per axis. For size (2,
            // 4, 6), the first corner of the +x face is (1, 1, 1) * (1, 2, 3) = (1, 2, 3).
            mesh.vertices.push_back(vertexAt((normal + right * r + up * u) * half, normal, s, t));
        };
        corner(-1, 1, 0, 0);
        corner(-1, -1, 0, 1);
        corner(1, -1, 1, 1);
        corner(1, 1, 1, 0);
        addQuad(mesh, base, base + 1, base + 2, base + 3);
    }
    return mesh;
}

// Makes (rings + 1) * (segments + 1) vertices. The last column repeats the first one's positions
// with s = 1 instead of 0, so the texture does not run backwards across the seam.
ShapeMesh makeSphere(float radius, uint32_t segments, uint32_t rings) {
    ShapeMesh mesh;
    for (uint32_t i = 0; i <= rings; ++i) {
        // Exact poles: sin(pi) is not quite 0 in floating point.
        const double polar = std::numbers::pi * double(i) / double(rings);
        const float y = i == 0 ? 1.0f : i == rings ? -1.0f : float(std::cos(polar));
        const float r = i == 0 || i == rings ? 0.0f : float(std::sin(polar));
        for (uint32_t j = 0; j <= segments; ++j) {
            const Vec3 around = turn(j, segments);
            // Going round from +x towards -z keeps the triangles counter-clockwise outside.
            const Vec3 normal(r * around.x, y, -r * around.y);
            mesh.vertices.push_back(vertexAt(normal * radius, normal, float(j) / float(segments),
                                             float(i) / float(rings)));
        }
    }
    const uint32_t row = segments + 1;
    for (uint32_t i = 0; i < rings; ++i)
        for (uint32_t j = 0; j < segments; ++j) {
            // a and d lie on the upper ring, b and c below them. With 24 segments a row is 25
            // long, so i = 1, j = 2 gives a = 27, b = 52, c = 53, d = 28.
            const uint32_t a = i * row + j, b = a + row, c = b + 1, d = a + 1;
            // At the poles one triangle of the quad has no area: leave it out.
            if (i != rings - 1)
                for (uint32_t v : {a, b, c}) mesh.indices.push_back(uint16_t(v));
            // In the first row a and d are both the north pole, so a, c, d is dropped; in the last
            // row b and c are both the south pole, so a, b, c is.
            if (i != 0)
                for (uint32_t v : {a, c, d}) mesh.indices.push_back(uint16_t(v));
        }
    return mesh;
}

ShapeMesh makeTorus(float radius, float tube, uint32_t segments, uint32_t sides) {
    ShapeMesh mesh;
    for (uint32_t k = 0; k <= sides; ++k) {
        const Vec3 roundTube = turn(k, sides);
        for (uint32_t j = 0; j <= segments; ++j) {
            const Vec3 around = turn(j, segments);
            const Vec3 outward(around.x, 0.0f, -around.y);
            // The tube's cosine leans the normal outward and its sine upward: step 0 points
            // straight out, and a quarter turn points up.
            const Vec3 normal = outward * roundTube.x + Vec3(0, roundTube.y, 0);
            mesh.vertices.push_back(vertexAt(outward * radius + normal * tube, normal, float(j) / float(segments),
                                             float(k) / float(sides)));
        }
    }
    // Tube step k runs from the outer equator over the top to the inside,
    // so the next step is "up" on the outer face.
    const uint32_t row = segments + 1;
    for (uint32_t k = 0; k < sides; ++k)
        for (uint32_t j = 0; j < segments; ++j) {
            // Rows climb here, while the sphere's go down, so `a` comes from the next row. With 32
            // segments the first quad is a = 33, b = 0, c = 1, d = 34.
            const uint32_t b = k * row + j, a = b + row, c = b + 1, d = a + 1;
            addQuad(mesh, a, b, c, d);
        }
    return mesh;
}

ShapeMesh makePlane(float width, float depth, uint32_t columns, uint32_t rows) {
    ShapeMesh mesh;
    for (uint32_t k = 0; k <= rows; ++k)
        for (uint32_t i = 0; i <= columns; ++i) {
            // Both run from 0 to 1, which centres the plane on the origin: a width of 4 with 2
            // columns puts x at -2, 0 and 2.
            const float s = float(i) / float(columns), t = float(k) / float(rows);
            mesh.vertices.push_back(vertexAt(Vec3((s - 0.5f) * width, 0.0f, (t - 0.5f) * depth), Vec3(0, 1, 0), s, t));
        }
    const uint32_t row = columns + 1;
    for (uint32_t k = 0; k < rows; ++k)
        for (uint32_t i = 0; i < columns; ++i) {
            const uint32_t a = k * row + i;
            // The next row lies towards +z, which makes this order counter-clockwise from above,
            // matching the +y normal.
            addQuad(mesh, a, a + row, a + row + 1, a + 1);
        }
    return mesh;
}

ShapeMesh readPrimitive(const Field& p) {
    p.expectObject({"type", "size", "radius", "tube", "segments", "rings", "sides", "divisions", "colour", "uvScale",
                    "transform"});
    const std::string type = p.required("type").as<std::string>();
    ShapeMesh mesh;
    if (type == "box") {
        std::optional<Field> size = p.member("size");
        // A single number makes a cube, three numbers give the sides, and no size means a unit
        // cube.
        mesh = makeBox(!size ? Vec3(1.0f) : size->isNumber() ? Vec3(size->as<float>()) : readVec3(*size));
    } else if (type == "sphere") {
        const uint32_t segments = countAtLeast(p, "segments", 24, 3), rings = countAtLeast(p, "rings", 16, 2);
        // One more than the segments and rings, for the repeated seam and the second pole: the
        // defaults need 25 * 17 = 425 vertices. Checked before the mesh is built.
        checkVertexCount(p, (uint64_t(segments) + 1) * (uint64_t(rings) + 1));
        mesh = makeSphere(p.get<float>("radius", 0.5f), segments, rings);
    } else if (type == "torus") {
        const uint32_t segments = countAtLeast(p, "segments", 32, 3), sides = countAtLeast(p, "sides", 12, 3);
        checkVertexCount(p, (uint64_t(segments) + 1) * (uint64_t(sides) + 1));
        mesh = makeTorus(p.get<float>("radius", 0.5f), p.get<float>("tube", 0.15f), segments, sides);
    } else if (type == "plane") {
        float size[2] = {1.0f, 1.0f};
        uint32_t divisions[2] = {1, 1};
        if (auto s = p.member("size")) {
            s->expectSize(2, "expected [width, depth]");
            size[0] = (*s)[0].as<float>();
            size[1] = (*s)[1].as<float>();
        }
        if (auto d = p.member("divisions")) {
            d->expectSize(2, "expected [columns, rows]");
            divisions[0] = (*d)[0].as<uint32_t>();
            divisions[1] = (*d)[1].as<uint32_t>();
            // makePlane divides by both counts, so zero would give coordinates that are not
            // numbers.
            if (divisions[0] == 0 || divisions[1] == 0) d->fail("a plane needs at least one column and one row");
        }
        checkVertexCount(p, (uint64_t(divisions[0]) + 1) * (uint64_t(divisions[1]) + 1));
        mesh = makePlane(size[0], size[1], divisions[0], divisions[1]);
    } else {
        p.required("type").fail("unknown primitive \"" + type + "\" (expected box, sphere, torus or plane)");
    }

    if (auto colour = p.member("colour")) {
        colour->expectSize(4, "expected a vertex colour: [red, green, blue, alpha], each 0 to 255");
        uint8_t rgba[4];
        for (size_t i = 0; i < 4; ++i) rgba[i] = (*colour)[i].as<uint8_t>();
        for (Vertex& v : mesh.vertices) std::copy(rgba, rgba + 4, v.colour);
    }
    if (auto uvScale = p.member("uvScale")) {
        uvScale->expectSize(2, "expected [s scale, t scale]");
        const float su = (*uvScale)[0].as<float>(), sv = (*uvScale)[1].as<float>();
        // With [4, 2] the coordinates run from 0 to 4 and 0 to 2.
        for (Vertex& v : mesh.vertices) {
            v.texCoord[0] *= su;
            v.texCoord[1] *= sv;
        }
    }
    if (auto transform = p.member("transform")) {
        // Scaling x by 2 turns the direction (1, 1, 0) into (0.5, 1, 0), still at right angles to
        // the stretched surface. The 3x3 part leaves out the translation, and normalising restores
        // the length.
        const Matrix m = readMatrix(*transform);
        // Normals follow the inverse transpose, so scaling keeps them upright.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(m)));
        for (Vertex& v : mesh.vertices) {
            v.position = transformPoint(m, v.position);
            v.normal = normalise(normalMatrix * v.normal);
        }
    }
    return mesh;
}

} // namespace vantolux::pack
