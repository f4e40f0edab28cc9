#include <glm/gtc/type_ptr.hpp>

#include "render/GLHeaders.h"
#include "render/Light.h"

namespace vantolux {

void Light::apply(uint32_t index, uint32_t frame) {
    if (type == kIgnored) return;
    // The current modelview (normally the camera's view) carries the
    // world-space position and spot direction into eye space.
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const GLenum slot = GL_LIGHT0 + index;
    glLightfv(slot, GL_POSITION, glm::value_ptr(position.lookup(frame)));
    glLightfv(slot, GL_DIFFUSE, glm::value_ptr(diffuse.lookup(frame)));
    glLightfv(slot, GL_SPECULAR, glm::value_ptr(specular.lookup(frame)));
    float cutoff = 180.0f;  // 180 makes the light shine every way
    if (type == kSpot) {
        glLightfv(slot, GL_SPOT_DIRECTION, glm::value_ptr(spotDirection.lookup(frame)));
        glLightf(slot, GL_SPOT_EXPONENT, spotExponent.lookup(frame));
        cutoff = spotCutoff.lookup(frame);
    } else {
        glLightf(slot, GL_SPOT_EXPONENT, 0.0f);
    }
    glLightf(slot, GL_SPOT_CUTOFF, cutoff);
    glLightf(slot, GL_CONSTANT_ATTENUATION, constantAttenuation.lookup(frame));
    glLightf(slot, GL_LINEAR_ATTENUATION, linearAttenuation.lookup(frame));
    glLightf(slot, GL_QUADRATIC_ATTENUATION, quadraticAttenuation.lookup(frame));
    glPopMatrix();
}

} // namespace vantolux
