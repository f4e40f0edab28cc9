#include "view/Reloader.h"

namespace vantolux::view {

namespace {
// With nothing pending the thread still wakes now and then, so a followed
// folder that was renamed away is watched again once it is back.
constexpr std::chrono::milliseconds kIdleWait{500};
} // namespace

Reloader::Reloader(FolderWatch& watch, Load load, const std::vector<std::filesystem::path>& files,
                   std::chrono::milliseconds quiet, std::chrono::milliseconds settle)
    : watch_(watch), load_(std::move(load)), schedule_(quiet, settle) {
    schedule_.follow(files);
    // Watching starts before the constructor returns: a change made right
    // after is never missed.
    watch_.watchFolders(schedule_.folders());
    thread_ = std::thread([this] { run(); });
}

Reloader::~Reloader() {
    stop_ = true;
    watch_.wake();
    thread_.join();
}

void Reloader::requestReload() {
    requested_ = true;
    watch_.wake();
}

std::optional<LoadedScene> Reloader::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::optional<LoadedScene> result = std::move(result_);
    result_.reset();
    return result;
}

void Reloader::run() {
    std::vector<FolderEvent> events;
    while (!stop_) {
        watch_.watchFolders(schedule_.folders());
        events.clear();
        watch_.wait(schedule_.wait(ReloadSchedule::Clock::now(), kIdleWait), events);
        const auto now = ReloadSchedule::Clock::now();
        if (requested_.exchange(false)) schedule_.requestNow(now);
        for (const FolderEvent& event : events) schedule_.note(event, now);
        if (stop_ || !schedule_.due(now)) continue;
        schedule_.start();
        LoadedScene loaded = load_();
        // A failed load still names what it read: a missing image that
        // appears later is a change to follow.
        if (!loaded.files.empty()) schedule_.follow(loaded.files);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            result_ = std::move(loaded);
        }
        ++loadsFinished_;
    }
}

} // namespace vantolux::view
