#pragma once
// Loads the scene again, on a thread of its own, whenever a file it was read
// from changes; the drawing thread picks the result up when it is complete.
#include <atomic>
#include <chrono>
#include <functional>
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
    using Load = std::function<LoadedScene()>;

    // Follows `files` (the first load's) and starts the thread.
    Reloader(FolderWatch& watch, Load load, const std::vector<std::filesystem::path>& files,
             std::chrono::milliseconds quiet = kReloadQuiet, std::chrono::milliseconds settle = kReloadSettle);
    ~Reloader();
    Reloader(const Reloader&) = delete;
    Reloader& operator=(const Reloader&) = delete;

    // Reload now (the R key).
    void requestReload();
    // The latest finished load, once; older unpicked ones are dropped.
    std::optional<LoadedScene> take();
    // Loads finished so far (tests wait on it).
    unsigned loadsFinished() const { return loadsFinished_; }

private:
    void run();

    FolderWatch& watch_;
    Load load_;
    ReloadSchedule schedule_;
    std::mutex mutex_;
    std::optional<LoadedScene> result_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> requested_{false};
    std::atomic<unsigned> loadsFinished_{0};
    std::thread thread_;
};

} // namespace vantolux::view
