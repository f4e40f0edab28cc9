#include "render/ParallelParts.h"

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#include "render/PartHelpers.h"

namespace vantolux {

PartHelpers::PartHelpers(uint32_t count, const StartThread& start) {
    threads_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        std::function<void()> serveOne = [this, i] { serve(i + 1); };
        try {
            threads_.push_back(start ? start(std::move(serveOne)) : std::thread(std::move(serveOne)));
        } catch (const std::exception&) {
            // No more threads to be had: the parts without a helper run on
            // the calling thread instead.
            break;
        }
    }
}

PartHelpers::~PartHelpers() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void PartHelpers::runCaught(uint32_t part) noexcept {
    try {
        work_(context_, part, parts_);
    } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
    }
}

void PartHelpers::run(uint32_t parts, PartWork work, void* context) {
    const uint32_t helped = std::min(parts == 0 ? 0 : parts - 1, helperCount());
    {
        std::lock_guard lock(mutex_);
        work_ = work;
        context_ = context;
        parts_ = parts;
        pending_ = helped;
        failure_ = nullptr;
        ++generation_;
    }
    if (helped > 0) wake_.notify_all();
    // The helpers work on the caller's data: whatever happens here, the
    // caller waits for them before it may return.
    runCaught(0);
    for (uint32_t part = helped + 1; part < parts; ++part) runCaught(part);
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

// Helper `part` waits for each new job and does its part when the job has one
// for it.
void PartHelpers::serve(uint32_t part) {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return generation_ != seen || stopping_; });
        if (stopping_) return;
        seen = generation_;
        if (part >= parts_) continue;
        lock.unlock();
        runCaught(part);
        lock.lock();
        if (--pending_ == 0) done_.notify_one();
    }
}

namespace {

// The helpers live as long as the process: they wait, blocked, between jobs
// and end with it, so no exit path has to stop them first.
PartHelpers& helpers() {
    static PartHelpers* const instance = new PartHelpers(parallelPartCount() - 1);
    return *instance;
}

} // namespace

uint32_t parallelPartCount() {
    static const uint32_t count = std::clamp(std::thread::hardware_concurrency(), 1u, kMostParallelParts);
    return count;
}

void runParts(uint32_t parts, PartWork work, void* context) {
    parts = std::min(parts, parallelPartCount());
    if (parts <= 1) {
        if (parts == 1) work(context, 0, 1);
        return;
    }
    // One job at a time: a second thread that skins waits for the first.
    static std::mutex oneJob;
    std::lock_guard lock(oneJob);
    helpers().run(parts, work, context);
}

} // namespace vantolux
