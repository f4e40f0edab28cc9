// Drawing sub-meshes on the headless context through buffer objects, locked
// client arrays and plain client arrays, and the buffer objects' life.
#include <gtest/gtest.h>

#include "render/Mesh.h"
#include "render/OpenGL.h"
#include "support/HeadlessContext.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::Rgba;

constexpr uint8_t kRed[4] = {255, 0, 0, 255};
constexpr uint8_t kGreen[4] = {0, 255, 0, 255};

// The value-initialised vertex leaves the fields not set here at zero.
Vertex vertex(float x, float y, const uint8_t colour[4]) {
    Vertex v{};
    v.position = Vec3(x, y, 0);
    v.normal = Vec3(0, 0, 1);
    std::copy_n(colour, 4, v.colour);
    return v;
}

// With identity matrices: a full-height band of the view from `left` to
// `right` in clip coordinates, wound counter-clockwise.
std::vector<Vertex> band(float left, float right, const uint8_t colour[4]) {
    // The corners run lower left, lower right, upper right, upper left; the index list in addBand
    // relies on this order.
    return {vertex(left, -1, colour), vertex(right, -1, colour), vertex(right, 1, colour), vertex(left, 1, colour)};
}

SubMesh& addBand(Mesh& mesh, float left, float right, const uint8_t colour[4]) {
    SubMesh& subMesh = mesh.subMeshes.emplace_back();
    subMesh.vertices = band(left, right, colour);
    // Two triangles share the diagonal from corner 0 to corner 2, both counter-clockwise.
    subMesh.indices = {0, 1, 2, 0, 2, 3};
    return subMesh;
}

// One way of submitting vertices, chosen by two extension switches. With both off, the plain
// client arrays remain.
struct DrawPath {
    const char* name;
    bool bufferObjects;
    bool compiledArrays;
};
constexpr DrawPath kPaths[] = {
    {"buffer objects", true, false},
    {"locked client arrays", false, true},
    {"plain client arrays", false, false},
};

// Starts at -1 so that a query that fails and writes nothing cannot pass for the binding 0 that
// the tests expect.
GLint integer(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// Gives each test its own 16 by 16 context, cleared before the test body runs. Tests pick a draw
// path through use(), which changes the enabled extensions and leaves the supported ones alone.
class MeshDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(context.initialised());
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // False, failing the test, when the context lacks what the path needs.
    bool use(const DrawPath& path) {
        if ((path.bufferObjects && !OpenGL::supported().ARB_vertex_buffer_object) ||
            (path.compiledArrays && !OpenGL::supported().EXT_compiled_vertex_array)) {
            // A non-fatal failure lets the function return false, so a looping test skips this
            // path and still tries the others.
            ADD_FAILURE() << "the headless context offers no " << path.name;
            return false;
        }
        OpenGL::enabled().ARB_vertex_buffer_object = path.bufferObjects;
        OpenGL::enabled().EXT_compiled_vertex_array = path.compiledArrays;
        return true;
    }

    void useBufferObjects() { use(kPaths[0]); }

    HeadlessContext context{16, 16};
};

} // namespace

TEST_F(MeshDrawTest, EveryPathDrawsTheSamePixels) {
    // Holds the picture of the first path that ran, the reference for the later ones.
    std::vector<uint8_t> first;
    for (const DrawPath& path : kPaths) {
        if (!use(path)) continue;
        Mesh mesh;
        addBand(mesh, -1, 0, kRed);
        addBand(mesh, 0, 1, kGreen);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (const SubMesh& subMesh : mesh.subMeshes) mesh.draw(subMesh, true);
        // Clip x from -1 to 0 covers columns 0 to 7 and 0 to 1 covers 8 to 15, so columns 3 and 12
        // lie well inside the red and green bands.
        EXPECT_EQ(context.pixel(3, 8), (Rgba{255, 0, 0, 255})) << path.name;
        EXPECT_EQ(context.pixel(12, 8), (Rgba{0, 255, 0, 255})) << path.name;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << path.name;
        const std::vector<uint8_t> pixels = context.pixels();
        if (first.empty())
            first = pixels;
        else
            EXPECT_EQ(pixels, first) << path.name;
        mesh.releaseBuffers();
    }
}

TEST_F(MeshDrawTest, ColourFlagDecidesTheColourAndNothingStaysEnabledOrBound) {
    for (const DrawPath& path : kPaths) {
        if (!use(path)) continue;
        // The current colour is set again on each pass because OpenGL leaves it undefined after
        // drawing from an enabled colour array.
        for (bool vertexColours : {true, false}) {
            Mesh mesh;
            addBand(mesh, -1, 1, kRed);
            // Without vertex colours the colour array stays off and the
            // current colour applies.
            glColor4f(0, 0, 1, 1);
            mesh.draw(mesh.subMeshes[0], vertexColours);
            const Rgba expected = vertexColours ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255};
            EXPECT_EQ(context.pixel(8, 8), expected) << path.name << ", vertex colours " << vertexColours;
            for (GLenum array : {GL_VERTEX_ARRAY, GL_NORMAL_ARRAY, GL_COLOR_ARRAY, GL_TEXTURE_COORD_ARRAY})
                EXPECT_FALSE(glIsEnabled(array)) << path.name << " array " << array;
            // A buffer left bound would make later client array pointers be read as offsets into
            // it.
            EXPECT_EQ(integer(GL_ARRAY_BUFFER_BINDING_ARB), 0) << path.name;
            EXPECT_EQ(integer(GL_ELEMENT_ARRAY_BUFFER_BINDING_ARB), 0) << path.name;
            mesh.releaseBuffers();
        }
    }
    glColor4f(1, 1, 1, 1);
}

TEST_F(MeshDrawTest, FirstDrawUploadsEverySubMeshOnce) {
    useBufferObjects();
    Mesh mesh;
    addBand(mesh, -1, 0, kRed);
    addBand(mesh, 0, 1, kGreen);
    EXPECT_FALSE(mesh.buffersUploaded);

    // Only the first sub-mesh is drawn, yet the loop below expects buffers for both.
    mesh.draw(mesh.subMeshes[0], true);
    ASSERT_TRUE(mesh.buffersUploaded);
    std::vector<uint32_t> names;
    const GLEntryPoints& gl = OpenGL::entryPoints();
    for (const SubMesh& subMesh : mesh.subMeshes) {
        // A generated name counts as a buffer object only once it has been bound, so this proves
        // more than a non-zero name would.
        EXPECT_TRUE(gl.IsBufferARB(subMesh.vertexBuffer));
        EXPECT_TRUE(gl.IsBufferARB(subMesh.indexBuffer));
        names.insert(names.end(), {subMesh.vertexBuffer, subMesh.indexBuffer});
    }
    // The buffers hold the vertices and indices as the sub-mesh has them.
    GLint size = 0;
    // Looks at the second sub-mesh, the one not drawn yet: four corners of sizeof(Vertex) bytes,
    // and six 16-bit indices, which make 12 bytes.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, mesh.subMeshes[1].vertexBuffer);
    gl.GetBufferParameterivARB(GL_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, GLint(4 * sizeof(Vertex)));
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, mesh.subMeshes[1].indexBuffer);
    gl.GetBufferParameterivARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GL_BUFFER_SIZE_ARB, &size);
    EXPECT_EQ(size, GLint(6 * sizeof(uint16_t)));
    // Undoes the test's own bindings before it draws again.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);

    mesh.draw(mesh.subMeshes[1], true);
    mesh.draw(mesh.subMeshes[0], true);
    mesh.uploadBuffers();  // caching after a draw keeps what is there
    std::vector<uint32_t> after;
    for (const SubMesh& subMesh : mesh.subMeshes) after.insert(after.end(), {subMesh.vertexBuffer, subMesh.indexBuffer});
    // Equal names mean that neither the further draws nor the explicit upload made new buffers.
    EXPECT_EQ(after, names);
    mesh.releaseBuffers();
}

TEST_F(MeshDrawTest, ReleaseDeletesEveryBufferAndTheNextDrawUploadsAgain) {
    useBufferObjects();
    Mesh mesh;
    addBand(mesh, -1, 1, kGreen);
    mesh.uploadBuffers();
    // The names are copied first because release sets the sub-mesh's own to 0, and 0 is never a
    // buffer object, so asking about it afterwards would prove nothing.
    const uint32_t vertexBuffer = mesh.subMeshes[0].vertexBuffer, indexBuffer = mesh.subMeshes[0].indexBuffer;
    mesh.releaseBuffers();
    EXPECT_FALSE(mesh.buffersUploaded);
    const GLEntryPoints& gl = OpenGL::entryPoints();
    EXPECT_FALSE(gl.IsBufferARB(vertexBuffer));
    EXPECT_FALSE(gl.IsBufferARB(indexBuffer));

    // No explicit upload here: the draw itself sees that the buffers are gone and makes them
    // again.
    mesh.draw(mesh.subMeshes[0], true);
    EXPECT_TRUE(mesh.buffersUploaded);
    EXPECT_TRUE(gl.IsBufferARB(mesh.subMeshes[0].vertexBuffer));
    EXPECT_EQ(context.pixel(8, 8), (Rgba{0, 255, 0, 255}));
    mesh.releaseBuffers();
}

TEST_F(MeshDrawTest, ReleaseDeletesUploadedBuffersEvenWithBufferObjectsSwitchedOffSince) {
    useBufferObjects();
    Mesh mesh;
    addBand(mesh, -1, 1, kGreen);
    mesh.uploadBuffers();
    const uint32_t vertexBuffer = mesh.subMeshes[0].vertexBuffer, indexBuffer = mesh.subMeshes[0].indexBuffer;
    // Without this check the test could pass with nothing uploaded, since name 0 also fails
    // IsBufferARB.
    ASSERT_NE(vertexBuffer, 0u);

    // Release therefore has to go by what the mesh uploaded and not by this switch. The entry
    // points are still used below while it is off.
    OpenGL::enabled().ARB_vertex_buffer_object = false;  // the driver dialog
    mesh.releaseBuffers();
    EXPECT_FALSE(mesh.buffersUploaded) << "a later context would bind names it never made";
    EXPECT_EQ(mesh.subMeshes[0].vertexBuffer, 0u);
    EXPECT_EQ(mesh.subMeshes[0].indexBuffer, 0u);
    const GLEntryPoints& gl = OpenGL::entryPoints();
    EXPECT_FALSE(gl.IsBufferARB(vertexBuffer));
    EXPECT_FALSE(gl.IsBufferARB(indexBuffer));

    // Switched on again, the next draw uploads afresh.
    OpenGL::enabled().ARB_vertex_buffer_object = true;
    mesh.draw(mesh.subMeshes[0], true);
    EXPECT_TRUE(mesh.buffersUploaded);
    EXPECT_TRUE(gl.IsBufferARB(mesh.subMeshes[0].vertexBuffer));
    EXPECT_EQ(context.pixel(8, 8), (Rgba{0, 255, 0, 255}));
    mesh.releaseBuffers();
}

// The names are still 0 here, and release must leave them so without raising an OpenGL error.
TEST_F(MeshDrawTest, ReleasingANeverUploadedMeshIsHarmless) {
    useBufferObjects();
    Mesh mesh;
    addBand(mesh, -1, 1, kRed);
    mesh.releaseBuffers();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(mesh.buffersUploaded);
    EXPECT_EQ(mesh.subMeshes[0].vertexBuffer, 0u);
}

TEST_F(MeshDrawTest, SkinnedMeshIsDrawnFromItsSkinnedVerticesAndNeverGetsBuffers) {
    useBufferObjects();
    Mesh mesh;
    mesh.skinned = true;
    SubMesh& subMesh = addBand(mesh, -1, 0, kRed);
    // The static band fills the left half and the skinned one the right half, so the pixels tell
    // which list was drawn.
    subMesh.skinnedVertices = band(0, 1, kGreen);  // where its bones moved it

    // Tries both ways to get buffers, the explicit upload and the draw. Skinned vertices change
    // with the animation, so both must leave the names at 0.
    mesh.uploadBuffers();
    EXPECT_FALSE(mesh.buffersUploaded);
    EXPECT_EQ(subMesh.vertexBuffer, 0u);
    mesh.draw(subMesh, true);
    EXPECT_FALSE(mesh.buffersUploaded);
    EXPECT_EQ(subMesh.vertexBuffer, 0u);
    // The left half still has the cleared colour, so the static vertices were not drawn as well.
    EXPECT_EQ(context.pixel(3, 8), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(context.pixel(12, 8), (Rgba{0, 255, 0, 255}));
    mesh.releaseBuffers();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(MeshDrawTest, SkinnedMeshNotSkinnedYetShowsItsStaticVertices) {
    use(kPaths[1]);
    Mesh mesh;
    mesh.skinned = true;
    // `skinnedVertices` is still empty, so the draw falls back to `vertices`.
    mesh.draw(addBand(mesh, -1, 0, kRed), true);
    EXPECT_EQ(context.pixel(3, 8), (Rgba{255, 0, 0, 255}));
}

TEST_F(MeshDrawTest, EmptySubMeshAndEmptyMeshDrawNothing) {
    for (const DrawPath& path : kPaths) {
        if (!use(path)) continue;
        Mesh mesh;
        mesh.uploadBuffers();  // no sub-meshes: nothing to make
        // The sub-mesh is added after the upload and has neither vertices nor indices. The release
        // in between puts the mesh back to not uploaded, so on the buffer path the draw meets an
        // empty sub-mesh without buffers.
        mesh.subMeshes.emplace_back();
        mesh.releaseBuffers();
        mesh.draw(mesh.subMeshes[0], true);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << path.name;
        EXPECT_EQ(context.pixel(8, 8), (Rgba{0, 0, 0, 0})) << path.name;
        mesh.releaseBuffers();
    }
}

} // namespace vantolux
