#pragma once
// A whole screen-saver platform without a screen, for the shell's tests: a
// recording window host whose windows are OSMesa surfaces, a fixed display,
// an in-memory registry, a loading display that runs at once, and a message
// box that only records. The log's console echo is captured.
#include <memory>
#include <string>
#include <vector>

#include "platforms/headless/FixedDisplayModes.h"
#include "platforms/headless/ImmediateLoadingDisplay.h"
#include "settings/MemoryRegistryStore.h"
#include "platforms/headless/OSMesaGLLoader.h"
#include "platforms/headless/OSMesaPixelFormatDriver.h"
#include "platforms/headless/RecordingMessageBox.h"
#include "platforms/headless/RecordingWindowHost.h"
#include "settings/SettingsNode.h"
#include "shell/Runners.h"
#include "support/TestSupport.h"

namespace vantolux::test {

// The modes every stage's display offers, and its desktop mode.
std::vector<DisplayModeSettings> stageDisplayModes();
DisplayModeSettings stageDesktopMode();

class ShellStage {
public:
    ShellStage();
    ~ShellStage();
    ShellStage(const ShellStage&) = delete;
    ShellStage& operator=(const ShellStage&) = delete;

    // How many captured log lines contain `text`.
    size_t linesContaining(const std::string& text) const;

    // The platform of a run reading the package from `programPath`.
    ShellPlatform platform(const std::string& programPath = {});

    RecordingWindowHost windows;
    FixedDisplayModes display;
    MemoryRegistryStore registry;
    ImmediateLoadingDisplay loading;
    RecordingMessageBox messageBox;
    SettingsNode settings;
    LogCapture log;
    SceneGuard sceneGuard;
    std::vector<uintptr_t> configured;  // owners the configuration ran with

private:
    OSMesaPixelFormatDriver driver_;
    OSMesaGLLoader loader_;
};

// Writes a screen saver into `file`: a few bytes standing for the runtime,
// then the package of `parts` as a container.
void writeSaver(const TempFile& file, const PackageParts& parts);

} // namespace vantolux::test
