#include "shell/Loader.h"

#include <exception>
#include <new>

#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "seams/LoadingDisplay.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"
#include "settings/FrameRateSetting.h"
#include "settings/RegistryPersistence.h"
#include "settings/SettingsNode.h"
#include "shell/MonitorViews.h"
#include "themes/Theme.h"

namespace vantolux {

namespace {

LoadOutcome readAll(const std::string& programPath, LoadingProgress* progress, RegistryStore& registry,
                    SettingsNode& settings) {
    PackageLocation location = openPackage(programPath);
    if (progress) progress->setRange(location.inflatedSize);
    PackageLayout layout;
    {
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                   location.inflatedSize, progress);
        SceneTables& s = scene();
        s.sceneFrame = kNoFrame;
        s.currentCamera = 0;
        PackageReadOptions options;
        options.readTheme = readTheme;
        options.layout = &layout;
        // The shell's own default, which the package's settings may change
        // (as the theme's constructor writes the theme's).
        writeSetting(settings, kMonitorsSetting, 1);
        readPackage(stream, settings, options);
    }
    buildRenderableModels();
    const std::vector<std::string> problems = validatePackage(scene(), layout);
    if (!problems.empty()) return {false, "the package is invalid: " + problems.front()};
    // Packages made before the frame cap get it too.
    defaultMaxFps(settings);
    loadRegistry(registry, settings, scene().playback.title);
    return {true, {}};
}

} // namespace

LoadOutcome loadScreenSaver(const std::string& programPath, LoadingProgress* progress, RegistryStore& registry,
                            SettingsNode& settings) {
    LoadOutcome outcome;
    try {
        outcome = readAll(programPath, progress, registry, settings);
    } catch (const NoPackageAppendedError& error) {
        outcome = {false, error.what(), true};
    } catch (const PackageError& error) {
        outcome = {false, error.what()};
    } catch (const std::bad_alloc&) {
        outcome = {false, "the package asks for more memory than there is"};
    } catch (const std::exception& error) {
        outcome = {false, error.what()};
    }
    if (!outcome.loaded) {
        // Nothing half-read may reach a window.
        releaseTheme();
        clearScene();
    }
    return outcome;
}

std::optional<std::string> noPackageAppended(const std::string& programPath) {
    try {
        openPackage(programPath);
    } catch (const NoPackageAppendedError& error) {
        return std::string(error.what());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string loadFailureDetail(const std::string& problem) { return "The screen saver could not be loaded: " + problem; }

std::string loadFailureMessage(const std::string& problem) {
    // Every way loading fails comes down to the saver's own file: what it
    // carries cannot be read or is not a usable scene.
    return "This screen saver's data is damaged or incomplete, so it cannot run. A fresh copy of the screen saver "
           "from its author will fix this.\n\n" +
           loadFailureDetail(problem);
}

} // namespace vantolux
