// Cost of importing a large glTF file with vantolux-pack (a skinned tube of
// 204,800 triangles, animated over 301 frames, to a bare container) against
// parsing the same file with the glTF parser alone plus one zlib compression
// of a buffer the size of the package. Prints "ratio import VALUE" (goal: at
// most 3.0).
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "AlternatingRuns.h"
#include "pack/PackCommand.h"
#include "pack/gltf/TinyGltf.h"
#include "scene/PackageWriter.h"
#include "GltfTube.h"
#include "support/GltfBuilder.h"

using namespace vantolux;

namespace {

// A file that cannot be opened gives an empty vector, not an error.
std::vector<uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// These counts set the mesh size: 320 × 320 quads of two triangles each.
constexpr int kAround = 320;  // quads around the tube
constexpr int kAlong = 320;   // quads along it
constexpr int kBones = 8;

// A closed-around tube along +y, weighted to a chain of bones that sway for
// 10 seconds (301 frames at 30 fps).
test::GltfBuilder largeSkinnedTube() {
    test::GltfBuilder b;
    std::vector<float> positions, normals, uvs, weights;
    std::vector<uint8_t> joints;
    // One more ring of vertices than of quads, because the last quads need a far edge: 321 rings
    // of 320. Around the tube no vertex is repeated, since addTubeIndices wraps the last column
    // back to the first.
    for (int r = 0; r <= kAlong; ++r)
        for (int s = 0; s < kAround; ++s) {
            const float a = 6.2831853f * float(s) / kAround, y = float(kBones) * float(r) / kAlong;
            positions.insert(positions.end(), {0.3f * std::cos(a), y, -0.3f * std::sin(a)});
            normals.insert(normals.end(), {std::cos(a), 0, -std::sin(a)});
            uvs.insert(uvs.end(), {float(s) / kAround, float(r) / kAlong});
            // y runs from 0 to 8, so the last ring would name bone 8; the clamp keeps it on bone
            // 7.
            const int bone = std::min(int(y), kBones - 1);
            // The lower half of each bone's unit length follows that bone alone; above it the next
            // bone gains weight. At y = 2.75 the bone is 2 and blend is 0.25, giving weights 0.75
            // and 0.25 on bones 2 and 3.
            const float blend = std::clamp(y - float(bone) - 0.5f, 0.0f, 0.5f);
            // On the last bone both slots name bone 7, so the two weights still add up to one.
            joints.insert(joints.end(), {uint8_t(bone), uint8_t(std::min(bone + 1, kBones - 1)), 0, 0});
            weights.insert(weights.end(), {1 - blend, blend, 0, 0});
        }
    const int indexAccessor = bench::addTubeIndices(b, kAround, kAlong);
    const int mesh = b.addMesh({{{"attributes",
                                  {{"POSITION", b.addFloats(positions, "VEC3")},
                                   {"NORMAL", b.addFloats(normals, "VEC3")},
                                   {"TEXCOORD_0", b.addFloats(uvs, "VEC2")},
                                   {"JOINTS_0", b.addJoints(joints)},
                                   {"WEIGHTS_0", b.addFloats(weights, "VEC4")}}},
                                 {"indices", indexAccessor}}});
    std::vector<int> chain;
    std::vector<float> inverseBinds;
    for (int i = 0; i < kBones; ++i) {
        chain.push_back(b.addNode({{"translation", {0, i == 0 ? 0 : 1, 0}}}, i == 0));
        // Each bone hangs under the one before it, so a rotation carries on to all bones above.
        if (i > 0) b.doc["nodes"][chain[size_t(i) - 1]]["children"] = {chain.back()};
        // Column-major, with the translation in the last four values. Every bone sits one unit
        // above its parent, so bone 3 rests at y = 3 and its inverse moves by -3.
        const std::vector<float> inverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -float(i), 0, 1};
        inverseBinds.insert(inverseBinds.end(), inverse.begin(), inverse.end());
    }
    b.doc["skins"] = {{{"joints", chain}, {"inverseBindMatrices", b.addFloats(inverseBinds, "MAT4")}}};
    b.addNode({{"mesh", mesh}, {"skin", 0}});
    std::vector<float> times;
    // 41 keys a quarter second apart, the last at 10 seconds.
    for (int k = 0; k <= 40; ++k) times.push_back(0.25f * float(k));
    for (int i = 0; i < kBones; ++i) {
        std::vector<float> rotations;
        for (int k = 0; k <= 40; ++k) {
            // Adding the bone index shifts the phase, so neighbouring bones sway out of step. The
            // angle stays within 0.3 radians and becomes a quaternion about z, hence the halves
            // below.
            const float angle = 0.3f * std::sin(0.5f * float(k) + float(i));
            rotations.insert(rotations.end(), {0, 0, std::sin(angle / 2), std::cos(angle / 2)});
        }
        b.addChannel(chain[size_t(i)], "rotation", times, rotations);
    }
    return b;
}

} // namespace

int main() {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "vantolux-import-bench";
    fs::create_directories(folder);
    const fs::path file = folder / "tube.glb", out = folder / "tube.vtx", raw = folder / "tube.pkg";
    test::writeFile(file, largeSkinnedTube().glb());

    std::ostringstream sink;
    // An untimed run that leaves the uncompressed package for the other side to compress.
    if (pack::runPack({file.string(), "-o", raw.string(), "--raw"}, sink, sink) != 0) {
        std::fprintf(stderr, "import failed: %s\n", sink.str().c_str());
        return 1;
    }
    const std::vector<uint8_t> package = readBytes(raw);

    const std::function<void()> import = [&] {
        std::ostringstream messages;
        // Without --raw this run includes compression, as the other side does. A failed run
        // aborts, since its short time would distort the median.
        if (pack::runPack({file.string(), "-o", out.string()}, messages, messages) != 0) std::abort();
    };
    const std::function<void()> parseAndCompress = [&] {
        // Read inside the timed run because the import also has to read the file.
        const std::vector<uint8_t> bytes = readBytes(file);
        tinygltf::TinyGLTF parser;
        // Accepts any image without decoding it, so only parsing is timed.
        parser.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                                 int, void*) { return true; },
                              nullptr);
        tinygltf::Model model;
        std::string err, warn;
        if (!parser.LoadBinaryFromMemory(&model, &err, &warn, bytes.data(), unsigned(bytes.size()))) std::abort();
        const std::vector<uint8_t> container = compressPackage(package, false);
        if (container.empty()) std::abort();
    };
    import();  // warms the file cache
    // At least 5 runs of each, then up to 15 while the 30 seconds last, by the wall clock.
    const bench::MedianSeconds times = bench::alternate(import, parseAndCompress, 5, std::chrono::seconds(30), 15);
    std::printf("import: %.1f ms; parse + compress: %.1f ms (%d triangles, %zu-byte package, %zu runs each)\n",
                times.first * 1e3, times.second * 1e3, 2 * kAround * kAlong, package.size(), times.runs);
    std::printf("ratio import %.3f\n", times.first / times.second);
    fs::remove_all(folder);
    return 0;
}
