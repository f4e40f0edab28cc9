#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "render/Mesh.h"

namespace vantolux {

struct MeshFrame {
    uint32_t firstFrame;
    uint32_t lastFrame;
    std::unique_ptr<Mesh> mesh;

    bool holds(uint32_t frame) const { return firstFrame <= frame && frame <= lastFrame; }
};

// The drawable content a Model points to: a mesh per inclusive frame range.
class Geometry {
public:
    Geometry() = default;
    virtual ~Geometry() = default;
    Geometry(const Geometry&) = delete;
    Geometry& operator=(const Geometry&) = delete;

    void load(InputStream& stream);
    void write(OutputStream& stream) const;

    // The mesh of the frame, looked up like a keyed track; null only for a
    // geometry without mesh frames, which a valid package never draws.
    Mesh* meshAt(uint32_t frame);

    // Uploads or releases the buffer objects of the mesh of every mesh frame.
    void cache();
    void uncache();

    std::vector<MeshFrame> meshFrames;
    size_t cachedFrame = static_cast<size_t>(-1);
    Box boundingBox;
    float boundingRadius = 0.0f;
};

} // namespace vantolux
