#pragma once
// What the view's window does on Windows beyond the host: full screen on
// F11, and files dropped onto it from Explorer.
#include <cstdint>
#include <string>

namespace vantolux::view {

// Between the captioned window and a borderless one covering its monitor.
void toggleFullScreen(uintptr_t window);
// The window takes files dropped onto it (WM_DROPFILES).
void acceptDroppedFiles(uintptr_t window);
// The first file of a WM_DROPFILES handle, as UTF-8; the drop is done with.
std::string droppedFile(uintptr_t drop);

} // namespace vantolux::view
