/*
 * Looks up OpenGL extensions and entry points through OSMesa; the extension string needs a current
 * context, and is null without one.
 */
#include "platforms/headless/OSMesaGLLoader.h"

#include <GL/osmesa.h>

namespace vantolux {

const char* OSMesaGLLoader::extensionString() {
    if (!OSMesaGetCurrentContext()) return nullptr;
    return reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
}

GLProc OSMesaGLLoader::getProcAddress(const char* name) {
    return reinterpret_cast<GLProc>(OSMesaGetProcAddress(name));
}

} // namespace vantolux
