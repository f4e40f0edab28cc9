#pragma once
// The desktop entry `--install` writes next to the XScreenSaver line on
// Linux: MATE's and Xfce's savers list the hacks they find in
// $XDG_DATA_HOME/applications/screensavers/ (and the system's folder).
#include <filesystem>
#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace vantolux::pack {

// The entry of the saver at `program` (a plain path) titled `title`; a title
// that is not UTF-8 or holds nothing visible is replaced by `fallback`.
std::string screensaverDesktopEntry(const std::string& title, const std::string& fallback,
                                    const std::filesystem::path& program);

// Writes `folder`/NAME.desktop and returns what uninstall needs: the file and
// the outermost folder this made (`earlier`, the record of an earlier install
// of the same name, keeps its own).
nlohmann::json installDesktopEntry(const std::filesystem::path& folder, const std::string& name,
                                   const std::string& title, const std::filesystem::path& program,
                                   const nlohmann::json& earlier, std::ostream& out);

// Removes the entry `record` names when it is `folder`/NAME.desktop, then the
// folders the install made while they are empty.
void uninstallDesktopEntry(const std::filesystem::path& folder, const std::string& name, const nlohmann::json& record,
                           std::ostream& out);

} // namespace vantolux::pack
