#pragma once
// The OpenGL driver dialog (template 102): what the live preview's driver
// reports, a switch per extension the renderer can use, and the colour depth
// textures are handed over in. OK writes the switches into the enabled
// capabilities at once and into the settings tree, which reaches the registry
// only when the configuration dialog ends with OK.
#include <cstddef>
#include <cstdint>

namespace vantolux {

constexpr int kOpenGLDriverDialogTemplate = 102;

// Control identifiers of the dialog.
namespace driver_dialog {
constexpr int kExtensionsBox = 1009;
constexpr int kVendor = 1050;
constexpr int kRenderer = 1051;
constexpr int kVersion = 1052;
constexpr int kDriverDefaultDepth = 1000;
constexpr int k32BitDepth = 1001;
constexpr int k16BitDepth = 1002;
} // namespace driver_dialog

// The check box of each extension, in the order of glExtensions().
int driverDialogCheckBox(size_t extensionIndex);

// Handles WM_INITDIALOG and WM_COMMAND (returns 1) through the installed dialog
// seam, against the GL context current on the calling thread; every other
// message returns 0.
intptr_t openGLDriverDialogProcedure(uintptr_t dialog, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace vantolux
