// The live view's reloads against the real file system, on every platform:
// the system's folder watch sees saves by rename, vanished files and folders
// renamed away, and the reload thread turns each into a message (never a
// crash) until the next good write loads again.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/TestSupport.h"
#include "support/ViewFixtures.h"
#include "view/Reloader.h"
#include "view/SystemFolderWatch.h"
#include "view/ViewScene.h"

namespace vantolux {
namespace {

using namespace std::chrono_literals;
using view::FolderEvent;

// Waits (up to five seconds) until `watch` reports an event `matches` accepts.
bool seen(view::FolderWatch& watch, const std::function<bool(const FolderEvent&)>& matches) {
    std::vector<FolderEvent> events;
    for (int i = 0; i < 50; ++i) {
        events.clear();
        watch.wait(100ms, events);
        for (const FolderEvent& event : events)
            if (matches(event)) return true;
    }
    return false;
}

TEST(SystemFolderWatch, SeesRenamesRemovalsAndAFolderRenamedAway) {
    test::TempFile place("scene.json");
    const std::filesystem::path file = place.path();
    const std::filesystem::path folder = file.parent_path() / "sub";
    std::filesystem::create_directories(folder);
    const std::unique_ptr<view::FolderWatch> watch = view::makeSystemFolderWatch();
    watch->watchFolders({file.parent_path(), folder});

    test::saveByRename(file, "{}");
    EXPECT_TRUE(seen(*watch, [](const FolderEvent& e) { return e.name == "scene.json" && e.finished; }))
        << "a rename over the file";
    std::filesystem::remove(file);
    EXPECT_TRUE(seen(*watch, [](const FolderEvent& e) { return e.name == "scene.json"; })) << "the file removed";

    std::filesystem::rename(folder, file.parent_path() / "gone");
    EXPECT_TRUE(seen(*watch, [&](const FolderEvent& e) { return e.folder == folder && e.name.empty(); }))
        << "the folder renamed away";
    // Back under its name, it is watched again.
    std::filesystem::rename(file.parent_path() / "gone", folder);
    watch->watchFolders({file.parent_path(), folder});
    test::writeText(folder / "a.png", "x");
    EXPECT_TRUE(seen(*watch, [&](const FolderEvent& e) { return e.folder == folder && e.name == "a.png"; }))
        << "a file in the folder back in place";
    std::filesystem::remove_all(folder);
}

TEST(SystemFolderWatch, WakesFromAnotherThread) {
    const std::unique_ptr<view::FolderWatch> watch = view::makeSystemFolderWatch();
    const auto start = std::chrono::steady_clock::now();
    std::thread waker([&] {
        std::this_thread::sleep_for(50ms);
        watch->wake();
    });
    std::vector<FolderEvent> events;
    watch->wait(20s, events);
    waker.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

// The reload thread with the system's watch and the view's own loader, as
// the view runs it: every mishap is a message, and the next good write loads.
TEST(Reloader, AVanishedFileAndAFolderRenamedAwayAreMessagesUntilTheNextGoodWrite) {
    test::TempFile place("scene.json");
    const std::filesystem::path base = std::filesystem::path(place.path()).parent_path();
    const std::filesystem::path folder = base / "scenes";
    const std::filesystem::path file = folder / "scene.json";
    std::filesystem::create_directories(folder);
    test::writeText(file, test::boxScene("[1, 0, 0]"));
    const std::string name = file.string();
    const auto load = [&] { return view::loadViewScene(name, {}); };
    view::LoadedScene first = load();
    ASSERT_TRUE(first.tables) << first.error;
    const std::unique_ptr<view::FolderWatch> watch = view::makeSystemFolderWatch();
    view::Reloader reloader(*watch, load, first.files, 30ms, 5ms);

    // Waits for the next load and returns it.
    unsigned finished = 0;
    const auto next = [&]() -> std::optional<view::LoadedScene> {
        if (!test::waitFor([&] { return reloader.loadsFinished() > finished; })) return std::nullopt;
        finished = reloader.loadsFinished();
        return reloader.take();
    };

    std::filesystem::remove(file);
    std::optional<view::LoadedScene> loaded = next();
    ASSERT_TRUE(loaded) << "no load after the file vanished";
    EXPECT_FALSE(loaded->tables);
    EXPECT_NE(loaded->error.find("cannot read"), std::string::npos) << loaded->error;

    test::saveByRename(file, test::boxScene("[0, 0, 1]"));
    loaded = next();
    ASSERT_TRUE(loaded) << "no load after the file came back";
    EXPECT_TRUE(loaded->tables) << loaded->error;

    std::filesystem::rename(folder, base / "away");
    loaded = next();
    ASSERT_TRUE(loaded) << "no load after the folder went away";
    EXPECT_FALSE(loaded->tables);
    EXPECT_FALSE(loaded->error.empty());

    std::filesystem::rename(base / "away", folder);
    // Let any load still under way for the move back finish first.
    std::this_thread::sleep_for(300ms);
    finished = reloader.loadsFinished();
    reloader.take();
    test::saveByRename(file, test::boxScene("[0, 1, 0]"));
    loaded = next();
    ASSERT_TRUE(loaded) << "no load after a good write in the folder back in place";
    EXPECT_TRUE(loaded->tables) << loaded->error;
}

// A file replaced while it is being read: the load under way finishes (with
// whatever it read), and the change it overlapped loads once more, so the
// latest result is the file's final state.
TEST(Reloader, AFileReplacedWhileItIsReadIsReadAgain) {
    test::ScriptedWatch watch;
    const std::filesystem::path folder = "/work/scene";
    std::mutex mutex;
    std::condition_variable released;
    bool reading = false;
    bool release = false;
    std::atomic<int> loads{0};
    view::Reloader reloader(watch, [&] {
        const int number = ++loads;
        view::LoadedScene loaded;
        loaded.files = {folder / "scene.json"};
        if (number == 1) {
            std::unique_lock<std::mutex> lock(mutex);
            reading = true;
            released.notify_all();
            released.wait(lock, [&] { return release; });
            loaded.error = "scene.json: not valid JSON\n";  // what a half-written file gives
        } else {
            loaded.error = "load " + std::to_string(number);
        }
        return loaded;
    }, {folder / "scene.json"}, 30ms, 5ms);

    // Events name the folder as it was handed to the watch (resolved).
    const std::filesystem::path watched = *watch.folders().begin();
    watch.send({{watched, "scene.json", true}});
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(released.wait_for(lock, 5s, [&] { return reading; }));
    }
    // Replaced while the first load reads it.
    watch.send({{watched, "scene.json", true}});
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    ASSERT_TRUE(test::waitFor([&] { return reloader.loadsFinished() == 2; }));
    const std::optional<view::LoadedScene> latest = reloader.take();
    ASSERT_TRUE(latest);
    EXPECT_EQ(latest->error, "load 2");
}

// A load names a folder for the first time; a file there written after the
// load read it (before any watch could see it) is loaded again.
TEST(Reloader, AFileChangedBeforeItsFolderWasWatchedIsReadAgain) {
    test::TempFile place("scene.json");
    const std::filesystem::path images = std::filesystem::path(place.path()).parent_path() / "images";
    std::filesystem::create_directories(images);
    const std::filesystem::path image = images / "wall.png";
    test::writeText(image, "old");
    test::ScriptedWatch watch;
    std::atomic<int> loads{0};
    view::Reloader reloader(watch, [&] {
        view::LoadedScene loaded;
        loaded.files = {place.path(), image};
        // The first load reads the image, then the editor saves it again.
        if (++loads == 1) test::writeText(image, "new");
        return loaded;
    }, {place.path()}, 30ms, 5ms);
    reloader.requestReload();
    ASSERT_TRUE(test::waitFor([&] { return reloader.loadsFinished() >= 2; })) << "the change before the watch was lost";
    // and only once: the second load found nothing new.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(loads, 2);
}

// The window closes while a load runs: the Reloader goes at once, and the
// load finishing later touches nothing that went with it.
TEST(Reloader, ALoadRunningAtTheEndIsAbandonedNotWaitedFor) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, open = false;
    };
    const auto gate = std::make_shared<Gate>();
    test::ScriptedWatch watch;
    auto reloader = std::make_unique<view::Reloader>(watch, [gate] {
        std::unique_lock<std::mutex> lock(gate->mutex);
        gate->entered = true;
        gate->changed.notify_all();
        gate->changed.wait(lock, [&] { return gate->open; });
        view::LoadedScene loaded;
        loaded.files = {"/work/scene/scene.json"};
        return loaded;
    }, std::vector<std::filesystem::path>{"/work/scene/scene.json"});
    reloader->requestReload();
    {
        std::unique_lock<std::mutex> lock(gate->mutex);
        ASSERT_TRUE(gate->changed.wait_for(lock, 5s, [&] { return gate->entered; }));
    }
    EXPECT_TRUE(reloader->loading());
    const auto open = [gate] {
        {
            std::lock_guard<std::mutex> lock(gate->mutex);
            gate->open = true;
        }
        gate->changed.notify_all();
    };
    // Were the end to wait for the load, it would wait this long.
    std::thread late([gate, open] {
        {
            std::unique_lock<std::mutex> lock(gate->mutex);
            gate->changed.wait_for(lock, 3s, [&] { return gate->open; });
        }
        open();
    });
    const auto start = std::chrono::steady_clock::now();
    reloader.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    open();
    late.join();
    // The abandoned load ends on its own; under the sanitizers any touch of
    // the gone Reloader or watch shows here.
    std::this_thread::sleep_for(200ms);
}

} // namespace
} // namespace vantolux
