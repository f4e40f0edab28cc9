/*
 * Paints what lies behind a scene frame: either texture 0 as a full-view quad, or a clear to the
 * keyed colour of that frame. Both ways leave depth and stencil cleared for what is drawn next.
 */
#include "render/GLHeaders.h"
#include "render/Texture.h"
#include "scene/SceneTables.h"

namespace vantolux {

namespace {

// Texture 0 stretched over the whole view, t = 0 along the top edge.
void drawImage() {
    // Must come before glDepthMask(GL_FALSE), since a depth clear obeys the mask. Colour is not
    // cleared because the quad covers the view.
    glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);  // y grows downwards

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    glEnable(GL_TEXTURE_2D);
    auto& textures = scene().textures;
    if (!textures.empty()) textures[0]->bind();
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);

    glBegin(GL_QUADS);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& c : corners) {
        glTexCoord2f(c[0], c[1]);
        glVertex2f(c[0], c[1]);
    }
    glEnd();

    glDisable(GL_TEXTURE_2D);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The projection stack is still current here, so it is popped before switching back to the
    // modelview.
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

} // namespace

void Background::draw(uint32_t frame) {
    if (image) {
        drawImage();
        return;
    }
    const Colour& clear = colour.lookup(frame);
    glClearColor(clear.r, clear.g, clear.b, clear.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

} // namespace vantolux
