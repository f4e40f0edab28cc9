#pragma once
// Splitting one large piece of per-frame work (skinning a big mesh) over the
// processor's cores. The helper threads start on first use and then wait
// between jobs, so a steady frame creates no thread and allocates nothing.
#include <cstddef>
#include <cstdint>

namespace vantolux {

// Parts never outnumber this.
constexpr uint32_t kMostParallelParts = 4;

// Calls `work(context, part, parts)` once for every part in [0, parts) and
// returns when all have finished. `parts` is at most `parallelPartCount()`;
// the calling thread starts with part 0 and goes on with any part no helper
// has taken yet. Jobs must not start jobs of their own.
using PartWork = void (*)(void* context, uint32_t part, uint32_t parts);
void runParts(uint32_t parts, PartWork work, void* context);

// How many parts run at once: the processor's cores, at most
// kMostParallelParts (one when the count is unknown).
uint32_t parallelPartCount();

// How many parts `count` items are cut into: as many as the cores, as long
// as each part gets at least `minimumPerPart` items; at least one.
inline uint32_t partsFor(size_t count, size_t minimumPerPart) {
    const size_t byWork = minimumPerPart == 0 ? count : count / minimumPerPart;
    const auto parts = uint32_t(byWork < parallelPartCount() ? byWork : parallelPartCount());
    return parts < 1 ? 1 : parts;
}

// The items [first, last) of part `part` when `count` items are cut into
// `parts` contiguous ranges.
struct PartRange {
    size_t first;
    size_t last;
};
inline PartRange partRange(size_t count, uint32_t part, uint32_t parts) {
    return {count * part / parts, count * (part + 1) / parts};
}

// Calls `body(part)` for every part in [0, parts), split over the cores;
// one part runs on this thread without waking anyone.
template <class Body>
void forParts(uint32_t parts, Body& body) {
    if (parts <= 1) {
        body(uint32_t(0));
        return;
    }
    runParts(parts, [](void* context, uint32_t part, uint32_t) { (*static_cast<Body*>(context))(part); }, &body);
}

// Calls `body(part, first, last)` on contiguous ranges that cover
// [0, count), split over the cores when there are at least `minimumPerPart`
// items for each part; otherwise as part 0 in one call on this thread.
template <class Body>
void forRanges(size_t count, size_t minimumPerPart, Body& body) {
    const uint32_t parts = partsFor(count, minimumPerPart);
    auto range = [&](uint32_t part) {
        const PartRange r = partRange(count, part, parts);
        body(part, r.first, r.last);
    };
    forParts(parts, range);
}

} // namespace vantolux
