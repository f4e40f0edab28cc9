/*
 * Loads, saves and looks up the meshes of a geometry by frame range. load and write must keep the
 * same field order, as the stream holds only a count before the mesh frames.
 */
#include "render/Geometry.h"

#include "io/StreamFields.h"
#include "scene/KeyedTrack.h"

namespace vantolux {

void Geometry::load(InputStream& stream) {
    boundingBox = readPod<Box>(stream);
    boundingRadius = readF32(stream);
    const uint32_t count = readU32(stream);
    meshFrames.clear();
    // The cached index refers to the old mesh frames, so it is reset along with them.
    cachedFrame = static_cast<size_t>(-1);
    for (uint32_t i = 0; i < count; ++i) {
        MeshFrame frame;
        frame.firstFrame = readU32(stream);
        frame.lastFrame = readU32(stream);
        frame.mesh = std::make_unique<Mesh>();
        frame.mesh->load(stream);
        meshFrames.push_back(std::move(frame));
    }
}

void Geometry::write(OutputStream& stream) const {
    writePod(stream, boundingBox);
    writeF32(stream, boundingRadius);
    writeU32(stream, static_cast<uint32_t>(meshFrames.size()));
    for (const MeshFrame& frame : meshFrames) {
        writeU32(stream, frame.firstFrame);
        writeU32(stream, frame.lastFrame);
        frame.mesh->write(stream);
    }
}

Mesh* Geometry::meshAt(uint32_t frame) {
    const size_t i = findKey(meshFrames, cachedFrame, frame);
    // An index past the end, as with no mesh frames, gives null. The geometry keeps ownership of
    // the mesh.
    return i < meshFrames.size() ? meshFrames[i].mesh.get() : nullptr;
}

} // namespace vantolux
