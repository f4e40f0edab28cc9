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

} // namespace vantolux
