#pragma once
// The record an install keeps next to the saver (NAME.install, JSON): what
// the install changed, so --uninstall undoes exactly that, and the title of
// the package it came from, so another package's install is not taken over
// by accident. It is written before the changes it names (and again after
// them), and removed only once everything it names was undone.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace vantolux::pack {

// The record at `path`: an empty object when there is none. Throws when it
// cannot be read or is not a JSON object.
nlohmann::json readInstallRecord(const std::filesystem::path& path);

// The record file of the saver installed under `name`.
std::filesystem::path installRecordOf(const std::filesystem::path& folder, const std::string& name);

// The installed names of every record in `folder`, sorted; none when the
// folder does not exist.
std::vector<std::string> recordedNames(const std::filesystem::path& folder);

// Throws when `record` (of the install under `name`) came from a package of
// another title, unless `replace`.
void requireSamePackage(const nlohmann::json& record, const std::string& name, const std::string& title, bool replace);

struct FoundInstall {
    std::string name;             // the installed name
    std::filesystem::path path;   // its record file
    nlohmann::json record;
};

// The install that `nameOrTitle` names in `folder`: its installed name, or
// the title of the package it was installed from. Throws when no record
// names it, or when two titles match.
FoundInstall findInstall(const std::filesystem::path& folder, const std::string& nameOrTitle);

} // namespace vantolux::pack
