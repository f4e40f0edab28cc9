/*
 * Reads and writes a material as an unlabelled sequence of fields, so load and write must stay in
 * step field by field.
 */
#include "render/Material.h"

namespace vantolux {

void Material::load(InputStream& stream) {
    for (auto& track : textureMatrices) track.read(stream);
    // Signed, because -1 marks a layer without a texture; the indices are stored as read and
    // checked against the texture table only when looked up for drawing.
    for (auto& texture : textures) texture = readI32(stream);
    shininess.read(stream);
    reservedColour.read(stream);
    specular.read(stream);
    diffuse.read(stream);
    ambient.read(stream);
    reservedScalar.read(stream);
    wireframe = readFlag(stream);
    twoSided = readFlag(stream);
    flat = readFlag(stream);
}

void Material::write(OutputStream& stream) const {
    for (const auto& track : textureMatrices) track.write(stream);
    for (int32_t texture : textures) writeI32(stream, texture);
    shininess.write(stream);
    reservedColour.write(stream);
    specular.write(stream);
    diffuse.write(stream);
    ambient.write(stream);
    reservedScalar.write(stream);
    writeFlag(stream, wireframe);
    writeFlag(stream, twoSided);
    writeFlag(stream, flat);
}

} // namespace vantolux
