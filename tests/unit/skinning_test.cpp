// Skinned meshes following their bones: the weighted sum of the bone moves,
// normals through the inverse transpose, bounds and face normals, once per
// scene frame, and what a singular matrix leaves behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>

#include "render/SingularMatrix.h"
#include "render/Skinning.h"
#include "render/SkinningKernels.h"
#include "scene/SceneTables.h"
#include "support/RenderScene.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::scaling;
using test::translation;

constexpr int32_t kNone = -1;

Vertex vertexAt(const Vec3& position, const Vec3& normal = Vec3(0, 0, 1)) {
    Vertex v{};
    v.position = position;
    v.normal = normal;
    v.colour[0] = 10;
    v.colour[1] = 20;
    v.colour[2] = 30;
    v.colour[3] = 40;
    v.texCoord[0] = 0.25f;
    v.texCoord[1] = 0.75f;
    return v;
}

VertexWeights weights(std::initializer_list<std::pair<int32_t, float>> influences) {
    VertexWeights w{{kNone, kNone, kNone, kNone}, {0, 0, 0, 0}};
    int i = 0;
    for (const auto& [bone, weight] : influences) {
        w.bones[i] = bone;
        w.weights[i] = weight;
        ++i;
    }
    return w;
}

void expectNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The skinned model (index 0, no geometry needed here) and its bones as
// models of the table; the mesh is skinned directly.
class Skinning : public ::testing::Test {
protected:
    test::SceneGuard guard;
    Mesh mesh;

    void SetUp() override {
        mesh.skinned = true;
        addModel(Matrix(1.0f));  // the skinned model
    }

    Model& skinnedModel() { return *scene().models[0]; }

    int32_t addModel(const Matrix& global) {
        auto model = std::make_unique<Model>();
        model->globalMatrix = global;
        model->worldMatrix = global;
        scene().models.push_back(std::move(model));
        return int32_t(scene().models.size() - 1);
    }

    // One sub-mesh with the given vertices and their weights, a triangle per
    // three vertices.
    SubMesh& addSubMesh(std::vector<Vertex> vertices, std::vector<VertexWeights> records) {
        SubMesh& sub = mesh.subMeshes.emplace_back();
        sub.vertices = std::move(vertices);
        sub.weights = std::move(records);
        for (size_t i = 0; i + 2 < sub.vertices.size(); i += 3)
            for (size_t j = 0; j < 3; ++j) sub.indices.push_back(uint16_t(i + j));
        return sub;
    }

    void skinAt(uint32_t frame, Model& model) {
        scene().sceneFrame = frame;
        mesh.skin(model);
    }
    void skinAt(uint32_t frame) { skinAt(frame, skinnedModel()); }
};

TEST_F(Skinning, BoneWhereTheModelIsKeepsPositionAndUnitNormal) {
    const Matrix world = glm::rotate(translation(3, -2, 7), 0.7f, Vec3(1, 2, 3));
    skinnedModel().worldMatrix = world;
    const int32_t bone = addModel(world);
    const Vec3 normal = normalise(Vec3(1, 1, 0));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(0.5f, -1, 2), normal)}, {weights({{bone, 1.0f}})});
    skinAt(0);
    ASSERT_EQ(sub.skinnedVertices.size(), 1u);
    expectNear(sub.skinnedVertices[0].position, Vec3(0.5f, -1, 2));
    expectNear(sub.skinnedVertices[0].normal, normal);
}

TEST_F(Skinning, EqualWeightsOnTwoBonesMeetHalfWay) {
    const int32_t right = addModel(translation(2, 0, 0));
    const int32_t up = addModel(translation(0, 2, 0));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(0, 0, 0))}, {weights({{right, 0.5f}, {up, 0.5f}})});
    skinAt(0);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(1, 1, 0));
}

TEST_F(Skinning, SkinMatrixIsWorldInverseTimesBoneGlobalTimesInverseBindTimesBindShape) {
    skinnedModel().worldMatrix = translation(0, 0, 10);
    skinnedModel().bindShapeMatrix = scaling(2, 2, 2);
    const int32_t bone = addModel(translation(1, 0, 0));
    scene().models[size_t(bone)]->inverseBindMatrix = translation(0, 5, 0);
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(1, 1, 1))}, {weights({{bone, 1.0f}})});
    skinAt(0);
    // Bind shape first (2, 2, 2), inverse bind (2, 7, 2), bone (3, 7, 2), world⁻¹ (3, 7, -8).
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(3, 7, -8));
}

TEST_F(Skinning, WeightsAreUsedAsStoredWithoutNormalising) {
    const int32_t bone = addModel(Matrix(1.0f));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(1, 2, 3))}, {weights({{bone, 0.5f}, {bone, 1.5f}})});
    skinAt(0);
    expectNear(sub.skinnedVertices[0].position, Vec3(2, 4, 6));
}

TEST_F(Skinning, NormalsFollowTheInverseTransposeAndComeOutUnitLength) {
    const int32_t stretch = addModel(scaling(2, 1, 1));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(1, 1, 0), normalise(Vec3(1, 1, 0)))}, {weights({{stretch, 1.0f}})});
    skinAt(0);
    expectNear(sub.skinnedVertices[0].position, Vec3(2, 1, 0));
    // A surface stretched along x tilts its normal towards y.
    expectNear(sub.skinnedVertices[0].normal, normalise(Vec3(0.5f, 1, 0)));
}

TEST_F(Skinning, ProjectiveBoneDividesByTheResultingW) {
    Matrix projective(1.0f);
    projective[0][3] = 1.0f;  // w = x + 1
    const int32_t bone = addModel(projective);
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(1, 4, 6))}, {weights({{bone, 1.0f}})});
    skinAt(0);
    expectNear(sub.skinnedVertices[0].position, Vec3(0.5f, 2, 3));
}

TEST_F(Skinning, VertexWithoutBonesGoesToTheOriginWithAZeroNormal) {
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(4, 5, 6), Vec3(0, 1, 0))}, {weights({})});
    skinAt(0);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(0, 0, 0));
    EXPECT_EQ(sub.skinnedVertices[0].normal, Vec3(0, 0, 0));
}

TEST_F(Skinning, ColourAndTextureCoordinatesCarryOver) {
    const int32_t bone = addModel(translation(1, 0, 0));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(0, 0, 0))}, {weights({{bone, 1.0f}})});
    skinAt(0);
    const Vertex& v = sub.skinnedVertices[0];
    EXPECT_EQ(v.colour[0], 10);
    EXPECT_EQ(v.colour[3], 40);
    EXPECT_EQ(v.texCoord[0], 0.25f);
    EXPECT_EQ(v.texCoord[1], 0.75f);
    EXPECT_EQ(sub.vertices[0].position, Vec3(0, 0, 0));  // the static vertex stays
}

TEST_F(Skinning, SecondCallInTheSameFrameChangesNothingEvenForAnotherModel) {
    const int32_t bone = addModel(translation(1, 0, 0));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(0, 0, 0))}, {weights({{bone, 1.0f}})});
    Model& other = *scene().models[size_t(addModel(translation(0, 0, 50)))];
    skinAt(3);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(1, 0, 0));
    scene().models[size_t(bone)]->globalMatrix = translation(9, 0, 0);
    skinAt(3, other);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(1, 0, 0));
    EXPECT_EQ(mesh.lastSkinnedFrame, 3u);
    // The next frame skins again, for whichever model asks first.
    skinAt(4, other);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(9, 0, -50));
}

TEST_F(Skinning, BoundsAndFaceNormalsFollowTheSkinnedVertices) {
    const int32_t bone = addModel(glm::rotate(translation(100, 0, 0), glm::radians(90.0f), Vec3(1, 0, 0)));
    addSubMesh({vertexAt(Vec3(0, 0, 0)), vertexAt(Vec3(1, 0, 0)), vertexAt(Vec3(0, 1, 0))},
               std::vector<VertexWeights>(3, weights({{bone, 1.0f}})));
    addSubMesh({vertexAt(Vec3(0, 0, -3))}, {weights({{bone, 1.0f}})});
    SubMesh& first = mesh.subMeshes[0];
    SubMesh& second = mesh.subMeshes[1];
    // Stored boxes that the skinned vertices lie well outside of.
    mesh.boundingBox = first.boundingBox = second.boundingBox = Box{Vec3(-1), Vec3(1)};
    mesh.computeFaceNormals();
    skinAt(0);
    expectNear(first.boundingBox.minimum, Vec3(100, 0, 0));
    expectNear(first.boundingBox.maximum, Vec3(101, 0, 1));
    expectNear(second.boundingBox.minimum, Vec3(100, 3, 0));
    expectNear(mesh.boundingBox.minimum, Vec3(100, 0, 0));
    expectNear(mesh.boundingBox.maximum, Vec3(101, 3, 1));
    ASSERT_EQ(first.faceNormals.size(), 1u);
    expectNear(first.faceNormals[0], Vec3(0, -1, 0));  // +z turned a quarter about x
}

// Large sub-meshes are shared out between the threads together with small
// ones; each must come out exactly as it does skinned on its own.
TEST_F(Skinning, SubMeshesOfEverySizeSkinTogetherAsTheyDoAlone) {
    const int32_t a = addModel(glm::rotate(translation(1, 2, 3), 0.4f, Vec3(0, 1, 1)));
    const int32_t b = addModel(scaling(2, 0.5f, 1));
    for (const size_t count : {size_t(7), size_t(60000), size_t(20001)}) {
        std::vector<Vertex> vertices;
        std::vector<VertexWeights> records;
        for (size_t j = 0; j < count; ++j) {
            const float f = float(j) / float(count);
            vertices.push_back(vertexAt(Vec3(f * 9.0f + float(count % 5), std::sin(f * 40.0f), -f),
                                        normalise(Vec3(1.0f - f, f, 0.5f))));
            records.push_back(weights({{a, 1.0f - f}, {b, f}}));
        }
        addSubMesh(std::move(vertices), std::move(records));
    }
    skinAt(0);

    Box joined;
    for (const SubMesh& together : mesh.subMeshes) {
        Mesh alone;
        alone.skinned = true;
        SubMesh& sub = alone.subMeshes.emplace_back();
        sub.vertices = together.vertices;
        sub.weights = together.weights;
        sub.indices = together.indices;
        scene().sceneFrame = 0;
        alone.skin(skinnedModel());
        const size_t count = together.vertices.size();
        ASSERT_EQ(together.skinnedVertices.size(), count);
        EXPECT_EQ(std::memcmp(together.skinnedVertices.data(), sub.skinnedVertices.data(), count * sizeof(Vertex)), 0)
            << count << " vertices";
        ASSERT_EQ(together.faceNormals.size(), sub.faceNormals.size());
        EXPECT_EQ(std::memcmp(together.faceNormals.data(), sub.faceNormals.data(),
                              sub.faceNormals.size() * sizeof(Vec3)),
                  0)
            << count << " vertices";
        EXPECT_EQ(together.boundingBox.minimum, sub.boundingBox.minimum) << count << " vertices";
        EXPECT_EQ(together.boundingBox.maximum, sub.boundingBox.maximum) << count << " vertices";
        joined.minimum = glm::min(joined.minimum, sub.boundingBox.minimum);
        joined.maximum = glm::max(joined.maximum, sub.boundingBox.maximum);
    }
    EXPECT_EQ(mesh.boundingBox.minimum, joined.minimum);
    EXPECT_EQ(mesh.boundingBox.maximum, joined.maximum);
}

TEST_F(Skinning, MissingWeightsLeaveTheRestOfTheVerticesUnmoved) {
    const int32_t bone = addModel(translation(1, 0, 0));
    const SubMesh& sub = addSubMesh({vertexAt(Vec3(0, 0, 0)), vertexAt(Vec3(5, 5, 5))}, {weights({{bone, 1.0f}})});
    skinAt(0);
    ASSERT_EQ(sub.skinnedVertices.size(), 2u);
    EXPECT_EQ(sub.skinnedVertices[0].position, Vec3(1, 0, 0));
    EXPECT_EQ(sub.skinnedVertices[1].position, Vec3(0, 0, 0));
}

struct SingularCase {
    const char* name;
    bool singularWorld;
    float weight;  // of the singular bone's influence
};

class SkinningSingular : public Skinning, public ::testing::WithParamInterface<SingularCase> {
protected:
    int32_t goodBone = 0;
    int32_t flatBone = 0;
    SubMesh* sub = nullptr;

    void SetUp() override {
        Skinning::SetUp();
        goodBone = addModel(translation(1, 0, 0));
        flatBone = addModel(Matrix(1.0f));
        sub = &addSubMesh({vertexAt(Vec3(0, 0, 0)), vertexAt(Vec3(0, 0, 0))},
                          {weights({{goodBone, 1.0f}}), weights({{goodBone, 1.0f}, {flatBone, GetParam().weight}})});
    }

    // Flattens the skinned model's world matrix or the second bone.
    void makeSingular() {
        Model& flattened = GetParam().singularWorld ? skinnedModel() : *scene().models[size_t(flatBone)];
        (GetParam().singularWorld ? flattened.worldMatrix : flattened.globalMatrix) = scaling(1, 1, 0);
    }
};

TEST_P(SkinningSingular, RaisesSingularBeforeAnyVertexMoves) {
    skinAt(0);
    makeSingular();
    scene().models[size_t(goodBone)]->globalMatrix = translation(7, 0, 0);
    scene().sceneFrame = 1;
    try {
        skinVertices(mesh, skinnedModel());
        FAIL() << "no error raised";
    } catch (const SingularMatrix& error) {
        EXPECT_STREQ(error.what(), "Singular");
    }
    EXPECT_EQ(sub->skinnedVertices[0].position, Vec3(1, 0, 0));
}

TEST_P(SkinningSingular, MeshKeepsItsLastSkinningAndLogsOnceAFrame) {
    skinAt(0);
    const Box lastBox = mesh.boundingBox;
    makeSingular();
    scene().models[size_t(goodBone)]->globalMatrix = translation(7, 0, 0);
    test::LogCapture log;
    skinAt(1);
    skinAt(1);  // drawn again in the same frame: no second line
    EXPECT_EQ(mesh.lastSkinnedFrame, 0u);
    EXPECT_EQ(sub->skinnedVertices[0].position, Vec3(1, 0, 0));
    EXPECT_EQ(mesh.boundingBox.maximum, lastBox.maximum);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("Singular"), std::string::npos) << log.lines()[0];
    skinAt(2);
    EXPECT_EQ(log.lines().size(), 2u);  // one line in each frame that meets it
}

TEST_P(SkinningSingular, FirstSkinningThatFailsLeavesTheStaticVerticesShown) {
    makeSingular();
    test::LogCapture log;
    skinAt(0);
    EXPECT_TRUE(sub->skinnedVertices.empty());
    EXPECT_EQ(&mesh.shownVertices(*sub), &sub->vertices);
    EXPECT_EQ(mesh.lastSkinnedFrame, kNoFrame);
}

INSTANTIATE_TEST_SUITE_P(Sources, SkinningSingular,
                         ::testing::Values(SingularCase{"WorldMatrix", true, 1.0f},
                                           SingularCase{"BoneMatrix", false, 1.0f},
                                           SingularCase{"BoneWithWeightZero", false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });


// The loop chosen for affine bones (a wider one where the processor has it)
// and the portable loop move the same vertices to the same places, including
// vertices with missing influences, out-of-range bones and fewer weights
// than vertices.
TEST(SkinningKernels, AffineKernelAgreesWithThePortableOne) {
    std::vector<BoneSkin> skins(3);
    for (int b = 0; b < 3; ++b) {
        const float f = float(b + 1);
        for (int c = 0; c < 4; ++c) {
            skins[size_t(b)].columns[c][0] = Float4{0.3f * f + float(c), -0.2f * f, 0.1f * float(c), c == 3 ? 1.0f : 0.0f};
            skins[size_t(b)].columns[c][1] =
                c == 3 ? splat(0.0f) : Float4{0.5f * f, 0.25f * float(c) + 0.1f, -0.4f * f, 0.0f};
        }
        skins[size_t(b)].affine = true;
    }
    SubMesh sub;
    for (int j = 0; j < 40; ++j) {
        Vertex v{};
        v.position = Vec3(float(j) * 0.1f, float(j % 7) - 3.0f, 2.0f - float(j % 5));
        v.normal = normalise(Vec3(float(j % 3) - 1.0f, 1.0f, float(j % 4) * 0.5f));
        v.colour[1] = uint8_t(j);
        v.texCoord[0] = float(j);
        sub.vertices.push_back(v);
    }
    for (int j = 0; j < 37; ++j)  // the last three vertices have no weights
        sub.weights.push_back(VertexWeights{{j % 3, (j + 1) % 4 == 0 ? kNone : 1, j % 5 == 0 ? 99 : 2, kNone},
                                            {0.5f, 0.25f, 0.125f + float(j) * 0.01f, 0.7f}});
    sub.skinnedVertices.resize(sub.vertices.size());
    SubMesh copy = sub;
    const Box portable = skinSubMeshPortable(sub, 0, sub.vertices.size(), skins.data(), 3);
    // In two ranges, as parts on several cores skin it.
    Box chosen = affineSkinKernel()(copy, 0, 13, skins.data(), 3);
    const Box rest = affineSkinKernel()(copy, 13, copy.vertices.size(), skins.data(), 3);
    chosen.minimum = glm::min(chosen.minimum, rest.minimum);
    chosen.maximum = glm::max(chosen.maximum, rest.maximum);
    ASSERT_EQ(copy.skinnedVertices.size(), sub.skinnedVertices.size());
    for (size_t j = 0; j < sub.skinnedVertices.size(); ++j) {
        SCOPED_TRACE(j);
        expectNear(copy.skinnedVertices[j].position, sub.skinnedVertices[j].position, 1e-4f);
        expectNear(copy.skinnedVertices[j].normal, sub.skinnedVertices[j].normal, 1e-5f);
        EXPECT_EQ(copy.skinnedVertices[j].colour[1], uint8_t(j));
        EXPECT_EQ(copy.skinnedVertices[j].texCoord[0], float(j));
    }
    EXPECT_EQ(sub.skinnedVertices[39].position, Vec3(0.0f));  // no weights: no bone moves it
    expectNear(chosen.minimum, portable.minimum, 1e-4f);
    expectNear(chosen.maximum, portable.maximum, 1e-4f);
}

// The wide loops work on batches of eight; how a range falls into batches
// (its length, where it starts, a short last batch) must not change a single
// bit of any vertex or face normal. Zero normals and zero-area triangles stay
// zero, and a normal that is no number stays so, as one at a time.
TEST(SkinningKernels, BatchesGiveEveryVertexAndFaceItsOneAtATimeResult) {
    std::vector<BoneSkin> skins(2);
    for (int b = 0; b < 2; ++b) {
        for (int c = 0; c < 4; ++c) {
            skins[size_t(b)].columns[c][0] = Float4{0.7f + 0.3f * float(b * c), 0.11f * float(c), -0.37f * float(b), c == 3 ? 1.0f : 0.0f};
            skins[size_t(b)].columns[c][1] = c == 3 ? splat(0.0f) : Float4{0.9f - 0.2f * float(c), 0.13f * float(b), 0.31f, 0.0f};
        }
        skins[size_t(b)].affine = true;
    }
    SubMesh sub;
    for (int j = 0; j < 21; ++j) {
        Vertex v{};
        v.position = Vec3(0.3f * float(j), float(j % 4) * 1.7f, 1.0f / float(j + 1));
        v.normal = j % 6 == 0 ? Vec3(0.0f) : Vec3(float(j % 3) - 1.1f, 0.7f, float(j) * 0.19f);
        if (j == 11) v.normal.x = std::nanf("");
        sub.vertices.push_back(v);
        sub.weights.push_back(VertexWeights{{0, 1, kNone, kNone}, {0.3f + 0.01f * float(j), 0.6f, 0.0f, 0.0f}});
    }
    // Triangles 8 and 13 name a vertex that is not there; two indices are
    // left over.
    for (uint16_t i : {0,  1, 2,  3,  4, 5,  5, 5, 6, 7,  8,  9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0,
                       2,  30, 6, 4,  1, 9,  3, 17, 12, 8, 20, 2, 14, 5, 11, 0, 40, 7, 19, 1, 16, 6, 13, 10,
                       3,  18, 4, 15, 9, 2,  20, 11, 7, 1, 0})
        sub.indices.push_back(i);
    sub.skinnedVertices.resize(sub.vertices.size());
    sub.faceNormals.resize(sub.indices.size() / 3);

    SubMesh single = sub;
    for (size_t j = 0; j < single.vertices.size(); ++j) affineSkinKernel()(single, j, j + 1, skins.data(), 2);
    for (size_t first : {size_t(0), size_t(3), size_t(9)}) {
        SubMesh batched = sub;
        if (first > 0) affineSkinKernel()(batched, 0, first, skins.data(), 2);
        affineSkinKernel()(batched, first, batched.vertices.size(), skins.data(), 2);
        for (size_t j = 0; j < sub.vertices.size(); ++j)
            EXPECT_EQ(std::memcmp(&batched.skinnedVertices[j], &single.skinnedVertices[j], sizeof(Vertex)), 0)
                << "vertex " << j << " after a split at " << first;
    }
    EXPECT_EQ(single.skinnedVertices[0].normal, Vec3(0.0f));
    EXPECT_TRUE(std::isnan(single.skinnedVertices[11].normal.y));

    const FaceNormalKernel faces = fastFaceNormalKernel();
    if (!faces) GTEST_SKIP() << "no wide face-normal loop on this processor";
    Mesh mesh;
    mesh.skinned = true;
    mesh.subMeshes.push_back(single);
    SubMesh& shown = mesh.subMeshes[0];
    mesh.computeFaceNormals(shown, 0, shown.faceNormals.size());
    const std::vector<Vec3> expected = shown.faceNormals;
    ASSERT_EQ(expected.size(), 19u);
    // Ranges of whole batches and short ones; outside its range a call
    // leaves every normal as it was.
    const Vec3 untouched(7.0f);
    for (const auto& [first, last] : {std::pair<size_t, size_t>{0, 19}, {0, 2}, {2, 19}, {5, 19}, {1, 9}, {3, 11},
                                      {11, 19}, {4, 17}}) {
        shown.faceNormals.assign(expected.size(), untouched);
        faces(shown, mesh.shownVertices(shown), first, last);
        for (size_t k = 0; k < expected.size(); ++k) {
            if (k >= first && k < last)
                EXPECT_EQ(std::memcmp(&shown.faceNormals[k], &expected[k], sizeof(Vec3)), 0)
                    << "triangle " << k << " of [" << first << ", " << last << ")";
            else
                EXPECT_EQ(shown.faceNormals[k], untouched)
                    << "triangle " << k << " outside [" << first << ", " << last << ")";
        }
    }
    EXPECT_EQ(expected[2], Vec3(0.0f));   // two corners the same: no area
    EXPECT_EQ(expected[8], Vec3(0.0f));   // a corner beyond the vertices
    EXPECT_EQ(expected[13], Vec3(0.0f));  // the same, among a batch of eight
}

} // namespace
} // namespace vantolux
