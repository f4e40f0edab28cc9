// Loaded into a screen saver with LD_PRELOAD by bench/idle-cpu: counts the
// frames it shows and the CPU seconds (all its threads) spent between the end
// of the warm-up and its last frame, and writes "FRAMES SECONDS" at exit to
// the file VANTOLUX_SWAP_REPORT names.
#include <GL/glx.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "ProcessCpu.h"

namespace {

using SwapBuffers = void (*)(Display*, GLXDrawable);
using vantolux::bench::kIdleCpuWarmUpFrames;
using vantolux::bench::processCpuSeconds;

unsigned long swaps = 0;
double warmCpu = 0;
double lastCpu = 0;

void report() {
    const char* path = std::getenv("VANTOLUX_SWAP_REPORT");
    if (!path || swaps <= kIdleCpuWarmUpFrames) return;
    if (std::FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%lu %.6f\n", swaps - kIdleCpuWarmUpFrames, lastCpu - warmCpu);
        std::fclose(file);
    }
}

} // namespace

extern "C" void glXSwapBuffers(Display* display, GLXDrawable drawable) {
    static const auto real = reinterpret_cast<SwapBuffers>(dlsym(RTLD_NEXT, "glXSwapBuffers"));
    real(display, drawable);
    const double now = processCpuSeconds();
    if (++swaps == kIdleCpuWarmUpFrames) {
        warmCpu = now;
        std::atexit(report);
    }
    lastCpu = now;
}
