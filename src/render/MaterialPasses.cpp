/*
 * Draws a sub-mesh with its material through fixed-function OpenGL, either fully lit at once or as
 * an ambient pass with light added over it. Each lit pass opens the render modes, sets blending,
 * texture and colours, draws, and then switches off what it enabled. Material colours are not
 * restored, so each lit pass sets shininess and all four colours itself. Animated values are
 * looked up at the scene frame, and the reflection goes on last, inside the same render modes.
 */
#include "render/MaterialPasses.h"

#include <glm/gtc/type_ptr.hpp>

#include "render/GLHeaders.h"
#include "render/Material.h"
#include "render/Mesh.h"
#include "render/Model.h"
#include "render/Texture.h"
#include "scene/SceneTables.h"

namespace vantolux {

namespace {

// The alphas matter: OpenGL lighting takes a vertex's alpha from the diffuse colour alone. Black
// with alpha 1 removes diffuse light but keeps the surface visible, where kZero as diffuse would
// fail the alpha test and blend to nothing.
constexpr Colour kZero(0.0f, 0.0f, 0.0f, 0.0f);
constexpr Colour kBlack(0.0f, 0.0f, 0.0f, 1.0f);
constexpr Colour kWhite(1.0f, 1.0f, 1.0f, 1.0f);

Texture* textureAt(int32_t index) {
    auto& textures = scene().textures;
    // The sign is tested before the cast, which would turn -1 into a huge index. Null therefore
    // means either no texture or an index past the table.
    if (index < 0 || static_cast<size_t>(index) >= textures.size()) return nullptr;
    return textures[index].get();
}

void setColour(GLenum which, const Colour& colour) { glMaterialfv(GL_FRONT_AND_BACK, which, glm::value_ptr(colour)); }

// Shininess is authored from 0 to 1; OpenGL takes 0 to 128.
void setShininess(float authored) { glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, authored * 128.0f); }

bool hasDiffuseTexture(const Material& material) { return material.textures[Material::kDiffuseLayer] != -1; }

// Binds the diffuse texture with its authored texture matrix. The matrix is
// authored with t growing downwards; the two scalings flip it for OpenGL.
void beginDiffuseTexture(Material& material) {
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (Texture* texture = textureAt(material.textures[Material::kDiffuseLayer])) texture->bind();
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    glScalef(1.0f, -1.0f, 1.0f);
    // OpenGL applies the last matrix first, so t is negated, transformed and negated back. With an
    // authored shift of +0.25, t = 0.5 becomes -0.5, then -0.25, then 0.25: the shift runs the
    // other way.
    glMultMatrixf(glm::value_ptr(material.textureMatrices[Material::kDiffuseLayer].lookup(scene().sceneFrame)));
    glScalef(1.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
}

void endDiffuseTexture() {
    glMatrixMode(GL_TEXTURE);
    // Generated coordinates pass through the texture matrix too, so a matrix left here would
    // distort the reflection drawn next.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
}

// Texels with alpha 0 are discarded so they leave no depth behind.
void beginAlphaTest() {
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.0f);
}

void beginAlphaBlend() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    beginAlphaTest();
}

// The additive pass blends even for opaque materials, which never switched the alpha test on; the
// flag tells the two cases apart.
void endBlend(bool blended) {
    if (blended) glDisable(GL_ALPHA_TEST);
    glDisable(GL_BLEND);
}

// Vertex colours stand in for the emission, so they show even unlit.
void beginVertexColours() {
    // The target is chosen before tracking is enabled; otherwise the current colour would at once
    // overwrite whichever property was tracked before.
    glColorMaterial(GL_FRONT_AND_BACK, GL_EMISSION);
    glEnable(GL_COLOR_MATERIAL);
}

// Draws with or without the diffuse texture around the draw.
void drawTextured(Material& material, Mesh& mesh, const SubMesh& subMesh, bool vertexColours) {
    const bool textured = hasDiffuseTexture(material);
    if (textured) beginDiffuseTexture(material);
    mesh.draw(subMesh, vertexColours);
    if (textured) endDiffuseTexture();
}

void reflectIfAny(Material& material, Mesh& mesh, const SubMesh& subMesh) {
    if (material.textures[Material::kReflectionLayer] != -1) reflectionPass(material, mesh, subMesh);
}

} // namespace

bool Material::isBlended() const {
    // Only the texture decides: a material without one counts as unblended even if its diffuse
    // colour has an alpha below 1.
    const Texture* texture = textureAt(textures[kDiffuseLayer]);
    return texture && !texture->opaque;
}

void ambientPass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh) {
    const uint32_t frame = scene().sceneFrame;
    const bool blended = material.isBlended();
    Material::beginRenderModes(model, material);
    if (blended) beginAlphaBlend();
    if (model.vertexColours) beginVertexColours();
    const bool textured = hasDiffuseTexture(material);
    if (textured) beginDiffuseTexture(material);
    setShininess(0.0f);
    setColour(GL_SPECULAR, kZero);
    // Has no effect while vertex colours are tracked into the emission; without them it clears
    // what an earlier draw left there.
    setColour(GL_EMISSION, kZero);
    setColour(GL_DIFFUSE, kBlack);
    setColour(GL_AMBIENT, material.ambient.lookup(frame));
    mesh.draw(subMesh, model.vertexColours);
    if (textured) endDiffuseTexture();
    if (model.vertexColours) glDisable(GL_COLOR_MATERIAL);
    if (blended) endBlend(true);
    // Comes after the alpha test and blending are off, since the reflection sets its own blending.
    // The additive pass has no such call, so the reflection is not added again with each light.
    reflectIfAny(material, mesh, subMesh);
    Material::endRenderModes(model, material);
}

void additiveLightPass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh) {
    const uint32_t frame = scene().sceneFrame;
    const bool blended = material.isBlended();
    Material::beginRenderModes(model, material);
    glEnable(GL_BLEND);
    // Source plus destination: 0.5 of light over 0.25 already drawn gives 0.75, and sums above 1
    // are clamped in a fixed-point framebuffer.
    glBlendFunc(GL_ONE, GL_ONE);
    if (blended) {
        // Light adds in proportion to the texel's coverage.
        beginAlphaTest();
        // A blended material always has a texture, so its diffuse is white with alpha 1 and the
        // source alpha is the texel's. At alpha 0.5, light of 0.8 adds 0.4.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    }
    glDepthMask(GL_FALSE);
    setShininess(material.shininess.lookup(frame));
    setColour(GL_SPECULAR, material.specular.lookup(frame));
    // Emission and ambient belong to the ambient pass; left on, they would be added once more for
    // each light. Vertex colours are off in the draw for the same reason.
    setColour(GL_EMISSION, kZero);
    setColour(GL_AMBIENT, kZero);
    setColour(GL_DIFFUSE, hasDiffuseTexture(material) ? kWhite : material.diffuse.lookup(frame));
    drawTextured(material, mesh, subMesh, false);
    glDepthMask(GL_TRUE);
    endBlend(blended);
    Material::endRenderModes(model, material);
}

void completePass(Model& model, Material& material, Mesh& mesh, const SubMesh& subMesh) {
    const uint32_t frame = scene().sceneFrame;
    const bool blended = material.isBlended();
    Material::beginRenderModes(model, material);
    if (blended) beginAlphaBlend();
    setShininess(material.shininess.lookup(frame));
    setColour(GL_SPECULAR, material.specular.lookup(frame));
    setColour(GL_EMISSION, kZero);
    setColour(GL_DIFFUSE, material.diffuse.lookup(frame));
    setColour(GL_AMBIENT, material.ambient.lookup(frame));
    if (model.vertexColours) beginVertexColours();
    // A textured surface takes its colour from the texture, lit white.
    if (hasDiffuseTexture(material)) setColour(GL_DIFFUSE, kWhite);
    drawTextured(material, mesh, subMesh, model.vertexColours);
    if (model.vertexColours) glDisable(GL_COLOR_MATERIAL);
    if (blended) endBlend(true);
    reflectIfAny(material, mesh, subMesh);
    Material::endRenderModes(model, material);
}

void reflectionPass(Material& material, Mesh& mesh, const SubMesh& subMesh) {
    glDisable(GL_LIGHTING);
    // With lighting off the current colour modulates the texture, so white leaves the texels
    // unchanged.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
    if (Texture* texture = textureAt(material.textures[Material::kReflectionLayer])) texture->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_SPHERE_MAP);
    glEnable(GL_TEXTURE_GEN_S);
    glEnable(GL_TEXTURE_GEN_T);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    mesh.draw(subMesh, false);
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
}

// The order must match MaterialPassIndex, whose values index this array.
const std::array<MaterialPass, 3> kMaterialPasses = {ambientPass, additiveLightPass, completePass};

} // namespace vantolux
