/*
 * Reads and writes a light as a flat record whose field order is the format, so both methods must
 * list the same fields in the same order.
 */
#include "render/Light.h"

namespace vantolux {

void Light::load(InputStream& stream) {
    castsShadows = readFlag(stream);
    // The type does not shorten the record: even a directional or ignored light carries every
    // track below.
    type = readU32(stream);
    quadraticAttenuation.read(stream);
    constantAttenuation.read(stream);
    linearAttenuation.read(stream);
    spotDirection.read(stream);
    spotExponent.read(stream);
    spotCutoff.read(stream);
    position.read(stream);
    specular.read(stream);
    diffuse.read(stream);
}

void Light::write(OutputStream& stream) const {
    writeFlag(stream, castsShadows);
    writeU32(stream, type);
    quadraticAttenuation.write(stream);
    constantAttenuation.write(stream);
    linearAttenuation.write(stream);
    spotDirection.write(stream);
    spotExponent.write(stream);
    spotCutoff.write(stream);
    position.write(stream);
    specular.write(stream);
    diffuse.write(stream);
}

} // namespace vantolux
