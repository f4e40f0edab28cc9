#pragma once
// The helper threads behind runParts, kept apart so that their failure paths
// (a part that throws, a thread that cannot start) can be tried on a pool of
// their own.
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "render/ParallelParts.h"

namespace vantolux {

class PartHelpers {
public:
    // Makes a thread running the given function; std::thread's constructor
    // unless a test stands in. It may throw (std::system_error when the
    // system has no thread to give).
    using StartThread = std::function<std::thread(std::function<void()>)>;

    // Starts up to `count` helpers; those that cannot start are done without.
    explicit PartHelpers(uint32_t count, const StartThread& start = {});
    // Stops and joins the helpers (the program-wide pool is never destroyed).
    ~PartHelpers();
    PartHelpers(const PartHelpers&) = delete;
    PartHelpers& operator=(const PartHelpers&) = delete;

    uint32_t helperCount() const { return uint32_t(threads_.size()); }

    // Runs every part in [0, parts), the calling thread taking parts as the
    // helpers do (all of them when there is no helper). Returns only when
    // every part has finished, also when one throws; then the first exception
    // is rethrown. One job at a time.
    void run(uint32_t parts, PartWork work, void* context);

private:
    void serve();
    // Does unclaimed parts of job `job` until none is left, catching what
    // they throw; `lock` is held on entry and on return.
    void doParts(std::unique_lock<std::mutex>& lock, uint64_t job);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    PartWork work_ = nullptr;
    void* context_ = nullptr;
    uint32_t parts_ = 0;
    uint32_t next_ = 0;     // the first part no thread has taken yet
    uint32_t pending_ = 0;  // parts not finished yet
    uint64_t generation_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::vector<std::thread> threads_;
};

} // namespace vantolux
