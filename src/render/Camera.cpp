/*
 * Reads and writes a camera as its key track followed by its name.
 */
#include "render/Camera.h"

namespace vantolux {

void Camera::load(InputStream& stream) {
    keys.read(stream);
    name = readString(stream);
}

void Camera::write(OutputStream& stream) const {
    keys.write(stream);
    writeString(stream, name);
}

} // namespace vantolux
