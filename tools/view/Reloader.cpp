#include "view/Reloader.h"

#include "base/Files.h"

namespace vantolux::view {

namespace {
// With nothing pending the thread still wakes now and then, so a followed
// folder that was renamed away is watched again once it is back.
constexpr std::chrono::milliseconds kIdleWait{500};
// File times can be coarse: FAT keeps them to two seconds, and the C++
// library on Windows reads them to the second. A write this close to the
// load's start counts as after it; the cost is at most one extra load for a
// folder a load names for the first time.
constexpr std::chrono::milliseconds kFileTimeSlack{2000};
} // namespace

Reloader::Reloader(FolderWatch& watch, Load load, const std::vector<std::filesystem::path>& files,
                   std::chrono::milliseconds quiet, std::chrono::milliseconds settle)
    : watch_(watch), schedule_(quiet, settle), shared_(std::make_shared<Shared>()) {
    shared_->load = std::move(load);
    schedule_.follow(files);
    watch_.watchFolders(schedule_.folders());
    watch_.followFiles(schedule_.files());
    thread_ = std::thread(run, this, shared_);
}

Reloader::~Reloader() {
    bool abandon = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        abandon = shared_->loading;
    }
    watch_.wake();
    if (abandon) thread_.detach();
    else thread_.join();
}

void Reloader::requestReload() {
    shared_->requested = true;
    watch_.wake();
}

std::optional<LoadedScene> Reloader::take() {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::optional<LoadedScene> result = std::move(shared_->result);
    shared_->result.reset();
    return result;
}

LoadedScene Reloader::waitForLoad() {
    std::unique_lock<std::mutex> lock(shared_->mutex);
    shared_->finished.wait(lock, [&] { return shared_->result.has_value(); });
    LoadedScene result = std::move(*shared_->result);
    shared_->result.reset();
    return result;
}

bool Reloader::loading() const {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->loading;
}

void Reloader::followLoaded(const LoadedScene& loaded, std::filesystem::file_time_type began,
                            ReloadSchedule::Clock::time_point now) {
    // A failed load still names what it read: a missing image that appears
    // later is a change to follow.
    if (loaded.files.empty()) return;
    const std::set<std::filesystem::path> before = schedule_.folders();
    schedule_.follow(loaded.files);
    watch_.watchFolders(schedule_.folders());
    watch_.followFiles(schedule_.files());
    for (const std::filesystem::path& file : schedule_.files()) {
        if (before.count(file.parent_path())) continue;
        std::error_code error;
        const std::filesystem::file_time_type written = std::filesystem::last_write_time(file, error);
        if (!error && written + kFileTimeSlack >= began)
            schedule_.note({file.parent_path(), pathText(file.filename()), false}, now);
    }
}

void Reloader::run(Reloader* self, std::shared_ptr<Shared> shared) {
    std::vector<FolderEvent> events;
    FolderWatch& watch = self->watch_;
    ReloadSchedule& schedule = self->schedule_;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stop) return;
        }
        watch.watchFolders(schedule.folders());
        watch.followFiles(schedule.files());
        events.clear();
        watch.wait(schedule.wait(ReloadSchedule::Clock::now(), kIdleWait), events);
        const auto now = ReloadSchedule::Clock::now();
        if (shared->requested.exchange(false)) schedule.requestNow(now);
        for (const FolderEvent& event : events) schedule.note(event, now);
        if (!schedule.due(now)) continue;
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            if (shared->stop) return;
            shared->loading = true;
        }
        schedule.start();
        const std::filesystem::file_time_type began = std::filesystem::file_time_type::clock::now();
        LoadedScene loaded = shared->load();
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->loading = false;
            // Abandoned: the Reloader (its watch and schedule) is gone.
            if (shared->stop) return;
        }
        self->followLoaded(loaded, began, ReloadSchedule::Clock::now());
        {
            std::lock_guard<std::mutex> lock(shared->mutex);
            shared->result = std::move(loaded);
        }
        ++shared->loadsFinished;
        shared->finished.notify_all();
    }
}

} // namespace vantolux::view
