#pragma once
#include <optional>
#include <string>

namespace vantolux {

class LoadingProgress;
class RegistryStore;
class SettingsNode;

struct LoadOutcome {
    bool loaded = false;
    std::string problem;  // what went wrong, when not loaded
    // The program carries nothing at all: it is the bare runtime, not a
    // damaged saver.
    bool noPackage = false;
};

// The loading steps, in order: open the package at the end of `programPath`,
// report its inflated size as the progress range, read the scene, the theme,
// the playback block and the settings, build the renderable models, check the
// package, then merge the user's saved settings. Never throws: a package
// that cannot be read or is invalid comes back as a problem, with the scene
// cleared and no theme.
LoadOutcome loadScreenSaver(const std::string& programPath, LoadingProgress* progress, RegistryStore& registry,
                            SettingsNode& settings);

// When the program at `programPath` is the bare runtime (nothing appended to
// it), what the log says of it; else nothing. Cheap: it reads headers only,
// so a runner can skip the loading display for it.
std::optional<std::string> noPackageAppended(const std::string& programPath);

// What the user is told when loading failed: first in plain words what is
// wrong and what fixes it, then the technical detail (as the log has it).
std::string loadFailureMessage(const std::string& problem);
// The detail line alone, for the log.
std::string loadFailureDetail(const std::string& problem);

} // namespace vantolux
