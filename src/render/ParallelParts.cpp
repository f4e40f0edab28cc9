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
        for (uint32_t i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    }

    void run(uint32_t parts, PartWork work, void* context) {
        std::unique_lock lock(mutex_);
        work_ = work;
        context_ = context;
        parts_ = parts;
        next_ = 0;
        pending_ = parts;
        const uint64_t job = ++generation_;
        lock.unlock();
        wake_.notify_all();
        // The calling thread takes parts too, from the first, until none is
        // left: on a busy machine a helper may get its core late, and a part
        // it has not started is then not waited for.
        doParts(lock, job, work, context, parts);
        done_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    // Does unclaimed parts of job `job` until none is left; `lock` is free on
    // entry and held on return.
    void doParts(std::unique_lock<std::mutex>& lock, uint64_t job, PartWork work, void* context, uint32_t parts) {
        lock.lock();
        while (generation_ == job && next_ < parts_) {
            const uint32_t part = next_++;
            lock.unlock();
            work(context, part, parts);
            lock.lock();
            if (--pending_ == 0) done_.notify_one();
        }
    }

    // Each helper waits for a new job and then takes its parts like the
    // calling thread.
    void serve() {
        uint64_t seen = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return generation_ != seen; });
            seen = generation_;
            const PartWork work = work_;
            void* const context = context_;
            const uint32_t parts = parts_;
            lock.unlock();
            doParts(lock, seen, work, context, parts);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    PartWork work_ = nullptr;
    void* context_ = nullptr;
    uint32_t parts_ = 0;
    uint32_t next_ = 0;     // the first part no thread has taken yet
    uint32_t pending_ = 0;  // parts not finished yet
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
