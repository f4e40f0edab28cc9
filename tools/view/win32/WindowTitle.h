#pragma once
// The view's title on Windows: UTF-8 text as the caption of its window.
#include <cstdint>
#include <string>

namespace vantolux::view {

void setWindowTitle(uintptr_t window, const std::string& title);

} // namespace vantolux::view
