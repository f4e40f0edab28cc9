/*
 * Runs a load with itself as the progress receiver and rewrites one terminal line, only when the
 * whole percentage changes.
 */
#include "platforms/linux-desktop/TerminalLoadingDisplay.h"

#include <unistd.h>

#include "platforms/linux-desktop/EndSignals.h"

namespace vantolux {

TerminalLoadingDisplay::TerminalLoadingDisplay(std::FILE* out) : out_(out), terminal_(isatty(fileno(out)) != 0) {}

void TerminalLoadingDisplay::run(const std::function<void(LoadingProgress& progress)>& load) {
    shown_ = -1;
    {
        const LoadUnderway underway;
        load(*this);
    }
    if (terminal_ && shown_ >= 0) std::fputs("\n", out_);
}

void TerminalLoadingDisplay::setPosition(uint32_t position) {
    if (!terminal_ || range_ == 0) return;
    // Widened before multiplying: from position 42949673 on, the product would overflow 32 bits.
    const int percent = int(uint64_t(position) * 100 / range_);
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(out_, "\rLoading ScreenSaver Data: %3d%%", percent);
    std::fflush(out_);
}

} // namespace vantolux
