#pragma once
// What a dropped file arrives as on X11 and Wayland: a text/uri-list.
#include <string>

namespace vantolux::view {

// The first file:// URI of a text/uri-list as a local path (percent escapes
// decoded); empty when there is none.
std::string firstFileOfUriList(const std::string& list);

} // namespace vantolux::view
