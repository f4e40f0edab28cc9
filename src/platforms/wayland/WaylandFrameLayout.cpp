#include "platforms/wayland/WaylandFrameLayout.h"

#include <algorithm>

namespace vantolux {

namespace {

// The parts in rows of `perRow`, and the frame's larger side.
uint64_t placeInRows(const std::vector<PartSize>& sizes, size_t perRow, std::vector<MonitorRect>& parts) {
    parts.clear();
    uint64_t x = 0, y = 0, rowHeight = 0, widest = 0;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i > 0 && i % perRow == 0) {
            y += rowHeight;
            x = 0;
            rowHeight = 0;
        }
        parts.push_back({int32_t(x), int32_t(y), sizes[i].width, sizes[i].height});
        x += sizes[i].width;
        rowHeight = std::max<uint64_t>(rowHeight, sizes[i].height);
        widest = std::max(widest, x);
    }
    return std::max(widest, y + rowHeight);
}

} // namespace

std::vector<MonitorRect> layOutFrame(const std::vector<PartSize>& sizes, uint32_t largest) {
    std::vector<MonitorRect> parts;
    if (sizes.empty()) return parts;
    // One row first (the layout of the desktop); then rows of fewer outputs.
    for (size_t perRow = sizes.size(); perRow >= 1; --perRow)
        if (placeInRows(sizes, perRow, parts) <= largest) return parts;
    // Nothing fits (an output larger than the limit): the one-row layout.
    placeInRows(sizes, sizes.size(), parts);
    return parts;
}

} // namespace vantolux
