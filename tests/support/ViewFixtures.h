#pragma once
// What the live view's tests share: a scene file in a colour, a save the way
// editors make one, and a folder watch the test drives by hand.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "view/FolderWatch.h"

namespace vantolux::test {

// A box filling the middle of the view, lit from the camera, in `colour`.
inline std::string boxScene(const std::string& colour, const std::string& extra = "") {
    return R"({"playback": {"fps": 10, "frameCount": 20},
  "background": {"colour": [0, 0, 0]},
  "materials": [{"diffuse": )" + colour + R"(, "ambient": [0, 0, 0]}],
  "geometries": [{"primitive": {"type": "box", "size": 6}}],
  "models": [{"geometry": 0, "materials": [0]}],
  "lights": [{"type": "directional", "position": [0, 0, 1]}, {"type": "directional", "position": [0, 0, -1]}],
  "cameras": [{"keys": {"position": [0, 0, 10], "target": [0, 0, 0]}},
              {"keys": {"position": [0, 0, -10], "target": [0, 0, 0]}}])" + extra + "}";
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Saves the way editors do: a temporary file renamed over the old one.
inline void saveByRename(const std::filesystem::path& file, const std::string& text) {
    const std::filesystem::path temporary = file.parent_path() / ("." + file.filename().string() + ".tmp");
    writeText(temporary, text);
    std::filesystem::rename(temporary, file);
}

// Polls `condition` for up to five seconds.
inline bool waitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 500 && !condition(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return condition();
}

// A FolderWatch whose changes the test sends.
class ScriptedWatch final : public view::FolderWatch {
public:
    void watchFolders(const std::set<std::filesystem::path>& folders) override {
        std::lock_guard<std::mutex> lock(mutex_);
        folders_ = folders;
    }
    void wait(std::chrono::milliseconds timeout, std::vector<view::FolderEvent>& events) override {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, timeout, [&] { return woken_ || !queued_.empty(); });
        woken_ = false;
        events.insert(events.end(), queued_.begin(), queued_.end());
        queued_.clear();
    }
    void wake() override {
        std::lock_guard<std::mutex> lock(mutex_);
        woken_ = true;
        changed_.notify_all();
    }
    void send(std::vector<view::FolderEvent> events) {
        std::lock_guard<std::mutex> lock(mutex_);
        queued_.insert(queued_.end(), events.begin(), events.end());
        changed_.notify_all();
    }
    std::set<std::filesystem::path> folders() {
        std::lock_guard<std::mutex> lock(mutex_);
        return folders_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::set<std::filesystem::path> folders_;
    std::deque<view::FolderEvent> queued_;
    bool woken_ = false;
};

} // namespace vantolux::test
