// The live view's folder watch on Linux, with real inotify in a temporary
// folder: a folder reached through a symbolic link, a queue that ran over,
// folders polled where inotify hears nothing, and failures said once.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "support/TestSupport.h"
#include "support/ViewFixtures.h"
#include "view/InotifyFolderWatch.h"

namespace vantolux {
namespace {

using namespace std::chrono_literals;
using view::FolderEvent;

// Collects events for up to `patience` until `matches` accepts one.
bool seen(view::FolderWatch& watch, const std::function<bool(const FolderEvent&)>& matches,
          std::vector<FolderEvent>* all = nullptr, std::chrono::milliseconds patience = 5000ms) {
    std::vector<FolderEvent> events;
    // Patience is counted in rounds, not by the clock: 5000ms allows 50 calls of wait and 300ms
    // three, even when a call returns early.
    for (auto waited = 0ms; waited < patience; waited += 100ms) {
        events.clear();
        watch.wait(100ms, events);
        // The whole batch is kept before the search, so the caller also gets events that came
        // after the matching one.
        if (all) all->insert(all->end(), events.begin(), events.end());
        for (const FolderEvent& event : events)
            if (matches(event)) return true;
    }
    return false;
}

// place is declared first because base is worked out from its path. base is canonical, so the only
// link in a path is one the test makes itself.
struct WatchFolder {
    test::TempFile place{"unused"};
    std::filesystem::path base = std::filesystem::canonical(std::filesystem::path(place.path()).parent_path());
};

// inotify gives one watch descriptor per inode, so real and link share one, and the watch has to
// turn a single kernel event into a FolderEvent for each path.
TEST(InotifyFolderWatch, AFolderReachedByTwoPathsReportsUnderBoth) {
    WatchFolder f;
    const std::filesystem::path real = f.base / "real", link = f.base / "link";
    std::filesystem::create_directories(real);
    std::filesystem::create_directory_symlink(real, link);
    view::InotifyFolderWatch watch;
    watch.watchFolders({real, link});
    test::saveByRename(real / "scene.json", "{}");
    std::vector<FolderEvent> all;
    EXPECT_TRUE(seen(watch, [&](const FolderEvent& e) { return e.folder == link && e.name == "scene.json"; }, &all));
    bool underReal = false;
    for (const FolderEvent& e : all) underReal = underReal || (e.folder == real && e.name == "scene.json");
    EXPECT_TRUE(underReal);
    // No longer wanted under one path, the other still hears.
    watch.watchFolders({real});
    // Drops the first save's events, which name link and would fail the loop below.
    all.clear();
    test::saveByRename(real / "scene.json", "{ }");
    EXPECT_TRUE(seen(watch, [&](const FolderEvent& e) { return e.folder == real && e.name == "scene.json"; }, &all));
    for (const FolderEvent& e : all) EXPECT_NE(e.folder, link);
}

TEST(InotifyFolderWatch, AQueueThatRanOverReportsEveryFolderChanged) {
    unsigned most = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> most;
    if (most > 200000) GTEST_SKIP() << "the kernel queues " << most << " events";
    WatchFolder f;
    const std::filesystem::path a = f.base / "a", b = f.base / "b";
    std::filesystem::create_directories(a);
    std::filesystem::create_directories(b);
    view::InotifyFolderWatch watch;
    watch.watchFolders({a, b});
    // Each round queues a creation, a close after writing and a removal.
    for (unsigned i = 0; i * 3 < most + 300; ++i) {
        // With a limit of 16384 the loop runs while i * 3 < 16684: 5562 rounds, so 16686 events at
        // three a round, with no call of wait in between.
        const std::filesystem::path file = a / ("burst" + std::to_string(i % 2));
        std::ofstream(file) << "x";
        std::filesystem::remove(file);
    }
    std::vector<FolderEvent> all;
    seen(watch, [](const FolderEvent&) { return false; }, &all, 300ms);
    // An empty name stands for the folder as a whole. Nothing was written in b, yet it must be
    // reported too, because the kernel's overflow event does not say which folder lost events.
    bool wholeA = false, wholeB = false;
    for (const FolderEvent& e : all) {
        wholeA = wholeA || (e.folder == a && e.name.empty());
        wholeB = wholeB || (e.folder == b && e.name.empty());
    }
    EXPECT_TRUE(wholeA);
    EXPECT_TRUE(wholeB);
}

TEST(InotifyFolderWatch, FoldersOnANetworkFileSystemArePolledAndSaidOnce) {
    WatchFolder f;
    const std::filesystem::path remote = f.base / "remote";
    std::filesystem::create_directories(remote);
    test::writeText(remote / "scene.json", "{}");
    std::ostringstream said;
    // The predicate stands in for the file system check, so no network mount is needed.
    view::InotifyFolderWatch watch([&](const std::filesystem::path& folder) { return folder == remote; });
    watch.reportTo(&said);
    watch.followFiles({remote / "scene.json", f.base / "local.json"});
    watch.watchFolders({remote, f.base});
    watch.watchFolders({remote, f.base});
    test::saveByRename(remote / "scene.json", "{\"changed\": 1}");
    std::vector<FolderEvent> all;
    EXPECT_TRUE(seen(watch, [&](const FolderEvent& e) { return e.folder == remote && e.name == "scene.json"; }, &all));
    // Seen by polling, not by inotify: never as a finished rename.
    for (const FolderEvent& e : all) {
        // f.base is watched as well and is not on the network by this predicate, so its events may
        // rightly be finished and are left out.
        if (e.folder == remote) {
            EXPECT_FALSE(e.finished);
        }
    }
    // A file unchanged gives nothing at the next check.
    all.clear();
    // Thirteen waits of 100ms outlast the one second between checks, so a check of the unchanged
    // file falls within them.
    seen(watch, [](const FolderEvent&) { return false; }, &all, 1300ms);
    for (const FolderEvent& e : all) EXPECT_NE(e.folder, remote);
    // Comparing the whole text also shows that the second watchFolders call added nothing.
    EXPECT_EQ(said.str(), "vantolux-view: " + remote.string() +
                              " is on a network file system, where changes made elsewhere are not reported: the "
                              "files read from it are checked once a second\n");
}

TEST(InotifyFolderWatch, WithoutInotifyFilesArePolledAndTheReasonSaidOnce) {
    WatchFolder f;
    // No descriptor left for inotify.
    auto watch = std::make_unique<view::InotifyFolderWatch>(view::InotifyFolderWatch::OnNetwork{}, [](int) {
        // Fails the way inotify_init1 does: -1, with the reason in errno.
        errno = EMFILE;
        return -1;
    });
    std::ostringstream said;
    watch->reportTo(&said);
    test::writeText(f.base / "scene.json", "{}");
    watch->followFiles({f.base / "scene.json"});
    watch->watchFolders({f.base});
    watch->watchFolders({f.base});
    test::saveByRename(f.base / "scene.json", "{\"changed\": 1}");
    EXPECT_TRUE(seen(*watch, [&](const FolderEvent& e) { return e.name == "scene.json"; }));
    EXPECT_NE(said.str().find("the system does not report changes to files (inotify: "), std::string::npos)
        << said.str();
    // The first line break must be the last character, so there is just one line. Empty text would
    // pass here, as npos equals size() - 1 for size 0; the check above rules that out.
    EXPECT_EQ(said.str().find('\n'), said.str().size() - 1) << "said more than once: " << said.str();
}

} // namespace
} // namespace vantolux
