#pragma once
// Loads the scene again, on a thread of its own, whenever a file it was read
// from changes; the drawing thread picks the result up when it is complete.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "view/FolderWatch.h"
#include "view/ReloadSchedule.h"
#include "view/ViewScene.h"

namespace vantolux::view {

// About 150 ms of quiet before a change that may be a save under way is read.
constexpr std::chrono::milliseconds kReloadQuiet{150};
// A file renamed into place (or closed after writing) is read after this.
constexpr std::chrono::milliseconds kReloadSettle{15};

class Reloader {
public:
    // Runs on the reload thread; it may outlive the Reloader (see below), so
    // it holds what it reads by value.
    using Load = std::function<LoadedScene()>;

    // Follows `files` and starts the thread; their folders are watched
    // before the constructor returns, so a change made right after (or while
    // a first load reads them) is never missed.
    Reloader(FolderWatch& watch, Load load, const std::vector<std::filesystem::path>& files,
             std::chrono::milliseconds quiet = kReloadQuiet, std::chrono::milliseconds settle = kReloadSettle);
    // A load still running is abandoned, not waited for: it finishes on its
    // own and its result is dropped.
    ~Reloader();
    Reloader(const Reloader&) = delete;
    Reloader& operator=(const Reloader&) = delete;

    // Reload now (the R key).
    void requestReload();
    // The latest finished load, once; older unpicked ones are dropped.
    std::optional<LoadedScene> take();
    // Waits for the next finished load and takes it.
    LoadedScene waitForLoad();
    // Loads finished so far (tests wait on it).
    unsigned loadsFinished() const { return shared_->loadsFinished; }
    // Whether a load is running now.
    bool loading() const;

private:
    // What the thread reads after a load: it stays with a thread that was
    // abandoned.
    struct Shared {
        Load load;
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<LoadedScene> result;
        bool stop = false;
        bool loading = false;
        std::atomic<bool> requested{false};
        std::atomic<unsigned> loadsFinished{0};
    };

    static void run(Reloader* self, std::shared_ptr<Shared> shared);
    // After a load: follows what it read, watching any folder it names for
    // the first time at once; a file there changed since the load began is
    // a change the watch could not see.
    void followLoaded(const LoadedScene& loaded, std::filesystem::file_time_type began,
                      ReloadSchedule::Clock::time_point now);

    FolderWatch& watch_;
    ReloadSchedule schedule_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

} // namespace vantolux::view
