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

// Calls `body(part, first, last)` on contiguous ranges that cover
// [0, count), split over the cores when there are at least `minimumPerPart`
// items for each part; otherwise as part 0 in one call on this thread.
template <class Body>
void forRanges(size_t count, size_t minimumPerPart, Body& body) {
    const size_t byWork = minimumPerPart == 0 ? count : count / minimumPerPart;
    const auto parts = uint32_t(byWork < parallelPartCount() ? byWork : parallelPartCount());
    if (parts <= 1) {
        body(uint32_t(0), size_t(0), count);
        return;
    }
    struct Job {
        Body& body;
        size_t count;
    } job{body, count};
    runParts(parts, [](void* context, uint32_t part, uint32_t total) {
        Job& j = *static_cast<Job*>(context);
        j.body(part, j.count * part / total, j.count * (part + 1) / total);
    }, &job);
}

} // namespace vantolux
