#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vantolux::pack {

// The XScreenSaver description of a saver made from `package` and installed
// under the program name `program`: a slider (0 to 1000) for every integer
// setting under Theme/ in its settings block and a check box for shadows, each passing --set with
// the chosen value, and -root to draw where XScreenSaver says. Defaults are
// the package's own values. Throws when a setting's name is not one plain
// word (letters, digits, '_', '-', '.', and '/' between names).
// Text for an XML attribute or element: markup characters escaped, tab and
// line ends as references (so that an attribute keeps them), and control
// characters (which XML 1.0 cannot carry, not even as references) and bytes
// that are not UTF-8 replaced by U+FFFD.
std::string xmlText(const std::string& text);

std::string xscreensaverConfig(const std::vector<uint8_t>& package, const std::string& program);

} // namespace vantolux::pack
