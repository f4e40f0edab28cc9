// One saver per display: which runs take a lock and under what name, and the
// lock itself: held once, free again when its holder ends however it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platforms/linux-desktop/SaverArguments.h"
#include "platforms/linux-desktop/SingleInstance.h"

namespace vantolux {
namespace {

struct LockNameCase {
    std::vector<std::string> arguments;
    const char* xscreensaverWindow;
    bool wayland;
    const char* waylandDisplay;
    const char* xDisplay;
    const char* name;  // "" for none
};

TEST(SingleInstanceTest, FullScreenSaversAndWallpapersTakeALockPerDisplay) {
    const LockNameCase cases[] = {
        {{"/s"}, nullptr, false, nullptr, ":0", "vantolux-saver-x11-:0.lock"},
        // A screen of the same X display is the same display.
        {{"/s"}, nullptr, false, nullptr, ":0.1", "vantolux-saver-x11-:0.lock"},
        {{"/t"}, nullptr, false, nullptr, "host:12.0", "vantolux-saver-x11-host:12.lock"},
        {{"/s"}, nullptr, true, "wayland-1", nullptr, "vantolux-saver-wayland-wayland-1.lock"},
        {{"/s"}, nullptr, true, "/run/user/1000/wayland-1", nullptr,
         "vantolux-saver-wayland-_run_user_1000_wayland-1.lock"},
        {{"/s"}, nullptr, true, nullptr, nullptr, "vantolux-saver-wayland-wayland-0.lock"},
        {{"--wallpaper"}, nullptr, true, "wayland-1", ":0", "vantolux-wallpaper-wayland-wayland-1.lock"},
        // XScreenSaver runs one per screen, each in its window: no lock.
        {{"-root"}, "0x400001", false, nullptr, ":0", ""},
        {{"-window-id", "0x400001"}, nullptr, false, nullptr, ":0", ""},
        {{}, "0x400001", false, nullptr, ":0", ""},
        {{"-window"}, nullptr, false, nullptr, ":0", ""},
        {{"/p", "0x400001"}, nullptr, false, nullptr, ":0", ""},
        {{"/c"}, nullptr, false, nullptr, ":0", ""},
        {{"/s"}, nullptr, false, nullptr, nullptr, ""},
        // --end names the lock of the run it ends.
        {{"--end"}, nullptr, false, nullptr, ":0", "vantolux-saver-x11-:0.lock"},
        {{"--end", "--wayland"}, nullptr, true, "wayland-1", ":0", "vantolux-saver-wayland-wayland-1.lock"},
        {{"--end", "--wallpaper"}, nullptr, true, "wayland-1", nullptr, "vantolux-wallpaper-wayland-wayland-1.lock"},
    };
    for (const LockNameCase& c : cases) {
        const SaverInvocation invocation = parseSaverArguments(c.arguments, c.xscreensaverWindow, 1);
        ASSERT_TRUE(invocation.error.empty()) << invocation.error;
        EXPECT_EQ(instanceLockName(invocation, c.wayland, c.waylandDisplay, c.xDisplay), c.name)
            << (c.arguments.empty() ? "" : c.arguments[0]);
    }
    EXPECT_EQ(instanceLockPath("x.lock", "/run/user/7"), "/run/user/7/x.lock");
    EXPECT_EQ(instanceLockPath("x.lock", nullptr), "/tmp/" + std::to_string(getuid()) + "-x.lock");
    EXPECT_EQ(instanceLockPath("x.lock", "relative"), "/tmp/" + std::to_string(getuid()) + "-x.lock");
}

TEST(SingleInstanceTest, TheLockIsHeldOnceAndFreedByItsHoldersEndEvenAKill) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("lock-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "saver.lock").string();
    {
        InstanceLock first(path);
        EXPECT_FALSE(first.heldElsewhere());
        EXPECT_GE(first.descriptor(), 0);
        InstanceLock second(path);
        EXPECT_TRUE(second.heldElsewhere());
    }
    EXPECT_FALSE(InstanceLock(path).heldElsewhere()) << "free once its holder is gone";

    // A holder killed outright (a crash, an out-of-memory kill) leaves no stale lock.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        InstanceLock held(path);
        if (write(ready[1], held.heldElsewhere() ? "n" : "y", 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(InstanceLock(path).heldElsewhere());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(InstanceLock(path).heldElsewhere());
    close(ready[0]);
    close(ready[1]);

    // --end: the holder gets SIGTERM (its id is in the file), and the lock is free after.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        InstanceLock held(path);
        if (write(ready[1], "y", 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_TRUE(endLockHolder(path, 5000));
    int status = 0;
    waitpid(holder, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(endLockHolder(path, 0)) << "nothing holds it: nothing to end";
    EXPECT_TRUE(endLockHolder((folder / "none.lock").string(), 0));
    close(ready[0]);
    close(ready[1]);

    // A lock that cannot be made at all does not stop the saver.
    InstanceLock nowhere((folder / "no-such-folder" / "saver.lock").string());
    EXPECT_FALSE(nowhere.heldElsewhere());
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vantolux
