#pragma once
#include <cstdint>
#include <vector>

#include "seams/DisplayModes.h"

namespace vantolux {

// The frame every output's picture is drawn in, before each part is copied to
// its output's surface. A frame side cannot pass the context's largest
// renderbuffer (`largest`), so outputs go side by side in one row while that
// fits, else in rows of as many outputs as fit (the fewest rows); only an
// output larger than the limit by itself cannot fit. `sizes` are the
// outputs' buffer sizes (width, height) in order; the parts come back in the
// same order, in buffer pixels from the frame's top-left corner.
struct PartSize {
    uint32_t width = 0;
    uint32_t height = 0;
};
std::vector<MonitorRect> layOutFrame(const std::vector<PartSize>& sizes, uint32_t largest);

} // namespace vantolux
