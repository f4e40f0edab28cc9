// How vantolux-pack's cost grows with the scene: a generated glTF tube of
// about 2,000,000 triangles against one of about 200,000, each packed by the
// vantolux-pack program in a process of its own. Prints "ratio import-scale
// VALUE" (CPU time per triangle, larger over smaller; goal: at most 1.3) and
// "ratio import-scale-memory VALUE" (peak resident memory per triangle, the
// same way; goal: at most 1.3). CPU time, not wall time: on a busy machine a
// run of seconds waits for a core in proportion to its length.
// Usage: import_scale_bench PATH_TO_VANTOLUX_PACK
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AlternatingRuns.h"
#include "GltfTube.h"
#include "support/GltfBuilder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kAround = 400;  // quads around the tube

// A tube of `along` rings of quads, with normals and texture coordinates,
// indexed with 32-bit indices (the importer splits it into sub-meshes).
std::vector<uint8_t> tube(int along) {
    vantolux::test::GltfBuilder b;
    std::vector<float> positions, normals, uvs;
    const size_t vertices = size_t(along + 1) * kAround;
    positions.reserve(3 * vertices);
    normals.reserve(3 * vertices);
    uvs.reserve(2 * vertices);
    for (int r = 0; r <= along; ++r)
        for (int s = 0; s < kAround; ++s) {
            const float a = 6.2831853f * float(s) / kAround, y = 0.01f * float(r);
            positions.insert(positions.end(), {std::cos(a), y, -std::sin(a)});
            normals.insert(normals.end(), {std::cos(a), 0, -std::sin(a)});
            uvs.insert(uvs.end(), {float(s) / kAround, float(r) / float(along)});
        }
    const int indexAccessor = vantolux::bench::addTubeIndices(b, kAround, along);
    const int mesh = b.addMesh({{{"attributes",
                                  {{"POSITION", b.addFloats(positions, "VEC3")},
                                   {"NORMAL", b.addFloats(normals, "VEC3")},
                                   {"TEXCOORD_0", b.addFloats(uvs, "VEC2")}}},
                                 {"indices", indexAccessor}}});
    b.addNode({{"mesh", mesh}});
    return b.glb();
}

struct PackRun {
    double cpuSeconds = 0;
    long peakKilobytes = 0;
};

// One run of the program on `input`: its CPU time and its peak resident set.
PackRun pack(const std::string& program, const fs::path& input, const fs::path& output) {
    const std::string in = input.string(), out = output.string();
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(in.c_str()),
                            const_cast<char*>("-o"), const_cast<char*>(out.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        std::perror("import_scale_bench: posix_spawn");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    PackRun run;
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakKilobytes = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "import_scale_bench: vantolux-pack failed on %s\n", in.c_str());
        std::exit(1);
    }
    return run;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: import_scale_bench PATH_TO_VANTOLUX_PACK\n");
        return 2;
    }
    const std::string program = fs::absolute(argv[1]).string();
    const fs::path folder = fs::temp_directory_path() / "vantolux-import-scale-bench";
    fs::create_directories(folder);
    const int smallAlong = 250, largeAlong = 2500;  // 200,000 and 2,000,000 triangles
    const fs::path small = folder / "small.glb", large = folder / "large.glb", out = folder / "out.vtx";
    vantolux::test::writeFile(small, tube(smallAlong));
    vantolux::test::writeFile(large, tube(largeAlong));

    // Each side's CPU seconds per run and its largest peak, in turn.
    std::vector<double> largeTimes, smallTimes;
    long smallPeak = 0, largePeak = 0;
    const auto packAndNote = [&](const fs::path& input, std::vector<double>& times, long& peak) {
        const PackRun run = pack(program, input, out);
        times.push_back(run.cpuSeconds);
        peak = std::max(peak, run.peakKilobytes);
    };
    pack(program, large, out);  // warms the file cache
    const auto start = std::chrono::steady_clock::now();
    while (largeTimes.size() < 3 || (std::chrono::steady_clock::now() - start < std::chrono::seconds(20) && largeTimes.size() < 7)) {
        packAndNote(large, largeTimes, largePeak);
        packAndNote(small, smallTimes, smallPeak);
    }
    const vantolux::bench::MedianSeconds times{vantolux::bench::median(largeTimes), vantolux::bench::median(smallTimes),
                                               largeTimes.size()};
    const double smallTriangles = 2.0 * kAround * smallAlong, largeTriangles = 2.0 * kAround * largeAlong;
    const double timeRatio = (times.first / largeTriangles) / (times.second / smallTriangles);
    const double memoryRatio = (double(largePeak) / largeTriangles) / (double(smallPeak) / smallTriangles);
    std::printf("vantolux-pack: %.0f ms CPU for %.0f triangles, %.0f ms for %.0f (%zu runs each); peak memory %.1f MiB "
                "(%.0f bytes a triangle) and %.1f MiB (%.0f bytes a triangle)\n",
                times.first * 1e3, largeTriangles, times.second * 1e3, smallTriangles, times.runs,
                double(largePeak) / 1024, double(largePeak) * 1024 / largeTriangles, double(smallPeak) / 1024,
                double(smallPeak) * 1024 / smallTriangles);
    std::printf("ratio import-scale %.3f\n", timeRatio);
    std::printf("ratio import-scale-memory %.3f\n", memoryRatio);
    fs::remove_all(folder);
    return 0;
}
