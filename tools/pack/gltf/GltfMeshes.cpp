/*
 * Turns the triangle primitives of one glTF mesh into a Geometry with a single mesh frame.
 * buildGeometry walks the primitives: readPrimitive gathers vertices, weights and indices in a
 * Triangles, and appendSubMeshes cuts that into parts; edges and bounds follow once the parts are
 * complete. summariseColour0 stands apart and reads COLOR_0 alone, so a caller can settle a
 * material before it passes the looks to buildGeometry. Malformed data ends the build with a
 * SceneJsonError naming the JSON path, while features that can be left out only add a warning.
 */
#include "pack/gltf/GltfMeshes.h"

#include <cmath>

#include "pack/JsonField.h"
#include "pack/MeshBuild.h"
#include "pack/gltf/Accessors.h"
#include "pack/gltf/ColourSpace.h"

namespace vantolux::pack::gltf {

namespace {

[[noreturn]] void fail(const std::string& path, const std::string& message) { throw SceneJsonError(path, message); }

// A primitive's triangles before splitting: 32-bit indices into its vertices.
struct Triangles {
    std::vector<Vertex> vertices;
    // When filled, it runs parallel to `vertices`: the same index gives a vertex and its weights.
    std::vector<VertexWeights> weights;  // empty unless skinned
    std::vector<uint32_t> indices;
};

// Brings lists, strips and fans, indexed or not, to one plain list with three indices per
// triangle. Each index is checked against vertexCount here, which is what lets readPrimitive and
// appendSubMeshes look vertices up without checks of their own.
std::vector<uint32_t> triangleList(AccessorReader& accessors, const tinygltf::Primitive& p, size_t vertexCount,
                                   const std::string& path) {
    std::vector<uint32_t> raw;
    if (p.indices >= 0) {
        raw = accessors.unsignedInts(p.indices, path + ".indices", {TINYGLTF_TYPE_SCALAR}).values;
        for (size_t i = 0; i < raw.size(); ++i)
            if (raw[i] >= vertexCount)
                fail(path + ".indices", "index " + std::to_string(raw[i]) + " (element " + std::to_string(i) +
                                            ") is past the vertex count " + std::to_string(vertexCount));
    } else {
        raw.resize(vertexCount);
        // Without an index accessor the vertices are taken in their stored order.
        for (size_t i = 0; i < vertexCount; ++i) raw[i] = uint32_t(i);
    }
    std::vector<uint32_t> list;
    // A mode of -1 counts as a triangle list. One or two indices left over at the end are dropped:
    // 8 indices give 2 triangles.
    if (p.mode == TINYGLTF_MODE_TRIANGLES || p.mode == -1) {
        list.assign(raw.begin(), raw.end() - ptrdiff_t(raw.size() % 3));
    } else if (p.mode == TINYGLTF_MODE_TRIANGLE_STRIP) {
        // Every other triangle of a strip is wound the other way round.
        for (size_t i = 0; i + 2 < raw.size(); ++i) {
            // Strip 0 1 2 3 gives (0,1,2) and (2,1,3): swapping the first two corners of odd
            // triangles keeps all of them facing the same way.
            if (i % 2 == 0) list.insert(list.end(), {raw[i], raw[i + 1], raw[i + 2]});
            else list.insert(list.end(), {raw[i + 1], raw[i], raw[i + 2]});
        }
    } else {  // fan
        // Each triangle shares the first corner: 0 1 2 3 4 gives (0,1,2), (0,2,3) and (0,3,4).
        // Fewer than three entries give none.
        for (size_t i = 1; i + 1 < raw.size(); ++i) list.insert(list.end(), {raw[0], raw[i], raw[i + 1]});
    }
    return list;
}

// Clamps before scaling, so the result fits a byte; 0.5 becomes 127.5 and rounds up to 128.
uint8_t colourByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// COLOR_0 as linear RGBA, four floats per vertex.
std::vector<float> colour0(AccessorReader& accessors, int accessor, const std::string& path) {
    const FloatElements& colours = accessors.floats(accessor, path, {TINYGLTF_TYPE_VEC3, TINYGLTF_TYPE_VEC4});
    const size_t c = size_t(colours.components);
    // Filled with ones so that a VEC3 accessor, which never writes the fourth component, ends up
    // opaque.
    std::vector<float> rgba(colours.count * 4, 1.0f);
    for (size_t i = 0; i < colours.count; ++i)
        for (size_t k = 0; k < c; ++k) {
            const float v = colours.values[c * i + k];
            // The finite test comes first because clamp would pass a NaN through.
            rgba[4 * i + k] = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
        }
    return rgba;
}

// Returns the accessor index, or -1 when the primitive lacks the attribute.
int attributeOf(const tinygltf::Primitive& p, const std::string& name) {
    const auto it = p.attributes.find(name);
    return it == p.attributes.end() ? -1 : it->second;
}

// Starts with defaults for each vertex, then overwrites them with the attributes that exist.
// POSITION is required and its count sets the size of everything else; an attribute that is read
// with another count is refused, since the loops index it by vertex.
Triangles readPrimitive(AccessorReader& accessors, const tinygltf::Primitive& p, const SkinBinding* skin,
                        const PrimitiveLook& look, const std::string& path, std::vector<std::string>& warnings) {
    const auto attribute = [&](const std::string& name) { return attributeOf(p, name); };
    const std::string attributes = path + ".attributes.";
    if (attribute("POSITION") < 0) fail(attributes + "POSITION", "missing");
    const FloatElements& positions = accessors.floats(attribute("POSITION"), attributes + "POSITION", {TINYGLTF_TYPE_VEC3});
    const size_t n = positions.count;
    for (size_t i = 0; i < positions.values.size(); ++i)
        if (!std::isfinite(positions.values[i]))
            fail(attributes + "POSITION", "position " + std::to_string(i / 3) + " is not a finite number");
    const auto sameCount = [&](const char* name, const FloatElements& e) {
        if (e.count != n)
            fail(attributes + name, std::to_string(e.count) + " elements, but POSITION has " + std::to_string(n));
    };

    Triangles t;
    t.vertices.resize(n);
    for (size_t i = 0; i < n; ++i) {
        Vertex& v = t.vertices[i];
        v.position = Vec3(positions.values[3 * i], positions.values[3 * i + 1], positions.values[3 * i + 2]);
        v.normal = Vec3(0.0f);
        // Alpha stays at 255; the colour code below changes only the first three channels.
        v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 255;
        v.texCoord[0] = v.texCoord[1] = 0.0f;
    }
    const bool hasNormals = attribute("NORMAL") >= 0;
    if (hasNormals) {
        const FloatElements& normals = accessors.floats(attribute("NORMAL"), attributes + "NORMAL", {TINYGLTF_TYPE_VEC3});
        sameCount("NORMAL", normals);
        for (size_t i = 0; i < n; ++i)
            t.vertices[i].normal = normalise(Vec3(normals.values[3 * i], normals.values[3 * i + 1], normals.values[3 * i + 2]));
    }
    const std::string texCoord = "TEXCOORD_" + std::to_string(look.texCoord);
    if (attribute(texCoord) >= 0) {
        const FloatElements& uv = accessors.floats(attribute(texCoord), attributes + texCoord, {TINYGLTF_TYPE_VEC2});
        sameCount(texCoord.c_str(), uv);
        for (size_t i = 0; i < n; ++i) {
            t.vertices[i].texCoord[0] = std::isfinite(uv.values[2 * i]) ? uv.values[2 * i] : 0.0f;
            // A broken coordinate becomes 0 instead of stopping the import, unlike a broken
            // position.
            t.vertices[i].texCoord[1] = std::isfinite(uv.values[2 * i + 1]) ? uv.values[2 * i + 1] : 0.0f;
        }
    } else if (look.texCoord != 0) {
        // Only a set other than 0 is worth a warning; a primitive without TEXCOORD_0 silently
        // keeps (0, 0).
        warnings.push_back(path + ": the base colour texture reads " + texCoord + ", which is missing");
    }
    if (look.weight > 0.0f) {
        std::vector<float> rgba;
        if (look.followsColour0 && attribute("COLOR_0") >= 0) {
            rgba = colour0(accessors, attribute("COLOR_0"), attributes + "COLOR_0");
            if (rgba.size() != 4 * n)
                fail(attributes + "COLOR_0", std::to_string(rgba.size() / 4) + " elements, but POSITION has " + std::to_string(n));
        }
        for (size_t i = 0; i < n; ++i) {
            const Vec3 c = rgba.empty() ? look.tint : look.tint * Vec3(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]);
            // The tint and COLOR_0 are multiplied in linear space, and the weight applies after
            // the conversion to display values. White at weight 0.5 is therefore stored as 128.
            const Vec3 display = linearToSrgb(c) * look.weight;
            for (int k = 0; k < 3; ++k) t.vertices[i].colour[k] = colourByte(display[k]);
        }
    } else {
        // Vertex colours drive the emission: none for this primitive.
        for (Vertex& v : t.vertices) v.colour[0] = v.colour[1] = v.colour[2] = 0;
    }
    if (skin) {
        // Every vertex starts fully bound to unweightedModel. That remains when either attribute
        // is missing or the vertex's four weights are all zero.
        t.weights.assign(n, VertexWeights{{skin->unweightedModel, -1, -1, -1}, {1.0f, 0.0f, 0.0f, 0.0f}});
        if (attribute("JOINTS_0") >= 0 && attribute("WEIGHTS_0") >= 0) {
            const std::vector<uint32_t>& joints =
                accessors.unsignedInts(attribute("JOINTS_0"), attributes + "JOINTS_0", {TINYGLTF_TYPE_VEC4}).values;
            const FloatElements& weights = accessors.floats(attribute("WEIGHTS_0"), attributes + "WEIGHTS_0", {TINYGLTF_TYPE_VEC4});
            if (joints.size() != 4 * n)
                fail(attributes + "JOINTS_0", std::to_string(joints.size() / 4) + " elements, but POSITION has " + std::to_string(n));
            sameCount("WEIGHTS_0", weights);
            for (size_t i = 0; i < n; ++i) {
                VertexWeights w{{-1, -1, -1, -1}, {0, 0, 0, 0}};
                float sum = 0.0f;
                for (size_t k = 0; k < 4; ++k) {
                    const float weight = weights.values[4 * i + k];
                    if (!std::isfinite(weight) || weight < 0.0f)
                        fail(attributes + "WEIGHTS_0", "weight of vertex " + std::to_string(i) + " is not a finite number ≥ 0");
                    // Tested before the joint is looked up: an unused influence may name any
                    // joint, even one past the skin, and its bone stays -1.
                    if (weight == 0.0f) continue;
                    const uint32_t joint = joints[4 * i + k];
                    if (joint >= skin->jointModels.size())
                        fail(attributes + "JOINTS_0", "joint " + std::to_string(joint) + " of vertex " + std::to_string(i) +
                                                          " is past the skin's " + std::to_string(skin->jointModels.size()) + " joints");
                    w.bones[k] = skin->jointModels[joint];
                    w.weights[k] = weight;
                    sum += weight;
                }
                if (sum > 0.0f) {
                    // Scales the weights to add up to 1: {2, 1, 1, 0} becomes {0.5, 0.25, 0.25,
                    // 0}. The sum is known to be positive here.
                    for (float& weight : w.weights) weight /= sum;
                    t.weights[i] = w;
                }
            }
        }
        if (attribute("JOINTS_1") >= 0) warnings.push_back(path + ": only the first four joint influences are kept");
    }
    t.indices = triangleList(accessors, p, n, path);

    if (!hasNormals) {
        // Flat normals: every triangle gets vertices of its own.
        Triangles flat;
        for (size_t k = 0; k + 2 < t.indices.size(); k += 3) {
            // The cross product follows the winding, so this normal relies on triangleList having
            // turned the odd strip triangles round.
            const Vec3 normal = normalise(glm::cross(t.vertices[t.indices[k + 1]].position - t.vertices[t.indices[k]].position,
                                                     t.vertices[t.indices[k + 2]].position - t.vertices[t.indices[k]].position));
            for (size_t c = 0; c < 3; ++c) {
                Vertex v = t.vertices[t.indices[k + c]];
                v.normal = normal;
                flat.vertices.push_back(v);
                if (skin) flat.weights.push_back(t.weights[t.indices[k + c]]);
                // Both arrays grow by one per corner, so the index count before the push is the
                // number of the vertex just added. A quad of 4 vertices and 6 indices becomes 6
                // vertices numbered 0 to 5.
                flat.indices.push_back(uint32_t(flat.indices.size()));
            }
        }
        return flat;
    }
    return t;
}

// Splits the triangles into sub-meshes small enough for 16-bit indices.
void appendSubMeshes(const Triangles& t, uint32_t slot, Mesh& mesh) {
    // Position of each source vertex in the current part, or -1 while the part lacks it.
    std::vector<int32_t> newIndex(t.vertices.size(), -1);
    std::vector<uint32_t> used;
    SubMesh* part = nullptr;
    for (size_t k = 0; k + 2 < t.indices.size(); k += 3) {
        size_t fresh = 0;
        // A corner repeated within the triangle counts twice, which can start a part early but
        // never overfill one.
        for (size_t c = 0; c < 3; ++c) fresh += newIndex[t.indices[k + c]] < 0 ? 1 : 0;
        // With 65533 vertices in the part, two new ones still fit (65535) and three do not. The
        // highest index is then 65534, within 16 bits. `part` begins as null, so primitives never
        // share a sub-mesh, and one without triangles adds none.
        if (!part || part->vertices.size() + fresh > kMaxSubMeshVertices ||
            part->indices.size() / 3 + 1 > kMaxSubMeshTriangles) {
            // Forgets only the vertices the last part used, which avoids clearing the whole table
            // at each split. A vertex needed on both sides of a cut is copied into both parts.
            for (uint32_t v : used) newIndex[v] = -1;
            used.clear();
            part = &mesh.subMeshes.emplace_back();
            part->materialSlot = slot;
        }
        for (size_t c = 0; c < 3; ++c) {
            const uint32_t v = t.indices[k + c];
            if (newIndex[v] < 0) {
                newIndex[v] = int32_t(part->vertices.size());
                used.push_back(v);
                part->vertices.push_back(t.vertices[v]);
                if (!t.weights.empty()) part->weights.push_back(t.weights[v]);
            }
            part->indices.push_back(uint16_t(newIndex[v]));
        }
    }
}

} // namespace

VertexColourSummary summariseColour0(AccessorReader& accessors, const tinygltf::Primitive& p,
                                     const std::string& path) {
    VertexColourSummary summary;
    const int accessor = attributeOf(p, "COLOR_0");
    if (accessor < 0) return summary;
    const std::vector<float> rgba = colour0(accessors, accessor, path + ".attributes.COLOR_0");
    // Checked here too: a uniform COLOR_0 is folded into the material and
    // never read with the vertices.
    // (A POSITION that names no accessor is refused where the vertices are read.)
    const int position = attributeOf(p, "POSITION");
    if (position >= 0 && size_t(position) < accessors.model().accessors.size()) {
        const size_t n = accessors.model().accessors[size_t(position)].count;
        if (rgba.size() != 4 * n)
            fail(path + ".attributes.COLOR_0",
                 std::to_string(rgba.size() / 4) + " elements, but POSITION has " + std::to_string(n));
    }
    if (rgba.empty()) return summary;
    // Differences below half a display step do not show.
    constexpr float kSame = 0.5f / 255.0f;
    // Summed in double, as a float total would lose precision over many vertices.
    glm::dvec4 sum(0.0);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        const Colour c(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]);
        sum += glm::dvec4(c);
        // Compares with the first vertex, not the mean, alpha included. Reds of 0 and 1 set
        // `varying` and give a mean of 0.5.
        for (int k = 0; k < 4; ++k)
            if (std::abs(c[k] - rgba[size_t(k)]) > kSame) summary.varying = true;
    }
    summary.value = Colour(sum / double(rgba.size() / 4));
    return summary;
}

BuiltGeometry buildGeometry(AccessorReader& accessors, int meshIndex, const SkinBinding* skin,
                            const std::vector<PrimitiveLook>& looks, uint32_t lastFrame,
                            std::vector<std::string>& warnings) {
    const tinygltf::Model& model = accessors.model();
    const std::string meshPath = "meshes[" + std::to_string(meshIndex) + "]";
    const tinygltf::Mesh& gltfMesh = model.meshes[size_t(meshIndex)];
    auto mesh = std::make_unique<Mesh>();
    mesh->skinned = skin != nullptr;
    BuiltGeometry built;
    bool morphWarned = false;
    for (size_t i = 0; i < gltfMesh.primitives.size(); ++i) {
        const tinygltf::Primitive& p = gltfMesh.primitives[i];
        const std::string path = meshPath + ".primitives[" + std::to_string(i) + "]";
        if (p.mode >= 0 && p.mode < TINYGLTF_MODE_TRIANGLES) {
            // The slot passed below is the primitive's own index, so skipping one does not shift
            // the slots of those after it.
            warnings.push_back(path + ": points and lines are skipped");
            continue;
        }
        // Must come before triangleList, whose last branch would take such a mode for a fan.
        if (p.mode > TINYGLTF_MODE_TRIANGLE_FAN) fail(path + ".mode", "unknown primitive mode " + std::to_string(p.mode));
        if (!p.targets.empty() && !morphWarned) {
            warnings.push_back(meshPath + ": morph targets are not supported; the base mesh is used");
            morphWarned = true;
        }
        // A primitive without an entry gets the default look, whose weight of 0 leaves its vertex
        // colours black.
        const PrimitiveLook look = i < looks.size() ? looks[i] : PrimitiveLook{};
        if (look.weight > 0.0f) built.vertexColours = true;
        appendSubMeshes(readPrimitive(accessors, p, skin, look, path, warnings), uint32_t(i), *mesh);
    }
    BoxUnion meshBox;
    for (SubMesh& s : mesh->subMeshes) {
        s.edges = buildEdges(s.vertices, s.indices);
        // An edge naming the same triangle twice has no second neighbour. buildEdges sees one
        // sub-mesh at a time, so each has to be closed by itself for `closed` to stay true.
        for (const Edge& e : s.edges)
            if (e.triangleA == e.triangleB) built.closed = false;
        s.boundingBox = boundsOf(s.vertices);
        s.boundingRadius = radiusOf(s.boundingBox);
        meshBox.add(s.boundingBox);
    }
    mesh->boundingBox = meshBox.result();
    mesh->boundingRadius = radiusOf(mesh->boundingBox);
    built.geometry = std::make_unique<Geometry>();
    // Copied before the mesh is moved into the frame below, after which `mesh` is null.
    built.geometry->boundingBox = mesh->boundingBox;
    built.geometry->boundingRadius = mesh->boundingRadius;
    built.geometry->meshFrames.push_back({0, lastFrame, std::move(mesh)});
    return built;
}

} // namespace vantolux::pack::gltf
