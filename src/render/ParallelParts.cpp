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
        std::function<void()> serveJobs = [this] { serve(); };
        try {
            threads_.push_back(start ? start(std::move(serveJobs)) : std::thread(std::move(serveJobs)));
        } catch (const std::exception&) {
            // No more threads to be had: the calling thread takes the parts
            // no helper takes.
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

void PartHelpers::doParts(std::unique_lock<std::mutex>& lock, uint64_t job) {
    while (generation_ == job && next_ < parts_) {
        const uint32_t part = next_++;
        const PartWork work = work_;
        void* const context = context_;
        const uint32_t parts = parts_;
        lock.unlock();
        std::exception_ptr failure;
        try {
            work(context, part, parts);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !failure_) failure_ = failure;
        if (--pending_ == 0) done_.notify_one();
    }
}

void PartHelpers::run(uint32_t parts, PartWork work, void* context) {
    std::exception_ptr failure;
    {
        std::unique_lock lock(mutex_);
        work_ = work;
        context_ = context;
        parts_ = parts;
        next_ = 0;
        pending_ = parts;
        failure_ = nullptr;
        const uint64_t job = ++generation_;
        if (!threads_.empty()) wake_.notify_all();
        // The calling thread takes parts too, from the first, until none is
        // left: on a busy machine a helper may get its core late, and a part
        // it has not started is then not waited for. The helpers work on the
        // caller's data, so whatever a part throws, the caller waits for
        // every part before it returns.
        doParts(lock, job);
        done_.wait(lock, [this] { return pending_ == 0; });
        failure = std::exchange(failure_, nullptr);
    }
    if (failure) std::rethrow_exception(failure);
}

// Each helper waits for a new job and then takes its parts like the calling
// thread.
void PartHelpers::serve() {
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return generation_ != seen || stopping_; });
        if (stopping_) return;
        seen = generation_;
        doParts(lock, seen);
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
