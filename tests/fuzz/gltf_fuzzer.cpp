// libFuzzer target for the glTF importer: a .glb (or .gltf text) held in
// memory, parsed and imported into a package. Only embedded data is read: the
// document has no folder, so every file URI is refused.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "pack/SceneJson.h"
#include "pack/gltf/GltfFile.h"
#include "pack/gltf/GltfImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    try {
        vantolux::pack::gltf::GltfDocument document;
        vantolux::pack::gltf::loadGltfBytes(bytes, {}, document);
        vantolux::pack::AuthoredScene scene;
        vantolux::pack::gltf::ImportOptions options;
        options.fps = 10;
        vantolux::pack::gltf::importGltf(document.model, options, scene, document.warnings);
        scene.tables.playback.frameCount = 1;
        (void)vantolux::pack::packageBytes(scene);
    } catch (const std::exception&) {
        // Refusing bad input is the expected outcome; crashes and overruns are not.
    }
    return 0;
}
