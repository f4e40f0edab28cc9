// Loaded into a screen saver with LD_PRELOAD by bench/idle-cpu: counts the
// frames it shows and the CPU seconds (all its threads) spent between the end
// of the warm-up and its last frame, and writes "FRAMES SECONDS" at exit to
// the file VANTOLUX_SWAP_REPORT names.
#include <GL/glx.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);

// Frames not counted: the loading screen and the first scene frames.
constexpr unsigned long kWarmUpFrames = 30;

unsigned long swaps = 0;
double warmCpu = 0;
double lastCpu = 0;

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void report() {
    const char* path = std::getenv("VANTOLUX_SWAP_REPORT");
    if (!path || swaps <= kWarmUpFrames) return;
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%lu %.6f\n", swaps - kWarmUpFrames, lastCpu - warmCpu);
        std::fclose(file);
    }
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    const double now = cpuSeconds();
    if (++swaps == kWarmUpFrames) {
        warmCpu = now;
        std::atexit(report);
    }
    lastCpu = now;
}
