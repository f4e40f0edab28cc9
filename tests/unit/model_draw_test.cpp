// A model's culling test with its side effects, whole-model drawing, and the
// caching of a geometry's buffer objects.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "render/OpenGL.h"
#include "scene/SceneTables.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::Rgba;
using test::SceneGuard;

// The cube -1..1 on every axis as a camera's frustum.
const FrustumPlanes kUnitCube{Plane(-1, 0, 0, 1), Plane(1, 0, 0, 1), Plane(0, 1, 0, 1),
                              Plane(0, -1, 0, 1), Plane(0, 0, -1, 1), Plane(0, 0, 1, 1)};

// Channels 0 and 3 are red and alpha; green and blue stay 0 from the value-initialisation.
Vertex vertex(float x, float y, float z) {
    Vertex v{};
    v.position = Vec3(x, y, z);
    v.normal = Vec3(0, 0, 1);
    v.colour[0] = v.colour[3] = 255;  // red
    return v;
}

// A square from (x0, y0) to (x1, y1) at depth z, counter-clockwise, whose
// stored boxes are `stored` (what the package said, not what it holds).
std::unique_ptr<Mesh> square(float x0, float y0, float x1, float y1, float z, const Box& stored,
                             uint32_t materialSlot = 0) {
    // The same stored box goes to the mesh and to its sub-mesh, and it may disagree with the
    // corners on purpose. Face normals are computed last because they need the vertices and
    // indices in place.
    auto mesh = std::make_unique<Mesh>();
    SubMesh& subMesh = mesh->subMeshes.emplace_back();
    subMesh.vertices = {vertex(x0, y0, z), vertex(x1, y0, z), vertex(x1, y1, z), vertex(x0, y1, z)};
    subMesh.indices = {0, 1, 2, 0, 2, 3};
    subMesh.materialSlot = materialSlot;
    subMesh.boundingBox = stored;
    mesh->boundingBox = stored;
    mesh->computeFaceNormals();
    return mesh;
}

Box box(Vec3 minimum, Vec3 maximum) { return Box{minimum, maximum}; }

// Geometries are referred to by their position in the scene's table, so the first one added is
// index 0. The table holds pointers, so the returned reference stays valid as it grows.
Geometry& addGeometry() { return *scene().geometries.emplace_back(std::make_unique<Geometry>()); }

// A geometry of one skinned mesh, shown at every frame.
Mesh& addSkinnedGeometry(std::unique_ptr<Mesh> mesh) {
    mesh->skinned = true;
    // Every vertex follows model 0 alone; these tests' models all sit at the
    // origin, so skinning leaves each vertex where it is.
    for (SubMesh& sub : mesh->subMeshes) sub.weights.assign(sub.vertices.size(), {{0, -1, -1, -1}, {1, 0, 0, 0}});
    // Taken before the move. Moving the unique_ptr hands over ownership but leaves the mesh at its
    // address, so the reference stays good.
    Mesh& added = *mesh;
    addGeometry().meshFrames.push_back({0, 0, std::move(mesh)});
    return added;
}

// `geometry` is an index into the scene's geometries, with -1 for none, and `materials` is the
// list that a sub-mesh's slot picks from. The default uses material 0 for everything.
Model& addModel(int32_t geometry, std::vector<uint32_t> materials = {0}) {
    Model& model = *scene().models.emplace_back(std::make_unique<Model>());
    model.geometry = geometry;
    model.materials = std::move(materials);
    return model;
}

// The planes are set directly, so the tests need no view or projection to get a known frustum.
Camera& cameraWith(const FrustumPlanes& planes) {
    Camera& camera = *scene().cameras.emplace_back(std::make_unique<Camera>());
    camera.frustumPlanes = planes;
    return camera;
}

void expectBox(const Box& actual, const Box& expected) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(actual.minimum[i], expected.minimum[i]) << "minimum " << i;
        EXPECT_FLOAT_EQ(actual.maximum[i], expected.maximum[i]) << "maximum " << i;
    }
}

// The tests name the first object they add as index 0, so each must begin with empty scene tables.
class ModelVisibilityTest : public ::testing::Test {
protected:
    SceneGuard guard;
};

} // namespace

// With index -1 there is no mesh to take a box from, so isVisible returns false and leaves the
// centre at the origin.
TEST_F(ModelVisibilityTest, ModelWithoutGeometryIsNeverVisible) {
    const Camera& camera = cameraWith(kUnappliedFrustum);
    Model& model = addModel(-1);
    EXPECT_FALSE(model.isVisible(camera, 0));
    EXPECT_EQ(model.worldCentre, Vec3(0));
}

TEST_F(ModelVisibilityTest, GeometryTakesTheBoxOfTheMeshInUse) {
    Geometry& geometry = addGeometry();
    // Values that no mesh has, so the checks below fail unless isVisible replaces them.
    geometry.boundingBox = box(Vec3(-9), Vec3(9));
    geometry.boundingRadius = 99;
    geometry.meshFrames.push_back({0, 9, square(0, 0, 1, 1, 0, box({0, 0, 0}, {1, 1, 0}))});
    geometry.meshFrames.push_back({10, 19, square(0, 0, 1, 1, 0, box({-0.5f, 0, 0}, {0.5f, 0.4f, 0.6f}))});
    Model& model = addModel(0);
    model.worldMatrix = glm::translate(Matrix(1.0f), Vec3(0.25f, 0, 0));
    const Camera& camera = cameraWith(kUnitCube);

    EXPECT_TRUE(model.isVisible(camera, 5));
    expectBox(geometry.boundingBox, box({0, 0, 0}, {1, 1, 0}));
    // The radius is half the box's diagonal: half sides 0.5, 0.5 and 0 give the root of 0.5. The
    // centre (0.5, 0.5, 0) moved by 0.25 along x gives 0.75.
    EXPECT_FLOAT_EQ(geometry.boundingRadius, std::sqrt(0.5f));
    EXPECT_EQ(model.worldCentre, Vec3(0.75f, 0.5f, 0));

    // 15 and, past the last range, 25 both use the second mesh frame.
    for (uint32_t frame : {15u, 25u}) {
        EXPECT_TRUE(model.isVisible(camera, frame));
        expectBox(geometry.boundingBox, box({-0.5f, 0, 0}, {0.5f, 0.4f, 0.6f}));
        // The half sides are 0.5, 0.2 and 0.3, whose squares are summed here. The box's centre (0,
        // 0.2, 0.3) moves by 0.25 along x.
        EXPECT_FLOAT_EQ(geometry.boundingRadius, std::sqrt(0.25f + 0.04f + 0.09f));
        EXPECT_EQ(model.worldCentre, Vec3(0.25f, 0.2f, 0.3f));
    }
}

TEST_F(ModelVisibilityTest, TheWorldMatrixPlacesTheBoxAgainstTheFrustum) {
    Geometry& geometry = addGeometry();
    geometry.meshFrames.push_back({0, 0, square(0, 0, 1, 1, 0, box({0, 0, 0}, {1, 1, 0}))});
    Model& model = addModel(0);
    const Camera& camera = cameraWith(kUnitCube);
    struct Case {
        Vec3 offset;
        bool visible;
    };
    // The box runs from 0 to 1 in x and y. Moved by 1 it only touches the plane x = 1 and still
    // counts as visible; moved by 1.5 it starts beyond it. At -1.9 it ends at -0.9 and overlaps a
    // corner of the cube by 0.1.
    const Case cases[] = {{Vec3(0), true}, {Vec3(1, 0, 0), true}, {Vec3(1.5f, 0, 0), false},
                          {Vec3(0, 0, -3), false}, {Vec3(-1.9f, -1.9f, 0), true}};
    for (const Case& c : cases) {
        model.worldMatrix = glm::translate(Matrix(1.0f), c.offset);
        EXPECT_EQ(model.isVisible(camera, 0), c.visible) << c.offset.x << ", " << c.offset.y << ", " << c.offset.z;
    }
}

TEST_F(ModelVisibilityTest, SkinnedMeshIsSkinnedEvenWhenNotVisible) {
    scene().sceneFrame = 3;
    // The stored box is stale; the skinned vertices decide.
    Mesh& mesh = addSkinnedGeometry(square(2, 2, 3, 4, 5, box(Vec3(0), Vec3(1))));
    const Geometry& geometry = *scene().geometries[0];
    Model& model = addModel(0);
    const Camera& camera = cameraWith(kUnitCube);

    // The stored box lies inside the cube and would be visible. The real square, at x 2 to 3, y 2
    // to 4 and z 5, is outside, so the false result shows that skinning came before the culling
    // test.
    EXPECT_FALSE(model.isVisible(camera, 0));
    const SubMesh& subMesh = mesh.subMeshes[0];
    ASSERT_EQ(subMesh.skinnedVertices.size(), subMesh.vertices.size());
    // The scene's frame 3 is recorded, not the frame 0 passed to isVisible.
    EXPECT_EQ(mesh.lastSkinnedFrame, 3u);
    expectBox(mesh.boundingBox, box({2, 2, 5}, {3, 4, 5}));
    expectBox(subMesh.boundingBox, box({2, 2, 5}, {3, 4, 5}));
    expectBox(geometry.boundingBox, box({2, 2, 5}, {3, 4, 5}));
    EXPECT_EQ(model.worldCentre, Vec3(2.5f, 3, 5));
}

TEST_F(ModelVisibilityTest, SkinningHappensOncePerSceneFrame) {
    scene().sceneFrame = 7;
    Mesh& mesh = addSkinnedGeometry(square(0, 0, 1, 1, 0, box(Vec3(0), Vec3(1))));
    // Two models share one geometry, so the second call within frame 7 meets a mesh that is
    // already skinned.
    Model& first = addModel(0);
    Model& second = addModel(0);
    const Camera& camera = cameraWith(kUnitCube);
    first.isVisible(camera, 0);
    // Changed vertices are not picked up again within the same scene frame.
    mesh.subMeshes[0].vertices[0].position = Vec3(-0.5f, 0, 0);
    second.isVisible(camera, 0);
    EXPECT_EQ(mesh.subMeshes[0].skinnedVertices[0].position, Vec3(0));
    scene().sceneFrame = 8;
    second.isVisible(camera, 0);
    EXPECT_EQ(mesh.subMeshes[0].skinnedVertices[0].position, Vec3(-0.5f, 0, 0));
    // Skinning again also refreshed the box, whose left edge follows the moved vertex.
    EXPECT_FLOAT_EQ(scene().geometries[0]->boundingBox.minimum.x, -0.5f);
}

class ModelDrawTest : public ::testing::Test {
protected:
    // Puts one white material without highlights at index 0, the one addModel uses by default.
    // Scene frame 0 is set explicitly because the skinning test compares against it.
    void SetUp() override {
        ASSERT_TRUE(context.initialised());
        auto material = std::make_unique<Material>();
        material->diffuse.setKeys({{0, 0, Colour(1)}});
        material->ambient.setKeys({{0, 0, Colour(1)}});
        material->specular.setKeys({{0, 0, Colour(0)}});
        material->shininess.setKeys({{0, 0, 0.0f}});
        scene().materials.push_back(std::move(material));
        scene().sceneFrame = 0;
    }

    // Unlit and vertex-coloured, so what is drawn shows red.
    Model& addPlainModel(int32_t geometry, std::vector<uint32_t> materials = {0}) {
        Model& model = addModel(geometry, std::move(materials));
        model.lighting = false;
        model.vertexColours = true;
        return model;
    }

    SceneGuard guard;
    HeadlessContext context{16, 16};
};

TEST_F(ModelDrawTest, DrawsEverySubMeshWithTheMaterialItsSlotPicks) {
    Geometry& geometry = addGeometry();
    auto mesh = square(-1, -1, 0, 1, 0, box(Vec3(-1), Vec3(1)), 5);
    // A second sub-mesh whose slot picks a material that does not exist.
    SubMesh& missing = mesh->subMeshes.emplace_back(mesh->subMeshes[0]);
    for (Vertex& v : missing.vertices) v.position.x += 1;
    missing.materialSlot = 0;
    geometry.meshFrames.push_back({0, 0, std::move(mesh)});
    // Slot 5 of a two-entry list is entry 1: material 0. Slot 0 is entry 0:
    // material 7, which the table does not hold.
    Model& model = addPlainModel(0, {7, 0});

    model.draw(0);
    EXPECT_EQ(context.pixel(3, 8), (Rgba{255, 0, 0, 255}));
    // A sub-mesh without a material is skipped, so the right half keeps the cleared colour while
    // the left one is still drawn.
    EXPECT_EQ(context.pixel(12, 8), (Rgba{0, 0, 0, 0}));
    // The model's bracket was closed: an unlit model ends with lighting back
    // on, the fixed default.
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Drawing must cope with index -1 by itself, since no isVisible call comes before it here.
TEST_F(ModelDrawTest, ModelWithoutGeometryDrawsNothing) {
    Model& model = addPlainModel(-1);
    model.draw(0);
    EXPECT_EQ(context.pixel(8, 8), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ModelDrawTest, DrawsTheMeshOfTheFrameUnderTheCallersMatrix) {
    Geometry& geometry = addGeometry();
    geometry.meshFrames.push_back({0, 9, square(-1, -1, 0, 1, 0, box(Vec3(-1), Vec3(1)))});
    geometry.meshFrames.push_back({10, 19, square(0, -1, 1, 1, 0, box(Vec3(-1), Vec3(1)))});
    Model& model = addPlainModel(0);
    // The model's own world matrix is not applied: this one would move the
    // square out of view.
    model.worldMatrix = glm::translate(Matrix(1.0f), Vec3(5, 0, 0));
    // Frame 12 falls in the range 10 to 19, whose square covers the right half, so column 3 stays
    // clear and column 12 is red.
    model.draw(12);
    EXPECT_EQ(context.pixel(3, 8), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(context.pixel(12, 8), (Rgba{255, 0, 0, 255}));
}

TEST_F(ModelDrawTest, SkinnedMeshIsSkinnedBeforeItIsDrawn) {
    OpenGL::enabled().ARB_vertex_buffer_object = true;
    Mesh& mesh = addSkinnedGeometry(square(-1, -1, 1, 1, 0, box(Vec3(-1), Vec3(1))));
    // No isVisible call comes first, so draw has to skin the mesh itself. The scene frame is 0, so
    // a mesh that was never skinned must not be taken for one skinned at frame 0.
    addPlainModel(0).draw(0);
    EXPECT_EQ(mesh.subMeshes[0].skinnedVertices.size(), 4u);
    EXPECT_EQ(mesh.lastSkinnedFrame, 0u);
    // Buffer objects are switched on above, yet a skinned mesh must not get any.
    EXPECT_FALSE(mesh.buffersUploaded);
    EXPECT_EQ(context.pixel(8, 8), (Rgba{255, 0, 0, 255}));
}

TEST_F(ModelDrawTest, CachingAGeometryUploadsAndReleasesEveryMeshFrame) {
    ASSERT_TRUE(OpenGL::supported().ARB_vertex_buffer_object);
    OpenGL::enabled().ARB_vertex_buffer_object = true;
    Geometry& geometry = addGeometry();
    geometry.meshFrames.push_back({0, 9, square(-1, -1, 0, 1, 0, box(Vec3(-1), Vec3(1)))});
    geometry.meshFrames.push_back({10, 19, square(0, -1, 1, 1, 0, box(Vec3(-1), Vec3(1)))});
    geometry.cache();
    // Keeps the names from before uncache, because release clears those in the sub-meshes.
    std::vector<uint32_t> names;
    for (const MeshFrame& frame : geometry.meshFrames) {
        // Both mesh frames are expected to have buffers, although nothing has been drawn and a
        // single frame would use just one of them.
        EXPECT_TRUE(frame.mesh->buffersUploaded);
        names.push_back(frame.mesh->subMeshes[0].vertexBuffer);
        EXPECT_TRUE(OpenGL::entryPoints().IsBufferARB(names.back()));
    }
    geometry.uncache();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_FALSE(geometry.meshFrames[i].mesh->buffersUploaded);
        EXPECT_FALSE(OpenGL::entryPoints().IsBufferARB(names[i]));
    }
}

} // namespace vantolux
