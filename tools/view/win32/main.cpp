// vantolux-view on Windows: the live view in a captioned WGL window. FILE
// alone is what a file dropped onto the program in Explorer gives; started
// that way, a failure is said in a message box. Started with nothing (from
// the Start menu), it asks for the file with the Open dialog.
#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Log.h"
#include "pack/CommandLine.h"
#include "pack/ToolConsole.h"
#include "platforms/win32/WglLoader.h"
#include "platforms/win32/WglPixelFormatDriver.h"
#include "platforms/win32/WinClock.h"
#include "platforms/win32/WinMessageBox.h"
#include "platforms/win32/WinWindowHost.h"
#include "render/OpenGL.h"
#include "seams/Clock.h"
#include "view/SystemFolderWatch.h"
#include "view/ViewRun.h"
#include "view/win32/OpenFileDialog.h"
#include "view/win32/WindowActions.h"
#include "view/win32/WindowTitle.h"

using namespace vantolux;

namespace {

int runWindowsView(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    view::ViewOptions options;
    if (const std::optional<int> status = view::readViewArguments(arguments, options, out, err)) return *status;
    // The runtime's trace only when asked for, as the saver does: standard
    // output says what the view did (reloads, saved frames).
    if (!std::getenv("VANTOLUX_TRACE")) Log::setConsole(nullptr);
    int status = view::kExitFailed;
    WinClock clock;
    installClock(&clock);
    WglPixelFormatDriver driver;
    WglLoader loader;
    WinMessageBox messageBox;
    OpenGL::setPlatform(&driver, &loader, &messageBox);
    {
        WinWindowHost host;
        host.registerWindowClass();
        const std::unique_ptr<view::FolderWatch> watch = view::makeSystemFolderWatch();
        view::ViewPlatform platform{host, *watch, 0,
                                    {view::setWindowTitle, view::toggleFullScreen, view::droppedFile},
                                    [&host](uint32_t width, uint32_t height, WindowProcedure& procedure) {
                                        return host.createTopLevelWindow(width, height, procedure);
                                    },
                                    view::acceptDroppedFiles};
        status = view::runView(options, platform, out, err);
        host.unregisterWindowClass();
    }
    OpenGL::setPlatform(nullptr, nullptr, nullptr);
    installClock(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments = pack::commandLineArguments(argc, argv);
    if (arguments.empty()) {
        const std::optional<std::string> chosen = view::askForFileToView();
        // Cancelling the dialog is no failure.
        if (!chosen) return view::kExitOk;
        arguments.push_back(*chosen);
    }
    return pack::runReporting(
        pack::systemToolConsole(), "vantolux-view", pack::ReportWhen::kOnFailure,
        [&](std::ostream& out, std::ostream& err) { return runWindowsView(arguments, out, err); }, std::cout,
        std::cerr);
}
