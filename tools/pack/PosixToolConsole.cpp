// POSIX tools always speak through their standard streams.
#include "pack/ToolConsole.h"

namespace vantolux::pack {

ToolConsole systemToolConsole() { return {}; }

} // namespace vantolux::pack
