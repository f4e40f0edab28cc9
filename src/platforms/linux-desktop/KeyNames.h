#pragma once
#include <cstdint>

namespace vantolux {

// The Windows virtual-key code of a key symbol (X11's keysyms, which xkbcommon
// uses too): letters and digits as their upper-case character, and the keys
// the tools answer; 0 for others.
uint32_t virtualKeyOf(unsigned long keysym);

} // namespace vantolux
