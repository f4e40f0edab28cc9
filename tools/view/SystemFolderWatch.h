#pragma once
// The platform's own FolderWatch (inotify on Linux, directory change
// notifications on Windows): each implementation file defines this.
#include <memory>

#include "view/FolderWatch.h"

namespace vantolux::view {

std::unique_ptr<FolderWatch> makeSystemFolderWatch();

} // namespace vantolux::view
