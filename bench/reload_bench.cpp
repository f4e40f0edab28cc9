// The live view's reload against vantolux-pack on the same file: the time
// from the rename that saves the tentacle sample to the first frame drawn
// from the reloaded scene, over vantolux-pack's run on that file. The view
// draws headless here (OSMesa), the same renderer as on screen. Prints
// "ratio reload VALUE" (goal: at most 1.5).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "AlternatingRuns.h"
#include "base/Log.h"
#include "pack/PackCommand.h"
#include "render/GLHeaders.h"
#include "support/HeadlessContext.h"
#include "view/InotifyFolderWatch.h"
#include "view/Reloader.h"
#include "view/ViewSession.h"

using namespace vantolux;

int main(int argc, char** argv) {
    Log::setConsole(nullptr);
    const std::filesystem::path sample = argc > 1 ? argv[1] : "build-bench/samples/tentacle.glb";
    std::ifstream in(sample, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "reload_bench: cannot read %s\n", sample.string().c_str());
        return 1;
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "vantolux-reload-bench";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "tentacle.glb";
    const std::filesystem::path temporary = folder / ".tentacle.glb.tmp";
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
        return 1;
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
        pack::runPack({file.string(), "-o", (folder / "tentacle.vtx").string()}, packOut, packErr);
    };
    const bench::MedianSeconds times = bench::alternate(reload, pack, 7, std::chrono::seconds(6), 30);
    std::printf("reload %.1f ms, vantolux-pack %.1f ms (%zu runs each)\n", times.first * 1e3, times.second * 1e3,
                times.runs);
    std::printf("ratio reload %.2f\n", times.first / times.second);
    session.release();
    std::filesystem::remove_all(folder);
    return 0;
}
