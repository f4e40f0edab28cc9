#pragma once
// Identifiers of the standard dialog buttons (IDOK, IDCANCEL) as plain
// numbers, shared by the platform-neutral dialog procedures and their hosts.
#include <cstdint>

namespace vantolux {

constexpr int kDialogOk = 1;
constexpr int kDialogCancel = 2;

} // namespace vantolux
