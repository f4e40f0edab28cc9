#pragma once
// UTF-8, the programs' text everywhere, and the UTF-16 of the Windows API
// (Windows builds only).
#include <string>

namespace vantolux {

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

} // namespace vantolux
