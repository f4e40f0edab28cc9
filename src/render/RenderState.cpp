// The render-state brackets around drawing a model and one of its sub-meshes.
// They restore fixed defaults rather than saved states: every caller draws
// from those defaults, and reading state back from OpenGL would stall.
#include "render/GLHeaders.h"
#include "render/Material.h"
#include "render/Model.h"

namespace vantolux {

bool Model::isMirrored() const {
    const float* m = &worldMatrix[0][0];
    const float det = (m[0] * m[5] - m[4] * m[1]) * m[10] + (m[4] * m[2] - m[0] * m[6]) * m[9] +
                      (m[1] * m[6] - m[5] * m[2]) * m[8];
    return !(det >= 0.0f);
}

void Model::beginRenderState() const {
    if (!depthWrite) glDepthMask(GL_FALSE);
    if (!depthTest) glDisable(GL_DEPTH_TEST);
    if (twoSided) {
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    }
    if (!lighting) glDisable(GL_LIGHTING);
    // A mirroring transform reverses the winding of every triangle.
    if (isMirrored()) glFrontFace(GL_CW);
}

void Model::endRenderState() const {
    if (isMirrored()) glFrontFace(GL_CCW);
    if (!depthWrite) glDepthMask(GL_TRUE);
    if (!depthTest) glEnable(GL_DEPTH_TEST);
    if (twoSided) {
        glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    }
    if (!lighting) glEnable(GL_LIGHTING);
}

void Material::beginRenderModes(const Model& model, const Material& material) {
    model.beginRenderState();
    if (material.twoSided) {
        glDisable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    }
    if (material.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    if (material.flat) glShadeModel(GL_FLAT);
}

void Material::endRenderModes(const Model& model, const Material& material) {
    if (material.flat) glShadeModel(GL_SMOOTH);
    if (material.wireframe) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (material.twoSided) {
        glEnable(GL_CULL_FACE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 0);
    }
    model.endRenderState();
}

} // namespace vantolux
