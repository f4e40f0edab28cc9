#pragma once
// The parts of a run every platform shares: the arguments, the first load,
// and the loop over a window host the platform made.
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "seams/WindowHost.h"
#include "view/FolderWatch.h"
#include "view/ViewOptions.h"
#include "view/ViewWindow.h"

namespace vantolux::view {

struct ViewPlatform {
    WindowHost& host;
    FolderWatch& watch;
    uintptr_t desktop;  // the parent of the view's top-level window
    WindowActions actions;
    // Makes the view's window where a child of `desktop` is no top-level
    // window (Windows); unset, the host's child of `desktop` is the window.
    std::function<uintptr_t(uint32_t width, uint32_t height, WindowProcedure& procedure)> createWindow;
    // Called once the window is made (accepting dropped files, say).
    std::function<void(uintptr_t window)> windowMade;
};

// Reads the arguments; returns an exit status when the run ends here (help,
// usage error), else nothing with `options` set.
std::optional<int> readViewArguments(const std::vector<std::string>& arguments, ViewOptions& options,
                                     std::ostream& out, std::ostream& err);

// Loads FILE, opens the window, plays and follows edits until it is closed.
// The platform's GL seams are set already. Returns the exit status; a load
// still running when the window closes is not waited for: the process ends
// here.
int runView(const ViewOptions& options, ViewPlatform& platform, std::ostream& out, std::ostream& err);

} // namespace vantolux::view
