#pragma once
#include <cstdio>

#include "seams/LoadingDisplay.h"
#include "seams/MessageBoxSeam.h"

namespace vantolux {

// Loading progress as a percentage on a terminal (standard error), updated
// in place; nothing at all when that is not a terminal.
class TerminalLoadingDisplay : public LoadingDisplay, private LoadingProgress {
public:
    explicit TerminalLoadingDisplay(std::FILE* out = stderr);
    void run(const std::function<void(LoadingProgress& progress)>& load) override;

private:
    void setRange(uint32_t maximum) override { range_ = maximum; }
    void setPosition(uint32_t position) override;

    std::FILE* out_;
    bool terminal_;
    uint32_t range_ = 0;
    int shown_ = -1;
};

// The Linux message box: the text on standard error.
class StderrMessageBox : public MessageBoxSeam {
public:
    void show(const char* text, const char* caption) override { std::fprintf(stderr, "%s: %s\n", caption, text); }
};

} // namespace vantolux
