#pragma once
// The runtime started as a screen saver with no scene appended to it: a user
// picked the bare program itself. It says once what it is and how to make a
// saver, and from then on ends quietly each time the screen saver starts.
#include <string>

namespace vantolux {

class MessageBoxSeam;
class RegistryStore;

// Where it is noted that the user has been told: a value under the
// program's own key, beside the savers' settings.
constexpr const char* kProgramKey = "Software\\Vantolux";
constexpr const char* kBareRuntimeToldValue = "BareRuntimeExplained";

// What the user is told, in the user's terms.
std::string bareRuntimeMessage();

// Tells the user (always when `whenToldBefore`, as for the configuration a
// user asked for; else only the first time) and notes that it was told; a
// time it stays quiet is logged.
void tellBareRuntime(RegistryStore& registry, MessageBoxSeam& messageBox, bool whenToldBefore);

} // namespace vantolux
