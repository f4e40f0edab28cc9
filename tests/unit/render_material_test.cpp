// The material passes and Light::apply on a live context: the state each
// leaves behind, the values they load, and what the passes draw.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

#include "render/MaterialPasses.h"
#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::RenderScene;
using test::Rgba;
using test::scaling;

// Side of the offscreen frame in pixels. drawCentre samples (16, 16), which the unit square covers
// under the front camera.
constexpr uint32_t kSize = 32;

// The OpenGL state a pass may touch and must give back.
struct PassState {
    // The slots follow the order of caps in read(), and the loop there runs to the size of this
    // array, so the array and the caps list must grow together. A longer array alone would read
    // past the end of caps.
    std::array<GLboolean, 10> enabled{};
    GLboolean depthMask = 0;
    GLint frontFace = 0, shadeModel = 0, matrixMode = 0, twoSided = 0;
    GLint polygonMode[2] = {};
    std::array<GLfloat, 16> textureMatrix{}, modelviewMatrix{};

    // Takes a snapshot through glGet calls alone, so reading changes nothing and two snapshots can
    // be taken on either side of a draw.
    static PassState read() {
        PassState s;
        const GLenum caps[] = {GL_BLEND,          GL_ALPHA_TEST,     GL_COLOR_MATERIAL, GL_TEXTURE_2D, GL_TEXTURE_GEN_S,
                               GL_TEXTURE_GEN_T,  GL_CULL_FACE,      GL_DEPTH_TEST,     GL_LIGHTING,   GL_NORMALIZE};
        for (size_t i = 0; i < s.enabled.size(); ++i) s.enabled[i] = glIsEnabled(caps[i]);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthMask);
        glGetIntegerv(GL_FRONT_FACE, &s.frontFace);
        glGetIntegerv(GL_SHADE_MODEL, &s.shadeModel);
        glGetIntegerv(GL_MATRIX_MODE, &s.matrixMode);
        glGetIntegerv(GL_LIGHT_MODEL_TWO_SIDE, &s.twoSided);
        // OpenGL answers this query with two values, the front mode and the back mode, so the
        // target must have room for both.
        glGetIntegerv(GL_POLYGON_MODE, s.polygonMode);
        glGetFloatv(GL_TEXTURE_MATRIX, s.textureMatrix.data());
        glGetFloatv(GL_MODELVIEW_MATRIX, s.modelviewMatrix.data());
        return s;
    }
    // Matrices are compared bit for bit. A pass that pops or reloads the old matrix passes this,
    // while one that undoes its change by multiplying with an inverse may fail from rounding.
    bool operator==(const PassState& o) const {
        return enabled == o.enabled && depthMask == o.depthMask && frontFace == o.frontFace &&
               shadeModel == o.shadeModel && matrixMode == o.matrixMode && twoSided == o.twoSided &&
               polygonMode[0] == o.polygonMode[0] && polygonMode[1] == o.polygonMode[1] &&
               textureMatrix == o.textureMatrix && modelviewMatrix == o.modelviewMatrix;
    }
};

class MaterialPassTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the guard must stay below the context: its
    // cleanup then runs while the context still exists.
    HeadlessContext context{kSize, kSize};
    test::SceneGuard guard;

    // The drawing state every pass assumes: the render-state defaults with
    // lighting on, nothing else switched on.
    static void setPassDefaults() {
        // Sets just these six states. Blending, texturing and the rest are not switched off here,
        // so they must still be at their initial values when a test calls this.
        glEnable(GL_LIGHTING);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glFrontFace(GL_CCW);
        glMatrixMode(GL_MODELVIEW);
    }

    // One model showing one square; the passes draw its only sub-mesh.
    struct Piece {
        // The pointers borrow from the scene and own nothing, so a Piece is usable only as long as
        // the objects that addPiece put there.
        Model* model;
        Material* material;
        Mesh* mesh;
        void draw(MaterialPass pass) const { pass(*model, *material, *mesh, mesh->subMeshes[0]); }
    };

    // Builds the square, its material and its model, then finishes the scene. A texture index must
    // refer to a texture added before, and -1 means none. Tests go on to change the returned
    // material, model and vertices, which works because the passes take those values when they
    // draw.
    static Piece addPiece(RenderScene& s, int32_t texture = -1) {
        const uint32_t geometry = s.addSquare(1);
        Model& model = s.addModel(int32_t(geometry), s.addMaterial(Colour(1, 1, 1, 1), Colour(0, 0, 0, 1), texture));
        s.finish();
        // The passes are called directly here, without renderScene, so the frame at which tracks
        // are evaluated has to be set by hand.
        setSceneFrame(0);
        return {&model, scene().materials[model.materials[0]].get(), scene().geometries[geometry]->meshAt(0)};
    }
};

struct VariantCase {
    const char* name;
    // Runs on the finished scene, before the first snapshot. It may change scene objects but
    // should make no OpenGL calls, as those would become part of the state to be restored.
    std::function<void(Model&, Material&)> change;
    int32_t texture;  // 0 opaque, 1 blended, -1 none
};

class MaterialPassRestores
    : public MaterialPassTest,
      public ::testing::WithParamInterface<std::tuple<VariantCase, MaterialPassIndex>> {};

TEST_P(MaterialPassRestores, PassLeavesOpenGLAsItFoundIt) {
    const auto& [variant, passIndex] = GetParam();
    RenderScene s;
    // The order of these two calls gives the indices that the variants use: the opaque RGB texture
    // becomes 0, the blended RGBA one 1. The sizes are 2 × 2 × 3 = 12 and 2 × 2 × 4 = 16 bytes.
    s.addTexture(2, 2, kRGB, std::vector<uint8_t>(12, 200), true);
    s.addTexture(2, 2, kRGBA, std::vector<uint8_t>(16, 100), false);
    const Piece piece = addPiece(s, variant.texture);
    variant.change(*piece.model, *piece.material);

    setPassDefaults();
    const PassState before = PassState::read();
    piece.draw(kMaterialPasses[passIndex]);
    EXPECT_TRUE(PassState::read() == before);
    // A pass could restore its state and still have made an invalid call. OpenGL keeps the error
    // flag until it is queried, so one check at the end covers the whole draw.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// After the plain case, the entries switch on one feature at a time, some with a texture so that
// texturing state is involved too. The last entry combines many changes, to catch a restore that
// works alone but fails next to another.
const VariantCase kVariants[] = {
    {"Plain", [](Model&, Material&) {}, -1},
    {"Textured", [](Model&, Material&) {}, 0},
    {"Blended", [](Model&, Material&) {}, 1},
    {"VertexColours", [](Model& m, Material&) { m.vertexColours = true; }, 1},
    {"TwoSidedMaterial", [](Model&, Material& m) { m.twoSided = true; }, -1},
    {"Wireframe", [](Model&, Material& m) { m.wireframe = true; }, -1},
    {"Flat", [](Model&, Material& m) { m.flat = true; }, 0},
    {"Reflection", [](Model&, Material& m) { m.textures[Material::kReflectionLayer] = 0; }, 1},
    {"TwoSidedModel", [](Model& m, Material&) { m.twoSided = true; }, -1},
    {"NoDepthWrites", [](Model& m, Material&) { m.depthWrite = false; }, -1},
    {"NoDepthTest", [](Model& m, Material&) { m.depthTest = false; }, -1},
    {"Unlit", [](Model& m, Material&) { m.lighting = false; }, -1},
    {"Mirrored", [](Model& m, Material&) { m.worldMatrix = scaling(1, -1, 1); }, -1},
    {"Everything",
     [](Model& model, Material& material) {
         // The scaling by -1 in x has determinant -1, so this model also counts as mirrored while
         // it is two-sided, unlit and without depth test or writes.
         model.vertexColours = model.twoSided = model.lighting = false;
         model.depthWrite = model.depthTest = false;
         model.worldMatrix = scaling(-1, 1, 1);
         material.twoSided = material.wireframe = material.flat = true;
         material.textures[Material::kReflectionLayer] = 1;
     },
     1},
};

// An index that is neither of the first two is called Complete. A further pass needs its own name
// here, because GoogleTest rejects duplicate test names within a suite.
std::string passName(MaterialPassIndex pass) {
    return pass == kAmbientPass ? "Ambient" : pass == kAdditiveLightPass ? "AdditiveLight" : "Complete";
}

// Combine pairs the 14 variants with the 3 passes, which makes 42 tests with names such as
// MirroredAdditiveLight.
INSTANTIATE_TEST_SUITE_P(Variants, MaterialPassRestores,
                         ::testing::Combine(::testing::ValuesIn(kVariants),
                                            ::testing::Values(kAmbientPass, kAdditiveLightPass, kCompletePass)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + passName(std::get<1>(info.param));
                         });

TEST_F(MaterialPassTest, ReflectionPassLeavesLightingOnWhateverItWasBefore) {
    RenderScene s;
    s.addTexture(2, 2, kRGB, std::vector<uint8_t>(12, 200), true);
    const Piece piece = addPiece(s);
    piece.material->textures[Material::kReflectionLayer] = 0;
    setPassDefaults();
    // Lighting is switched off first so that finding it on afterwards proves that the pass enables
    // it. Unlike the passes tested above, this one does not put lighting back, so a caller that
    // wants it off must switch it off again.
    glDisable(GL_LIGHTING);
    reflectionPass(*piece.material, *piece.mesh, piece.mesh->subMeshes[0]);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
}

// The authored value is a fraction of OpenGL's largest shininess, 128: 0.5 loads 64 and 0.25 loads
// 32. The ambient pass loads 0 whatever was authored.
struct ShininessCase {
    MaterialPassIndex pass;
    float authored;
    float loaded;
};

class MaterialShininess : public MaterialPassTest, public ::testing::WithParamInterface<ShininessCase> {};

TEST_P(MaterialShininess, AuthoredShininessIsScaledTo128ExceptInTheAmbientPass) {
    RenderScene s;
    const Piece piece = addPiece(s);
    piece.material->shininess.setKeys({{0, 0, GetParam().authored}});
    setPassDefaults();
    piece.draw(kMaterialPasses[GetParam().pass]);
    // Valid shininess runs from 0 to 128, so -1 shows up as a failure if a query writes nothing.
    // Both faces are read because OpenGL stores a separate value for each.
    GLfloat front = -1, back = -1;
    glGetMaterialfv(GL_FRONT, GL_SHININESS, &front);
    glGetMaterialfv(GL_BACK, GL_SHININESS, &back);
    EXPECT_FLOAT_EQ(front, GetParam().loaded);
    EXPECT_FLOAT_EQ(back, GetParam().loaded);
}

INSTANTIATE_TEST_SUITE_P(Values, MaterialShininess,
                         ::testing::Values(ShininessCase{kCompletePass, 0.5f, 64.0f},
                                           ShininessCase{kCompletePass, 1.0f, 128.0f},
                                           ShininessCase{kAdditiveLightPass, 0.25f, 32.0f},
                                           ShininessCase{kAmbientPass, 0.5f, 0.0f}));

// Only the sign of the 3 × 3 determinant counts. Two negative axes give (-1)(-1)(1) = 1, a
// rotation and no mirroring, while three give -1. A flattened model has determinant 0 and does not
// count as mirrored, and a translation lies outside the 3 × 3 part.
TEST(MaterialMirror, NegativeDeterminantOfTheUpperLeftPartMirrors) {
    const struct {
        Matrix matrix;
        bool mirrored;
    } cases[] = {
        {Matrix(1.0f), false},           {scaling(-1, 1, 1), true},       {scaling(1, 1, -2), true},
        {scaling(-1, -1, 1), false},     {scaling(-1, -1, -1), true},     {scaling(0, 1, 1), false},
        {test::translation(-5, -5, -5), false},
    };
    for (const auto& c : cases) {
        Model model;
        model.worldMatrix = c.matrix;
        EXPECT_EQ(model.isMirrored(), c.mirrored) << glm::determinant(Matrix(glm::mat3(c.matrix)));
    }
}

// Draws the piece with one pass under the scene's camera and one head-on
// white light, as the renderer would, and returns the centre pixel.
class MaterialPassPixels : public MaterialPassTest {
protected:
    // Uses camera 0 and light 0, so the test must have called addFrontView first. Both the draw
    // and the pixel read happen here, which lets a test compare one returned colour.
    Rgba drawCentre(const Piece& piece, MaterialPass pass, const Colour& background, const Colour& ambient) {
        glClearColor(background.r, background.g, background.b, background.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, &ambient[0]);
        // The camera must come before the light: OpenGL transforms a light's position by the
        // modelview matrix current at the time of the call, so applying the light first would
        // place it relative to a stale view.
        scene().cameras[0]->apply(0);
        setPassDefaults();
        glEnable(GL_LIGHT0);
        scene().lights[0]->apply(0, 0);
        drawItem({&piece.mesh->subMeshes[0], piece.mesh, piece.material, piece.model}, pass);
        glDisable(GL_LIGHT0);
        glDisable(GL_LIGHTING);
        return context.pixel(kSize / 2, kSize / 2);
    }

};

::testing::AssertionResult near(const Rgba& actual, int r, int g, int b) {
    // Half intensity is 127.5 of 255 and may land on either neighbour, so each channel may be off
    // by up to 3. The differences are taken in int and can therefore be negative before std::abs.
    if (std::abs(actual.r - r) <= 3 && std::abs(actual.g - g) <= 3 && std::abs(actual.b - b) <= 3)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got rgb(" << int(actual.r) << ", " << int(actual.g) << ", "
                                         << int(actual.b) << "), expected rgb(" << r << ", " << g << ", " << b << ")";
}

// Material ambient (1, 0.5, 0) times scene ambient 0.5 gives (0.5, 0.25, 0), or about 128, 64, 0.
// Light 0 is on and the diffuse colour is white, so any diffuse share would lift the blue channel
// above 0.
TEST_F(MaterialPassPixels, AmbientPassShowsOnlyTheAmbientTermUnderAnyLight) {
    RenderScene s;
    s.addFrontView();
    const Piece piece = addPiece(s);
    piece.material->ambient.setKeys({{0, 0, Colour(1, 0.5f, 0, 1)}});
    EXPECT_TRUE(near(drawCentre(piece, ambientPass, Colour(0, 0, 0, 1), Colour(0.5f, 0.5f, 0.5f, 1)), 128, 64, 0));
}

TEST_F(MaterialPassPixels, AmbientPassKeepsVertexColoursBright) {
    RenderScene s;
    s.addFrontView();
    const Piece piece = addPiece(s);
    // With red and blue cleared the vertices are pure green. The scene ambient is black in this
    // test, so the green on screen has to come from the vertex colours themselves.
    for (Vertex& v : piece.mesh->subMeshes[0].vertices) v.colour[0] = v.colour[2] = 0;
    piece.model->vertexColours = true;
    EXPECT_TRUE(near(drawCentre(piece, ambientPass, Colour(0, 0, 0, 1), Colour(0, 0, 0, 1)), 0, 255, 0));
}

// The grey background of 0.25 is 64 per channel, and the lit colour adds 128, 64 and 0. A pass
// that replaced the background would give 128, 64, 0 instead of 192, 128, 64.
TEST_F(MaterialPassPixels, AdditivePassAddsTheLitColourToWhatIsThere) {
    RenderScene s;
    s.addFrontView();
    const Piece piece = addPiece(s);
    piece.material->diffuse.setKeys({{0, 0, Colour(0.5f, 0.25f, 0, 1)}});
    EXPECT_TRUE(near(drawCentre(piece, additiveLightPass, Colour(0.25f, 0.25f, 0.25f, 1), Colour(0, 0, 0, 1)),
                     64 + 128, 64 + 64, 64));
}

struct AdditiveAlphaCase {
    // The red texel adds about 255 × alpha / 255 to the 64 already there: 128 gives 192, 0 leaves
    // 64, and 255 would give 319, which clamps to 255.
    uint8_t alpha;
    int expected;  // red channel over a 64 grey
};

class MaterialAdditiveAlpha : public MaterialPassPixels, public ::testing::WithParamInterface<AdditiveAlphaCase> {};

// Blended: the light is weighted by the texel's alpha; alpha 0 adds nothing.
TEST_P(MaterialAdditiveAlpha, BlendedMaterialAddsLightWeightedByAlpha) {
    // Compressed, a texture smaller than one 4 × 4 block does not always keep
    // its alpha exactly.
    OpenGL::enabled().ARB_texture_compression = false;
    RenderScene s;
    s.addFrontView();
    // The four texels are identical, so texture filtering cannot alter the colour or the alpha
    // that reaches the pixel. Green and blue are 0 and must leave the background's 64 alone.
    s.addTexture(2, 2, kRGBA, {255, 0, 0, GetParam().alpha, 255, 0, 0, GetParam().alpha, 255, 0, 0,
                               GetParam().alpha, 255, 0, 0, GetParam().alpha},
                 false);
    const Piece piece = addPiece(s, 0);
    const Rgba centre = drawCentre(piece, additiveLightPass, Colour(0.25f, 0.25f, 0.25f, 1), Colour(0, 0, 0, 1));
    EXPECT_TRUE(near(centre, GetParam().expected, 64, 64));
}

INSTANTIATE_TEST_SUITE_P(Alphas, MaterialAdditiveAlpha,
                         ::testing::Values(AdditiveAlphaCase{255, 255}, AdditiveAlphaCase{128, 64 + 128},
                                           AdditiveAlphaCase{0, 64}));

// Light::apply on its own: what goes into the slot.
class LightApplyTest : public MaterialPassTest {
protected:
    // The -1 filling marks what a query did not write. GL_SPOT_DIRECTION fills three elements, so
    // the fourth stays -1 and has to be left out of comparisons.
    static std::array<GLfloat, 4> lightVector(GLenum slot, GLenum name) {
        std::array<GLfloat, 4> v{-1, -1, -1, -1};
        glGetLightfv(slot, name, v.data());
        return v;
    }
    static GLfloat lightValue(GLenum slot, GLenum name) {
        GLfloat v = -1;
        glGetLightfv(slot, name, &v);
        return v;
    }
    // Gives the spot tracks and attenuations values that differ from OpenGL's defaults (exponent
    // 0, cutoff 180, attenuation 1, 0, 0), so a track that is not loaded shows. The ambient track
    // is left without keys on purpose for the spot light test.
    static Light& addSpotLikeLight(RenderScene& s, uint32_t type) {
        Light& light = *scene().lights[s.addLight(type, Vec4(1, 2, 3, 1), Colour(0.5f, 0.25f, 0.125f, 1))];
        light.specular.setKeys({{0, 0, Colour(0.1f, 0.2f, 0.3f, 1)}});
        light.spotDirection.setKeys({{0, 0, Vec3(0, -1, 0)}});
        light.spotExponent.setKeys({{0, 0, 5.0f}});
        light.spotCutoff.setKeys({{0, 0, 30.0f}});
        light.constantAttenuation.setKeys({{0, 0, 2.0f}});
        light.linearAttenuation.setKeys({{0, 0, 0.5f}});
        light.quadraticAttenuation.setKeys({{0, 0, 0.25f}});
        return light;
    }
};

TEST_F(LightApplyTest, SpotLightLoadsEveryTrackIntoItsSlot) {
    RenderScene s;
    Light& light = addSpotLikeLight(s, Light::kSpot);
    glMatrixMode(GL_MODELVIEW);
    // Positions and spot directions are stored in eye space. With an identity modelview they read
    // back exactly as authored.
    glLoadIdentity();
    light.apply(3, 0);
    const GLenum slot = GL_LIGHT3;
    EXPECT_EQ(lightVector(slot, GL_POSITION), (std::array<GLfloat, 4>{1, 2, 3, 1}));
    EXPECT_EQ(lightVector(slot, GL_DIFFUSE), (std::array<GLfloat, 4>{0.5f, 0.25f, 0.125f, 1}));
    EXPECT_EQ(lightVector(slot, GL_SPECULAR), (std::array<GLfloat, 4>{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(lightVector(slot, GL_AMBIENT), (std::array<GLfloat, 4>{0, 0, 0, 1}));  // never set
    const auto direction = lightVector(slot, GL_SPOT_DIRECTION);
    EXPECT_EQ((std::array<GLfloat, 3>{direction[0], direction[1], direction[2]}), (std::array<GLfloat, 3>{0, -1, 0}));
    EXPECT_EQ(lightValue(slot, GL_SPOT_EXPONENT), 5.0f);
    EXPECT_EQ(lightValue(slot, GL_SPOT_CUTOFF), 30.0f);
    EXPECT_EQ(lightValue(slot, GL_CONSTANT_ATTENUATION), 2.0f);
    EXPECT_EQ(lightValue(slot, GL_LINEAR_ATTENUATION), 0.5f);
    EXPECT_EQ(lightValue(slot, GL_QUADRATIC_ATTENUATION), 0.25f);
    EXPECT_FALSE(glIsEnabled(slot));  // enabling is the caller's business
}

// A cutoff of 180 switches the cone off and an exponent of 0 makes the light even in all
// directions. The authored 30 and 5 must not reach the slot.
TEST_F(LightApplyTest, PointAndDirectionalLightsShineEveryWayWhateverTheirSpotTracks) {
    for (uint32_t type : {uint32_t(Light::kPoint), uint32_t(Light::kDirectional)}) {
        RenderScene s;
        Light& light = addSpotLikeLight(s, type);
        light.apply(0, 0);
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_EXPONENT), 0.0f) << "type " << type;
        EXPECT_EQ(lightValue(GL_LIGHT0, GL_SPOT_CUTOFF), 180.0f) << "type " << type;
    }
}

TEST_F(LightApplyTest, PositionGoesThroughTheCurrentViewAndTheViewStays) {
    RenderScene s;
    Light& light = addSpotLikeLight(s, Light::kPoint);
    glMatrixMode(GL_PROJECTION);  // apply works on the modelview whatever is current
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The authored position (1, 2, 3) moved by (10, 20, 30) gives the expected (11, 22, 33). An
    // apply that ignored the view would load (1, 2, 3).
    glTranslatef(10, 20, 30);
    std::array<GLfloat, 16> view{};
    glGetFloatv(GL_MODELVIEW_MATRIX, view.data());
    light.apply(1, 0);
    EXPECT_EQ(lightVector(GL_LIGHT1, GL_POSITION), (std::array<GLfloat, 4>{11, 22, 33, 1}));
    std::array<GLfloat, 16> after{};
    glGetFloatv(GL_MODELVIEW_MATRIX, after.data());
    EXPECT_EQ(after, view);
}

TEST_F(LightApplyTest, LightOfTypeNoneLeavesTheSlotAsItWas) {
    RenderScene s;
    Light& light = addSpotLikeLight(s, Light::kIgnored);
    // Values unlike both the OpenGL defaults and those of the light, so that a reset of the slot
    // is noticed as well as a load.
    const GLfloat position[4] = {7, 8, 9, 1};
    glLightfv(GL_LIGHT2, GL_POSITION, position);
    glLightf(GL_LIGHT2, GL_SPOT_CUTOFF, 45.0f);
    // Read back instead of compared with the array above, because glLightfv stores the position
    // after transforming it by the current modelview.
    const auto before = lightVector(GL_LIGHT2, GL_POSITION);
    const auto diffuseBefore = lightVector(GL_LIGHT2, GL_DIFFUSE);
    light.apply(2, 0);
    EXPECT_EQ(lightVector(GL_LIGHT2, GL_POSITION), before);
    EXPECT_EQ(lightVector(GL_LIGHT2, GL_DIFFUSE), diffuseBefore);
    EXPECT_EQ(lightValue(GL_LIGHT2, GL_SPOT_CUTOFF), 45.0f);
}

} // namespace
} // namespace vantolux
