// Valid glTF files the importer must read (quantized attributes, sparse
// accessors, animation channels aimed at no node) and the bound on the data
// one import may decode.
#include <gtest/gtest.h>

#include <cstring>

#include "pack/gltf/Accessors.h"
#include "pack/gltf/GltfFile.h"
#include "pack/gltf/GltfImport.h"
#include "support/GltfBuilder.h"
#include "support/GltfImportFixture.h"

namespace vantolux {
namespace {

using test::GltfBuilder;
using test::GltfImport;
using test::ToolRun;

// Builds small glTF documents in memory, imports them and checks the resulting scene or the error
// text. Most tests let GltfBuilder make a well-formed file and then edit its JSON to get the case
// in question, so the edits must come before the import. The fixture tests run the whole import
// command, while the last two work on a loaded document directly, to see how the accessor reader
// counts bytes and where the import limit stops it.
constexpr int kShort = 5122, kByte = 5120, kUnsignedShort = 5123, kFloat = 5126;

TEST_F(GltfImport, ChannelWithoutTargetNodeIsDroppedWithAWarning) {
    GltfBuilder b;
    const int node = b.addNode({{"mesh", b.addSquareMesh()}});
    b.addChannel(node, "translation", {0, 1}, {0, 0, 0, 1, 0, 0});
    b.addChannel(node, "scale", {0, 2}, {1, 1, 1, 2, 2, 2});
    // The builder gives both channels a node, so the key is removed afterwards. Channel 0 is the
    // translation, the first one added.
    b.doc["animations"][0]["channels"][0]["target"].erase("node");
    const ToolRun run = importGlb(b, {"--fps", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("animations[0].channels[0]: the target names no node; the channel is dropped"), std::string::npos)
        << run.err;
    // The other channel still plays: 2 s at 2 fps.
    EXPECT_EQ(scene().playback.frameCount, 5u);
    // Frame 4 is at 2 s, where the scale reaches 2. Element 3 holds the translation, whose x would
    // be 1 if the dropped channel had been applied.
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(4)[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(4)[3].x, 0.0f, 1e-5f);
}

// A square stored as gltfpack writes it: positions as shorts (one unit is
// 1/100, undone by the node's scale), normals as normalised bytes, each
// element padded to 4 bytes.
TEST_F(GltfImport, QuantizedAttributesAreAccepted) {
    GltfBuilder b;
    // Four shorts per vertex: x, y, z and one of padding, hence the stride of 8 bytes for a VEC3
    // that fills 6.
    const int16_t positions[] = {-100, -100, 0, 0, 100, -100, 0, 0, 100, 100, 0, 0, -100, 100, 0, 0};
    const int8_t normals[] = {0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0, 0, 0, 127, 0};
    const int positionView = b.addView(positions, sizeof positions);
    b.doc["bufferViews"][positionView]["byteStride"] = 8;
    const int normalView = b.addView(normals, sizeof normals);
    b.doc["bufferViews"][normalView]["byteStride"] = 4;
    const int position = b.addAccessor(positionView, kShort, 4, "VEC3");
    const int normal = b.addAccessor(normalView, kByte, 4, "VEC3");
    // Without this flag the 127 would be read as 127.0; normalised, it becomes 127 / 127 = 1.
    b.doc["accessors"][normal]["normalized"] = true;
    const int mesh = b.addMesh({{{"attributes", {{"POSITION", position}, {"NORMAL", normal}}},
                                 {"indices", b.addIndices({0, 1, 2, 0, 2, 3})}}});
    b.addNode({{"mesh", mesh}, {"scale", {0.01, 0.01, 0.01}}});
    b.doc["extensionsUsed"] = {"KHR_mesh_quantization"};
    // A file that requires an extension must be refused by a reader that does not know it, so a
    // successful import shows that this one is supported.
    b.doc["extensionsRequired"] = {"KHR_mesh_quantization"};
    const ToolRun run = importGlb(b);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("KHR_mesh_quantization"), std::string::npos) << run.err;
    const SubMesh& s = scene().geometries[0]->meshFrames[0].mesh->subMeshes.at(0);
    ASSERT_EQ(s.vertices.size(), 4u);
    // The vertices keep their stored units. The factor 0.01 stays on the node and brings 100 back
    // to 1.
    EXPECT_EQ(s.vertices[2].position, Vec3(100, 100, 0));
    EXPECT_NEAR(s.vertices[2].normal.z, 1.0f, 1e-6f);
}

// A sparse accessor on top of a base (positions) and on top of zeros (an
// animation's values), as Blender writes shape keys and other tools animation.
TEST_F(GltfImport, SparseAccessorsAreRead) {
    GltfBuilder b;
    const int mesh = b.addSquareMesh();
    // The index type has to agree with the componentType given below, as the buffer holds raw
    // bytes: here one unsigned short that names vertex 2.
    const uint16_t moved[] = {2};
    const float corner[] = {3, 3, 0};
    b.doc["accessors"][0]["sparse"] = {{"count", 1},
                                      {"indices", {{"bufferView", b.addView(moved, sizeof moved)}, {"componentType", kUnsignedShort}}},
                                      {"values", {{"bufferView", b.addView(corner, sizeof corner)}}}};
    const int node = b.addNode({{"mesh", mesh}});
    b.addChannel(node, "translation", {0, 1}, {0, 0, 0, 0, 0, 0});
    // The values: no buffer view (zeros) but for key 1, which moves to x = 2.
    const uint8_t key[] = {1};
    const float value[] = {2, 0, 0};
    // This refers into the accessors array, so no accessor may be added while it is in use;
    // growing the array could leave it dangling.
    nlohmann::json& output = b.doc["accessors"][b.doc["animations"][0]["samplers"][0]["output"].get<int>()];
    output.erase("bufferView");
    output["sparse"] = {{"count", 1},
                        {"indices", {{"bufferView", b.addView(key, sizeof key)}, {"componentType", 5121}}},
                        {"values", {{"bufferView", b.addView(value, sizeof value)}}}};
    const ToolRun run = importGlb(b, {"--fps", "2"});
    ASSERT_EQ(run.status, 0) << run.err;
    const SubMesh& s = scene().geometries[0]->meshFrames[0].mesh->subMeshes.at(0);
    // Vertex 1 is not listed in the sparse indices and keeps its base position, while vertex 2 is
    // replaced.
    EXPECT_EQ(s.vertices[1].position, Vec3(1, -1, 0));
    EXPECT_EQ(s.vertices[2].position, Vec3(3, 3, 0));
    // At 2 fps frame 1 is at 0.5 s, halfway from the zero of key 0 to the 2 of key 1, which gives
    // 1.
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(1)[3].x, 1.0f, 1e-5f);
    EXPECT_NEAR(scene().models[0]->localTransform.lookup(2)[3].x, 2.0f, 1e-5f);
}

// One faulty sparse block. The count is what the JSON claims and may differ from the number of
// indices stored; valuesOffset shifts the start of the values within their view.
struct SparseCase {
    const char* name;
    std::vector<uint16_t> indices;
    int count;
    int valuesOffset;
    std::string message;
};

// GltfImport is a fixture already, so the parameter comes in through WithParamInterface.
class GltfBadSparse : public GltfImport, public ::testing::WithParamInterface<SparseCase> {};

TEST_P(GltfBadSparse, RefusedNamingTheAccessor) {
    const SparseCase& c = GetParam();
    GltfBuilder b;
    b.addNode({{"mesh", b.addSquareMesh()}});
    // Six floats are two VEC3 entries, 24 bytes.
    const std::vector<float> values(6, 0.5f);
    b.doc["accessors"][0]["sparse"] = {
        {"count", c.count},
        {"indices", {{"bufferView", b.addView(c.indices.data(), c.indices.size() * 2)}, {"componentType", kUnsignedShort}}},
        {"values", {{"bufferView", b.addView(values.data(), values.size() * 4)}, {"byteOffset", c.valuesOffset}}}};
    const ToolRun run = importGlb(b);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("meshes[0].primitives[0].attributes.POSITION: accessor 0's sparse " + c.message), std::string::npos)
        << run.err;
}

// The square has four vertices, so index 4 is one too far and a count of 5 too large. That count
// also exceeds the two stored indices, yet the message is about the count, which is thus checked
// first. One stored index is 2 bytes where a count of 2 needs 4. Two values from offset 4 end at
// byte 28 of a 24-byte view.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfBadSparse,
    ::testing::Values(SparseCase{"IndicesGoBack", {2, 1}, 2, 0, "index 1 (entry 1) is past the element count or not above"},
                      SparseCase{"IndexPastCount", {1, 4}, 2, 0, "index 4 (entry 1)"},
                      SparseCase{"CountAboveElements", {0, 1}, 5, 0, "count 5 is not between 1 and the element count"},
                      SparseCase{"IndicesPastView", {0}, 2, 0, "indices read past buffer view"},
                      SparseCase{"ValuesPastView", {0, 1}, 2, 4, "values read past buffer view"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls return the same object, so the 24 bytes of two VEC3 elements are decoded once but
// counted twice as used, giving 48. The second count is what lets a limit notice sharing.
TEST(GltfAccessorReader, EachAccessorIsDecodedOnceAndEveryUseIsCounted) {
    GltfBuilder b;
    b.addFloats({1, 2, 3, 4, 5, 6}, "VEC3");
    pack::gltf::GltfDocument document;
    pack::gltf::loadGltfBytes(b.glb(), {}, document);
    pack::gltf::AccessorReader reader(document.model);
    const pack::gltf::FloatElements& first = reader.floats(0, "a", {TINYGLTF_TYPE_VEC3});
    const pack::gltf::FloatElements& second = reader.floats(0, "b", {TINYGLTF_TYPE_VEC3});
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first.values, (std::vector<float>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(reader.decodedBytes(), 24u);
    EXPECT_EQ(reader.usedBytes(), 48u);
}

// One accessor without a buffer view (zeros) shared by many primitives: a few
// hundred bytes of JSON asking for far more decoded data than the bound.
GltfBuilder primitivesSharingOneAccessor(size_t vertices, size_t primitives) {
    GltfBuilder b;
    b.bin.assign(4, 0);  // a .glb's binary chunk is never empty
    // The accessor has no bufferView, so its size comes from the count alone and the file stays
    // small whatever number is passed in.
    b.doc["accessors"] = {{{"componentType", kFloat}, {"count", vertices}, {"type", "VEC3"}}};
    nlohmann::json list = nlohmann::json::array();
    // The primitives all name accessor 0, so the data asked for grows with their number although
    // nothing is added to the buffer.
    for (size_t i = 0; i < primitives; ++i) list.push_back({{"attributes", {{"POSITION", 0}}}});
    b.addNode({{"mesh", b.addMesh(list)}});
    return b;
}

TEST(GltfDecodedDataBound, PassingItStopsTheImportNamingTheAccessor) {
    // Loads and imports under a given limit with a fresh document and scene, so the bytes counted
    // in one run do not carry over to the next.
    const auto import = [](const GltfBuilder& b, uint64_t limit) {
        test::SceneGuard guard;
        pack::gltf::GltfDocument document;
        pack::gltf::loadGltfBytes(b.glb(), {}, document);
        pack::AuthoredScene scene;
        pack::gltf::ImportOptions options;
        options.maxDecodedBytes = limit;
        pack::gltf::importGltf(document.model, options, scene, document.warnings);
    };
    // 1000 vertices are 12000 bytes a use: 87 uses fit in 1 MiB, 88 do not.
    EXPECT_NO_THROW(import(primitivesSharingOneAccessor(1000, 87), 1 << 20));
    // 88 uses are 1056000 bytes against a limit of 1048576. Decoding the shared accessor once
    // would take just 12000, so the import must be counting uses.
    try {
        import(primitivesSharingOneAccessor(1000, 88), 1 << 20);
        // Reached when nothing was thrown; otherwise the test would pass without checking the
        // message.
        ADD_FAILURE() << "imported";
    } catch (const pack::SceneJsonError& e) {
        // Indices start at 0, so the 88th primitive, the first that does not fit, is number 87.
        EXPECT_EQ(e.path(), "meshes[0].primitives[87].attributes.POSITION");
        EXPECT_EQ(e.message(), "accessor 0 would take the decoded data past the import limit of 1 MiB");
    }
}

} // namespace
} // namespace vantolux
