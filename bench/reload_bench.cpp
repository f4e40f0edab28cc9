// The live view's reload against vantolux-pack on the same file: the time
// from the rename that saves a scene to the first frame drawn from the
// reloaded scene, over vantolux-pack's run on that file. The view draws
// headless here (OSMesa), the same renderer as on screen. Prints "ratio
// reload VALUE" for the tentacle sample (small: the wait after a rename
// weighs most) and "ratio reload-large VALUE" for a generated textured tube
// of 200,000 triangles (goal: at most 1.5 each).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <cmath>

#include "AlternatingRuns.h"
#include "GltfTube.h"
#include "base/Log.h"
#include "pack/PackCommand.h"
#include "render/GLHeaders.h"
#include "support/GltfBuilder.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"
#include "view/InotifyFolderWatch.h"
#include "view/Reloader.h"
#include "view/ViewSession.h"

using namespace vantolux;

namespace {

// A tube of 400 × 250 quads with normals and texture coordinates, and a
// 512 × 512 PNG texture on its material.
std::string texturedTube() {
    constexpr int kAround = 400, kAlong = 250, kSide = 512;
    test::GltfBuilder b;
    std::vector<float> positions, normals, uvs;
    for (int r = 0; r <= kAlong; ++r)
        for (int s = 0; s < kAround; ++s) {
            const float a = 6.2831853f * float(s) / kAround, y = 0.01f * float(r);
            positions.insert(positions.end(), {std::cos(a), y, -std::sin(a)});
            normals.insert(normals.end(), {std::cos(a), 0, -std::sin(a)});
            uvs.insert(uvs.end(), {float(s) / kAround, float(r) / kAlong});
        }
    std::vector<uint8_t> pixels(size_t(kSide) * kSide * 3);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i * 7) ^ (i / 1536));
    nlohmann::json material;
    material["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", b.addImage(test::encodePng(kSide, kSide, 2, pixels))}};
    const int mesh = b.addMesh({{{"attributes",
                                  {{"POSITION", b.addFloats(positions, "VEC3")},
                                   {"NORMAL", b.addFloats(normals, "VEC3")},
                                   {"TEXCOORD_0", b.addFloats(uvs, "VEC2")}}},
                                 {"indices", bench::addTubeIndices(b, kAround, kAlong)},
                                 {"material", b.addMaterial(material)}}});
    b.addNode({{"mesh", mesh}});
    const std::vector<uint8_t> glb = b.glb();
    return std::string(glb.begin(), glb.end());
}

// Saves `bytes` as NAME.glb by rename, again and again, against packing it;
// prints the ratio as `ratioName`. False when the scene does not load.
bool measureReload(const std::string& bytes, const std::string& name, const char* ratioName) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantolux-reload-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / (name + ".glb");
    const std::filesystem::path temporary = folder / ("." + name + ".glb.tmp");
    std::ofstream(file, std::ios::binary) << bytes;

    test::HeadlessContext context(320, 240);
    view::ViewOptions options;
    options.file = file.string();
    std::ostringstream out, err;
    view::ViewSession session(options, out, err);
    const auto load = [&] { return view::loadViewScene(options.file, {}); };
    view::LoadedScene first = load();
    if (!first.tables) {
        std::fprintf(stderr, "reload_bench: %s", first.error.c_str());
        return false;
    }
    view::InotifyFolderWatch watch;
    view::Reloader reloader(watch, load, first.files);
    session.present(std::move(first));
    session.draw();

    // An edit the exporter saved: the same bytes under a temporary name,
    // renamed over the file; then frames as the window draws them until the
    // reloaded scene is on.
    const auto reload = [&] {
        std::ofstream(temporary, std::ios::binary) << bytes;
        std::filesystem::rename(temporary, file);
        for (;;) {
            if (std::optional<view::LoadedScene> loaded = reloader.take()) {
                session.present(std::move(*loaded));
                session.draw();
                glFinish();
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto pack = [&] {
        std::ostringstream packOut, packErr;
        pack::runPack({file.string(), "-o", (folder / (name + ".vtx")).string()}, packOut, packErr);
    };
    const bench::MedianSeconds times = bench::alternate(reload, pack, 7, std::chrono::seconds(6), 30);
    std::printf("reload of %s: %.1f ms, vantolux-pack %.1f ms (%zu runs each)\n", name.c_str(), times.first * 1e3,
                times.second * 1e3, times.runs);
    std::printf("ratio %s %.2f\n", ratioName, times.first / times.second);
    session.release();
    std::filesystem::remove_all(folder);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    Log::setConsole(nullptr);
    const std::filesystem::path sample = argc > 1 ? argv[1] : "build-bench/samples/tentacle.glb";
    std::ifstream in(sample, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "reload_bench: cannot read %s\n", sample.string().c_str());
        return 1;
    }
    if (!measureReload(bytes, "tentacle", "reload")) return 1;
    if (!measureReload(texturedTube(), "tube", "reload-large")) return 1;
    return 0;
}
