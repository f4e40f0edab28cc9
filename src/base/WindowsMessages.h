#pragma once
// The Windows message and notification values the platform-neutral code
// handles. Window and dialog procedures take messages as plain numbers with
// these values on every platform: the Windows host forwards real messages,
// other hosts and the tests send the same numbers. The names differ from the
// Windows macros so this header can sit beside <windows.h>.
#include <cstdint>

namespace vantolux {

constexpr uint32_t kWmInitDialog = 0x0110;
constexpr uint32_t kWmCommand = 0x0111;
constexpr uint32_t kWmHScroll = 0x0114;

// Notification codes, in the high word of a command message's wParam.
constexpr uint32_t kBnClicked = 0;
constexpr uint32_t kCbnSelChange = 1;

// BM_GETSTATE bit of a ticked check box or radio button.
constexpr uint32_t kBstChecked = 0x0001;

// wParam of a command message: control identifier in the low word, notification code
// in the high word.
constexpr uint32_t commandControl(uintptr_t wParam) { return uint32_t(wParam) & 0xFFFFu; }
constexpr uint32_t commandNotification(uintptr_t wParam) { return (uint32_t(wParam) >> 16) & 0xFFFFu; }
constexpr uintptr_t makeCommandParam(uint32_t control, uint32_t notification) {
    return uintptr_t((notification & 0xFFFFu) << 16 | (control & 0xFFFFu));
}

// Window messages of the screen-saver window and the run loop.
constexpr uint32_t kWmNull = 0x0000;
constexpr uint32_t kWmCreate = 0x0001;
constexpr uint32_t kWmDestroy = 0x0002;
constexpr uint32_t kWmSize = 0x0005;
constexpr uint32_t kWmPaint = 0x000F;
constexpr uint32_t kWmClose = 0x0010;
constexpr uint32_t kWmQuit = 0x0012;
constexpr uint32_t kWmEraseBkgnd = 0x0014;
constexpr uint32_t kWmShowWindow = 0x0018;
constexpr uint32_t kWmActivateApp = 0x001C;
constexpr uint32_t kWmDisplayChange = 0x007E;
constexpr uint32_t kWmKeyDown = 0x0100;
constexpr uint32_t kWmTimer = 0x0113;
constexpr uint32_t kWmMouseMove = 0x0200;
constexpr uint32_t kWmLButtonDown = 0x0201;
constexpr uint32_t kWmLButtonUp = 0x0202;
constexpr uint32_t kWmLButtonDblClk = 0x0203;
constexpr uint32_t kWmRButtonDown = 0x0204;
constexpr uint32_t kWmMButtonDown = 0x0207;
constexpr uint32_t kWmMButtonUp = 0x0208;
constexpr uint32_t kWmMouseWheel = 0x020A;
constexpr uint32_t kWmParentNotify = 0x0210;
// wParam: a handle the platform reads the dropped files' names from.
constexpr uint32_t kWmDropFiles = 0x0233;
constexpr uint32_t kWmPowerBroadcast = 0x0218;
constexpr uint32_t kWmUser = 0x0400;
constexpr uint32_t kWmApp = 0x8000;

// WM_POWERBROADCAST wParam: the computer is about to suspend.
constexpr uint32_t kPbtApmSuspend = 4;
// WM_POWERBROADCAST wParam: a power setting the window registered for
// changed; lParam points to a PowerBroadcastSetting.
constexpr uint32_t kPbtPowerSettingChange = 0x8013;

// POWERBROADCAST_SETTING: the setting's GUID in its memory layout, the data's
// length, then the data.
struct PowerBroadcastSetting {
    uint8_t setting[16];
    uint32_t dataLength;
    uint8_t data[4];
};
// GUID_CONSOLE_DISPLAY_STATE {6FE69556-704A-47A0-8F24-C28D936FDA47} as its
// bytes lie in memory; its data is a DWORD: 0 off, 1 on, 2 dimmed.
constexpr uint8_t kConsoleDisplayState[16] = {0x56, 0x95, 0xE6, 0x6F, 0x4A, 0x70, 0xA0, 0x47,
                                              0x8F, 0x24, 0xC2, 0x8D, 0x93, 0x6F, 0xDA, 0x47};
constexpr uint32_t kDisplayStateOff = 0;
constexpr uint32_t kDisplayStateOn = 1;

// The display-state notice as Windows hands it to a window that registered
// for it; hosts of other systems build it from their own power reports.
constexpr PowerBroadcastSetting displayStateSetting(bool off) {
    PowerBroadcastSetting setting{};
    for (int i = 0; i < 16; ++i) setting.setting[i] = kConsoleDisplayState[i];
    setting.dataLength = sizeof(uint32_t);
    const uint32_t state = off ? kDisplayStateOff : kDisplayStateOn;
    // Little-endian, as the DWORD lies in memory on every target.
    for (int i = 0; i < 4; ++i) setting.data[i] = uint8_t(state >> (8 * i));
    return setting;
}

// WM_SIZE wParam: the window was minimised.
constexpr uint32_t kSizeMinimized = 1;

// lParam of WM_SIZE and WM_MOUSEMOVE: x or width in the low word, y or height
// in the high word, both unsigned.
constexpr uint32_t lowWord(intptr_t lParam) { return uint32_t(uintptr_t(lParam)) & 0xFFFFu; }
constexpr uint32_t highWord(intptr_t lParam) { return (uint32_t(uintptr_t(lParam)) >> 16) & 0xFFFFu; }
constexpr intptr_t makePointParam(uint32_t low, uint32_t high) {
    return intptr_t((high & 0xFFFFu) << 16 | (low & 0xFFFFu));
}
// A pointer's x and y in a mouse message's lParam are signed words: left of
// or above the window (a drag held past its edge) they are negative.
constexpr int pointX(intptr_t lParam) { return int16_t(uint16_t(lowWord(lParam))); }
constexpr int pointY(intptr_t lParam) { return int16_t(uint16_t(highWord(lParam))); }

// wParam of WM_MOUSEMOVE with the left button, Shift or the middle button held.
constexpr uint32_t kMkLButton = 0x0001;
constexpr uint32_t kMkShift = 0x0004;
constexpr uint32_t kMkMButton = 0x0010;
// One notch of the wheel; wParam of WM_MOUSEWHEEL has the turn as a signed
// word in its high half (positive: away from the user).
constexpr int kWheelDelta = 120;
constexpr uintptr_t makeWheelParam(int turn) { return uintptr_t(uint32_t(uint16_t(int16_t(turn))) << 16); }

} // namespace vantolux
