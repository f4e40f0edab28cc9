#pragma once
#include <cstdint>
#include <functional>

#include "io/PackageStreams.h"

namespace vantolux {

// The loader's progress: the range is set once (the inflated size), then the
// position follows the bytes delivered.
class LoadingProgress : public ProgressSink {
public:
    virtual void setRange(uint32_t maximum) = 0;

protected:
    ~LoadingProgress() = default;
};

// Shows that loading is under way while `load` runs, and returns only after
// `load` has returned and the display is gone: the modal loading dialog with
// its loader thread on Windows, a line on standard error on Linux, a
// recorder in tests. `load` never throws.
class LoadingDisplay {
public:
    virtual ~LoadingDisplay() = default;
    virtual void run(const std::function<void(LoadingProgress& progress)>& load) = 0;
};

} // namespace vantolux
