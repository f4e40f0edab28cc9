#pragma once
#include <cstdint>
#include <vector>

#include "seams/LoadingDisplay.h"

namespace vantolux {

// Runs the load on the calling thread and keeps what a progress bar would
// have shown: the range, and every position in order.
class ImmediateLoadingDisplay : public LoadingDisplay, private LoadingProgress {
public:
    void run(const std::function<void(LoadingProgress& progress)>& load) override;

    uint32_t runs() const { return runs_; }
    uint32_t range() const { return range_; }
    const std::vector<uint32_t>& positions() const { return positions_; }

private:
    void setRange(uint32_t maximum) override { range_ = maximum; }
    void setPosition(uint32_t position) override { positions_.push_back(position); }

    uint32_t runs_ = 0;
    uint32_t range_ = 0;
    std::vector<uint32_t> positions_;
};

} // namespace vantolux
