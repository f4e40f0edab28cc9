#include "render/ParallelParts.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace vantolux {

namespace {

class Helpers {
public:
    explicit Helpers(uint32_t count) {
        threads_.reserve(count);
        for (uint32_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { serve(i + 1); });
    }

    void run(uint32_t parts, PartWork work, void* context) {
        {
            std::lock_guard lock(mutex_);
            work_ = work;
            context_ = context;
            parts_ = parts;
            pending_ = parts - 1;
            ++generation_;
        }
        wake_.notify_all();
        work(context, 0, parts);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    // Helper `part` waits for each new job and does its part when the job has
    // one for it.
    void serve(uint32_t part) {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            if (part >= parts_) continue;
            const PartWork work = work_;
            void* const context = context_;
            const uint32_t parts = parts_;
            lock.unlock();
            work(context, part, parts);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    PartWork work_ = nullptr;
    void* context_ = nullptr;
    uint32_t parts_ = 0;
    uint32_t pending_ = 0;
    uint64_t generation_ = 0;
    std::vector<std::thread> threads_;
};

// The helpers live as long as the process: they wait, blocked, between jobs
// and end with it, so no exit path has to stop them first.
Helpers& helpers() {
    static Helpers* const instance = new Helpers(parallelPartCount() - 1);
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
