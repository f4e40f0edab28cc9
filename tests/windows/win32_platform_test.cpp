// The Windows implementations of the seams against the real system (run
// under Wine): the registry store with the settings persistence over it,
// display modes, the loading dialog's centring, and the window host's frame
// ticks when the display paces the swaps and its top-level window.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platforms/win32/WinDisplayModes.h"
#include "platforms/win32/WinLoadingDialog.h"
#include "platforms/win32/WinRegistryStore.h"
#include "platforms/win32/WinDpi.h"
#include "platforms/win32/WinWindowHost.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "view/win32/WindowTitle.h"

namespace vantolux {
namespace {

// A saver title of the test's own, whose key is removed before and after.
class RegistryFixture : public ::testing::Test {
protected:
    // The process id keeps two runs of this program at the same time apart. Tests within one run
    // share the title, so each of them depends on the key being removed before it starts.
    const std::string title = "Vantolux Windows Test " + std::to_string(GetCurrentProcessId());
    WinRegistryStore store;

    void SetUp() override { removeKey(); }
    void TearDown() override { removeKey(); }

    // RegDeleteTreeA takes the key with everything below it. Its result is ignored because a
    // missing key is the normal case when SetUp calls it. The test of a key deleted under open
    // handles also calls it halfway through.
    void removeKey() { RegDeleteTreeA(HKEY_CURRENT_USER, saverKeyPath(title).c_str()); }

    // Opens the saver's key, or one below it, through the Windows API and not through the store,
    // so that a check does not rest on the code it tests. A key that cannot be opened gives
    // nullptr; otherwise the caller has to close the handle.
    HKEY openSaverKey(const std::string& below = "") {
        std::string path = saverKeyPath(title);
        if (!below.empty()) path += "\\" + below;
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
        return key;
    }
};

// Saves one tree and loads it into another, so values and kinds have to come back from the
// registry.
TEST_F(RegistryFixture, SavedTreeLoadsBackWithKindsAndValues) {
    SettingsNode saved;
    writeSetting(saved, "Theme/Dynamics/Speed", 750);
    writeSetting(saved, "Debug/Log", 1);
    saved.path("Theme/Name").setString("Toy Box");
    saveRegistry(store, saved, title);

    SettingsNode loaded;
    // The different starting value makes the check meaningful: 750 can only appear if loading
    // replaces the 500 that is already there.
    writeSetting(loaded, "Theme/Dynamics/Speed", 500);
    loadRegistry(store, loaded, title);
    EXPECT_EQ(loaded.path("Theme/Dynamics/Speed").integer(), 750);
    EXPECT_EQ(loaded.path("Theme/Dynamics/Speed").kind(), SettingsNode::kInteger);
    EXPECT_EQ(loaded.path("Debug/Log").integer(), 1);
    EXPECT_EQ(loaded.path("Theme/Name").kind(), SettingsNode::kString);
    EXPECT_EQ(loaded.path("Theme/Name").string(), "Toy Box");
}

// Reads the saved values with the plain registry API, which pins down the stored types and sizes
// that a round trip through the store would not reveal.
TEST_F(RegistryFixture, KeysAreRealRegistryKeysWithDwordAndStringValues) {
    SettingsNode saved;
    writeSetting(saved, "Theme/Dynamics/Objects", 42);
    saved.path("Theme/Caption").setString("abc");
    saveRegistry(store, saved, title);

    HKEY key = openSaverKey("Theme\\Dynamics");
    ASSERT_NE(key, nullptr);
    // The size goes in as the room in the buffer and comes out as the number of bytes stored.
    DWORD type = 0, value = 0, size = sizeof(value);
    ASSERT_EQ(RegQueryValueExA(key, "Objects", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(value, 42u);
    RegCloseKey(key);

    key = openSaverKey("Theme");
    ASSERT_NE(key, nullptr);
    char text[16] = {};
    // The DWORD query left 4 in the size, so it has to be set to the 16 bytes of this buffer
    // before it is used again.
    size = sizeof(text);
    ASSERT_EQ(RegQueryValueExA(key, "Caption", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(size, 4u);  // the terminating zero is stored
    EXPECT_STREQ(text, "abc");
    RegCloseKey(key);
}

// A name of 300 characters must be passed over without ending the enumeration, while one of
// exactly 255 is still read. The long names are written directly into the key that saveRegistry
// created.
TEST_F(RegistryFixture, NamesLongerThan255CharactersAreSkippedAndTheRestIsRead) {
    SettingsNode saved;
    writeSetting(saved, "Theme/Dynamics/Size", 1);
    saveRegistry(store, saved, title);
    HKEY key = openSaverKey("Theme\\Dynamics");
    ASSERT_NE(key, nullptr);
    const DWORD one = 1, seven = 7;
    const std::string longName(300, 'x');
    const std::string longestName(255, 'y');
    ASSERT_EQ(RegSetValueExA(key, longName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, longestName.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4),
              ERROR_SUCCESS);
    // Speed and Size stand for ordinary values that have to survive wherever the enumeration
    // places the long name.
    ASSERT_EQ(RegSetValueExA(key, "Speed", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&seven), 4), ERROR_SUCCESS);
    RegCloseKey(key);

    SettingsNode loaded;
    loadRegistry(store, loaded, title);
    const SettingsNode& dynamics = loaded.path("Theme/Dynamics");
    EXPECT_EQ(dynamics.find(longName), nullptr);
    // Asserted, not just expected, since the next line dereferences the result.
    ASSERT_NE(dynamics.find(longestName), nullptr);
    EXPECT_EQ(dynamics.find(longestName)->integer(), 7);
    EXPECT_EQ(loaded.path("Theme/Dynamics/Speed").integer(), 7);
    EXPECT_EQ(loaded.path("Theme/Dynamics/Size").integer(), 1);
}

TEST_F(RegistryFixture, EnumeratingAKeyDeletedUnderItsHandleEnds) {
    SettingsNode saved;
    writeSetting(saved, "Theme/Dynamics/Size", 1);
    writeSetting(saved, "Theme/Logo/Speed", 2);
    saveRegistry(store, saved, title);
    // Both handles are opened while the keys still exist. They stay open through the removal, and
    // that is the state under test: one is used for listing subkeys, the other for listing values.
    const RegistryStore::Key theme = store.openKey(RegistryStore::kCurrentUser, saverKeyPath(title) + "\\Theme");
    const RegistryStore::Key dynamics =
        store.openKey(RegistryStore::kCurrentUser, saverKeyPath(title) + "\\Theme\\Dynamics");
    ASSERT_NE(theme, 0u);
    ASSERT_NE(dynamics, 0u);
    removeKey();

    // Every index of a deleted key fails alike: a skip here would make the
    // loader try the next index for ever.
    std::string name;
    RegistryValue value;
    // Before the removal, index 0 was a real entry in both keys and index 5 lay past what was
    // saved. Afterwards they must not differ.
    for (uint32_t index : {0u, 1u, 5u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(store.enumSubkey(theme, index, name), RegistryStore::Enumerated::kEnd);
        EXPECT_EQ(store.enumValue(dynamics, index, name, value), RegistryStore::Enumerated::kEnd);
    }
    store.closeKey(theme);
    store.closeKey(dynamics);
}

TEST(WinRegistryLongTitle, APartLongerThan255CharactersStillKeepsTheSettings) {
    WinRegistryStore store;
    // The 300 letters alone exceed the 255 characters Windows allows in one key name. What the
    // test asks for is that saving and loading agree on the key they use.
    const std::string title = std::string(300, 'L') + std::to_string(GetCurrentProcessId());
    SettingsNode saved;
    writeSetting(saved, "Theme/Logo/Speed", 321);
    saveRegistry(store, saved, title);

    SettingsNode loaded;
    loadRegistry(store, loaded, title);
    // This test has no fixture to clean up after it, so it deletes its key itself, as soon as
    // loading is done.
    RegDeleteTreeA(HKEY_CURRENT_USER, saverKeyPath(title).c_str());
    EXPECT_EQ(readSetting(loaded, "Theme/Logo/Speed"), 321);
}

TEST_F(RegistryFixture, BackslashInTheTitleNamesADeeperKeyBelowTheSaversKey) {
    SettingsNode saved;
    writeSetting(saved, "Debug/Log", 1);
    // The backslash splits the title into two key levels. Inner therefore lies below the fixture's
    // own key, and the fixture's removal covers it too.
    const std::string deeper = title + "\\Inner";
    saveRegistry(store, saved, deeper);
    HKEY key = openSaverKey("Inner\\Debug");
    EXPECT_NE(key, nullptr);
    // The expectation above does not end the test when it fails, so the handle may be null here.
    if (key) RegCloseKey(key);
}

// Loading from a key that does not exist must leave earlier values alone, here the 500, and must
// not create the key as a side effect.
TEST_F(RegistryFixture, MissingKeyLoadsNothing) {
    SettingsNode loaded;
    writeSetting(loaded, "Theme/Dynamics/Speed", 500);
    loadRegistry(store, loaded, title);
    EXPECT_EQ(loaded.path("Theme/Dynamics/Speed").integer(), 500);
    EXPECT_EQ(openSaverKey(), nullptr);
}

TEST(WinRegistryStore, PathsWithEmptyPartsAreRefused) {
    WinRegistryStore store;
    // The empty part comes first, last and in the middle, in that order. Refusal means handle 0
    // from opening and from creating alike.
    for (const char* path : {"\\Software", "Software\\", "Software\\\\Vantolux"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(store.openKey(RegistryStore::kCurrentUser, path), 0u);
        EXPECT_EQ(store.createKey(RegistryStore::kCurrentUser, path, kRegistryKeyClass), 0u);
    }
}

TEST(WinDisplayModes, CurrentModeAndListDescribeARealScreen) {
    WinDisplayModes display;
    const DisplayModeSettings current = display.currentMode();
    // GetSystemMetrics gives the size of the primary screen, which serves as an independent source
    // for the comparison.
    EXPECT_EQ(current.width, uint32_t(GetSystemMetrics(SM_CXSCREEN)));
    EXPECT_EQ(current.height, uint32_t(GetSystemMetrics(SM_CYSCREEN)));
    DisplayModeSettings first;
    ASSERT_TRUE(display.modeAt(0, first));
    EXPECT_GT(first.width, 0u);
    EXPECT_GT(first.bitDepth, 0u);
    // The current mode can always be set again.
    EXPECT_TRUE(display.testMode(current));
}

TEST(CentreWindow, CentresOnTheDesktopKeepingTheSize) {
    // The window starts at 3, 5, away from the centre, so a call that did nothing would be
    // noticed. A plain WS_POPUP has no frame, which makes the outer size exactly 200 x 100.
    HWND window = CreateWindowExA(0, "STATIC", "centre me", WS_POPUP, 3, 5, 200, 100, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    centreWindow(window);
    RECT desktop{}, own{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &own);
    EXPECT_EQ(own.right - own.left, 200);
    EXPECT_EQ(own.bottom - own.top, 100);
    // On a desktop of 1920 x 1080 with its corner at 0, 0 this gives left (1920 - 200) / 2 = 860
    // and top (1080 - 100) / 2 = 490.
    EXPECT_EQ(own.left, desktop.left + ((desktop.right - desktop.left) - 200) / 2);
    EXPECT_EQ(own.top, desktop.top + ((desktop.bottom - desktop.top) - 100) / 2);
    DestroyWindow(window);
}

// Counts its frame ticks; everything else gets the system's handling.
class TickCounter final : public WindowProcedure {
public:
    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // The count does not ask which timer id the message carries, so GLWindow sets its own
        // timer too slow to add to it.
        if (message == WM_TIMER) ++ticks;
        return DefWindowProcA(HWND(window), message, wParam, lParam);
    }
    int ticks = 0;
};

// A window of the host with an OpenGL context current on it, as the saver's
// window has once it handled its creation.
struct GLWindow {
    // The order matters: the class has to exist before the window, and the window needs its pixel
    // format before a context can be created for it. Failures are not checked here; the tests
    // assert on the window and the context.
    explicit GLWindow(WinWindowHost& host) : host(host) {
        host.registerWindowClass();
        window = host.createFullScreenWindow(0, 64, 64, procedure);
        device = GetDC(HWND(window));
        PIXELFORMATDESCRIPTOR format{};
        format.nSize = sizeof format;
        format.nVersion = 1;
        format.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        format.iPixelType = PFD_TYPE_RGBA;
        format.cColorBits = 24;
        SetPixelFormat(device, ChoosePixelFormat(device, &format), &format);
        context = wglCreateContext(device);
        wglMakeCurrent(device, context);
        // A timer far slower than the test: every tick seen is the host's own.
        host.startTimer(window, 7, 100000);
        // Handles what creating the window left in the queue, so that it does not disturb the
        // first measured idle.
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    }
    // Undoes the constructor in reverse: the context is released before it is deleted, and the
    // window goes before its class, because Windows does not unregister a class that still has
    // windows. The body runs before the members are destroyed, so the procedure outlives the
    // window that calls it.
    ~GLWindow() {
        wglMakeCurrent(nullptr, nullptr);
        if (context) wglDeleteContext(context);
        ReleaseDC(HWND(window), device);
        host.destroyWindow(window);
        host.unregisterWindowClass();
    }
    // Milliseconds one idle of at most `milliseconds` took.
    DWORD timedIdle(uint32_t milliseconds) {
        // GetTickCount advances in steps of roughly 10 to 16 ms, which is why the tests leave a
        // wide margin around the times they ask for. The unsigned subtraction stays right when the
        // counter wraps.
        const DWORD start = GetTickCount();
        host.idle(milliseconds);
        return GetTickCount() - start;
    }

    // Only a reference, so a test has to declare its host before the GLWindow.
    WinWindowHost& host;
    TickCounter procedure;
    uintptr_t window = 0;
    HDC device = nullptr;
    HGLRC context = nullptr;
};

TEST(WinWindowHostPacing, ASwapThatWaitedForTheDisplayIsFollowedByTheNextTickAtOnce) {
    WinWindowHost host;
    GLWindow gl(host);
    ASSERT_NE(gl.window, 0u);
    ASSERT_NE(gl.context, nullptr);
    const bool paced = host.paceSwapsByDisplay(gl.window);
    std::printf("display pacing %s\n", paced ? "available" : "unavailable");
    if (!paced) GTEST_SKIP() << "neither the compositor's flush nor the swap interval is offered here";
    host.swapBuffers(gl.window);
    // With 2000 ms allowed, returning in under 1000 shows that the wait was cut short, with ample
    // room for a slow machine.
    EXPECT_LT(gl.timedIdle(2000), 1000u) << "the swap's wait was the frame's wait";
    EXPECT_EQ(gl.procedure.ticks, 1);
    // Without a swap the wait runs its course and ends with the tick.
    EXPECT_GE(gl.timedIdle(60), 40u);
    EXPECT_EQ(gl.procedure.ticks, 2);
}

// The counterpart without paceSwapsByDisplay: the swap must not shorten the idle after it. Of the
// 60 ms asked for, at least 40 have to be measured.
TEST(WinWindowHostPacing, WithoutDisplayPacingASwapLeavesTheWaitAsAsked) {
    WinWindowHost host;
    GLWindow gl(host);
    ASSERT_NE(gl.window, 0u);
    host.swapBuffers(gl.window);
    EXPECT_GE(gl.timedIdle(60), 40u);
    EXPECT_EQ(gl.procedure.ticks, 1) << "a wait that runs out is the tick";
}

// Answers every message the system's way; remembers the WM_SIZE it was given.
class PlainProcedure final : public WindowProcedure {
public:
    explicit PlainProcedure(WindowHost& host) : host_(host) {}
    intptr_t windowHandler(uintptr_t window, uint32_t message, uintptr_t wParam, intptr_t lParam) override {
        // WM_SIZE packs the client size into lParam, the width in the low word and the height in
        // the high word.
        if (message == WM_SIZE) sized = {uint32_t(LOWORD(lParam)), uint32_t(HIWORD(lParam))};
        return host_.defaultHandling(window, message, wParam, lParam);
    }
    ClientSize sized;

private:
    WindowHost& host_;
};

TEST(WinWindowHost, ATopLevelWindowHasACaptionItsLogicalSizeAUnicodeTitleAndFollowsTheDpi) {
    WinWindowHost host;
    host.registerWindowClass();
    PlainProcedure procedure(host);
    const uintptr_t window = host.createTopLevelWindow(320, 240, procedure);
    ASSERT_NE(window, 0u);
    const HWND handle = reinterpret_cast<HWND>(window);
    EXPECT_EQ(GetAncestor(handle, GA_ROOT), handle);
    const LONG_PTR style = GetWindowLongPtrA(handle, GWL_STYLE);
    EXPECT_FALSE(style & WS_CHILD);
    // WS_CAPTION consists of two bits, one of which is the plain border. Comparing the whole mask
    // keeps a window with only a border from passing.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_THICKFRAME);
    // 320 x 240 logical pixels, at the DPI of the monitor it opened on.
    const uint32_t dpi = windowDpi(window);
    EXPECT_TRUE(IsWindowVisible(handle));
    // At a DPI of 144, for example, the client area has to be 480 x 360 physical pixels.
    EXPECT_EQ(host.clientSize(window).width, physicalPixels(320, dpi)) << dpi;
    EXPECT_EQ(host.clientSize(window).height, physicalPixels(240, dpi)) << dpi;
    // The procedure must have been told this size by WM_SIZE already, not just be able to query
    // it.
    EXPECT_EQ(procedure.sized.width, physicalPixels(320, dpi));
    // The live view's title, a file named in a script outside the code page.
    view::setWindowTitle(window, "\u6f22\u5b57 \u00e4.json - frame 1/20");
    // What the window keeps and draws (GetWindowTextW would ask the ANSI
    // procedure, which answers in the code page).
    wchar_t title[64] = {};
    InternalGetWindowText(handle, title, 64);
    EXPECT_STREQ(title, L"\u6f22\u5b57 \u00e4.json - frame 1/20");
    // Moved to a monitor at 200 %, it takes the rectangle Windows suggests,
    // and the view hears of its new size as of any other.
    RECT suggested{40, 50, 40 + 700, 50 + 560};
    // SendMessageA returns only after the window has handled the message, so the new rectangle can
    // be read straight away. The DPI is passed for both axes, and 192 is twice the normal 96.
    EXPECT_EQ(SendMessageA(handle, 0x02E0, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested)), 0);
    RECT now{};
    GetWindowRect(handle, &now);
    EXPECT_EQ(now.left, 40);
    EXPECT_EQ(now.top, 50);
    EXPECT_EQ(now.right - now.left, 700);
    EXPECT_EQ(now.bottom - now.top, 560);
    // The suggested 700 x 560 includes the frame, so the reported size is compared with the client
    // area and not with that rectangle.
    RECT client{};
    GetClientRect(handle, &client);
    EXPECT_EQ(procedure.sized.width, uint32_t(client.right));
    EXPECT_EQ(procedure.sized.height, uint32_t(client.bottom));
    host.destroyWindow(window);
    host.unregisterWindowClass();
}

TEST(WinDpi, LogicalPixelsScaleWithTheDpiRoundedToTheNearest) {
    struct Case {
        uint32_t logical;
        uint32_t dpi;
        uint32_t physical;
    };
    // The result is logical * dpi / 96, rounded: 641 at 144 is 961.5 and becomes 962, 3 at 120 is
    // 3.75 and becomes 4. A DPI of 0 leaves the size unscaled. The last case has a result too
    // large for 16 bits.
    const Case cases[] = {{640, 96, 640},  {640, 120, 800},  {640, 144, 960}, {640, 192, 1280}, {480, 288, 1440},
                          {641, 144, 962}, {1, 168, 2},      {3, 120, 4},     {480, 0, 480},    {0, 192, 0},
                          {65535, 480, 327675}};
    for (const Case& c : cases)
        EXPECT_EQ(physicalPixels(c.logical, c.dpi), c.physical) << c.logical << " at " << c.dpi;
    // The frame and caption come on top of the client area, at 200 % no
    // thinner than at 100 %.
    const OuterSize normal = outerSizeForClient(640, 480, WS_OVERLAPPEDWINDOW, 0, 96);
    const OuterSize doubled = outerSizeForClient(1280, 960, WS_OVERLAPPEDWINDOW, 0, 192);
    EXPECT_GT(normal.width, 640u);
    EXPECT_GT(normal.height, 480u);
    // Subtracting the client size leaves the share of the frame and caption, and only that is
    // compared between the two DPI values.
    EXPECT_GE(doubled.width - 1280, normal.width - 640);
    EXPECT_GE(doubled.height - 960, normal.height - 480);
}

} // namespace
} // namespace vantolux
