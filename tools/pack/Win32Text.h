#pragma once
// UTF-8, the tools' text everywhere, and the UTF-16 of the Windows API.
#include <string>

namespace vantolux::pack {

std::string utf8(const std::wstring& text);
std::wstring wide(const std::string& text);

} // namespace vantolux::pack
