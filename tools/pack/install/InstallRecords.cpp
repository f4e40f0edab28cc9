/*
 * Reads, lists and looks up the JSON records that stand beside installed savers. A record's file
 * name carries the installed name and its "title" field the package, so a lookup tries the file
 * name first and searches the titles only after that. Writing and removing records is left to the
 * installer.
 */
#include "pack/install/InstallRecords.h"

#include <algorithm>
#include <stdexcept>

#include "pack/install/InstallFiles.h"

namespace vantolux::pack {

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecordExtension = ".install";

} // namespace

nlohmann::json readInstallRecord(const fs::path& path) {
    const std::optional<std::string> text = readWholeFile(path);
    if (!text) return nlohmann::json::object();
    // Stays null when parsing throws, so broken JSON and valid JSON of another kind both end in
    // the error below.
    nlohmann::json record;
    try {
        record = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::exception&) {
    }
    if (!record.is_object())
        throw std::runtime_error("the install record '" + pathText(path) +
                                 "' is damaged; remove it and the saver next to it, then install again");
    return record;
}

// Appends the extension instead of replacing one: "a.b" becomes "a.b.install", and taking the stem
// of that gives "a.b" back.
fs::path installRecordOf(const fs::path& folder, const std::string& name) {
    return folder / utf8Path(name + kRecordExtension);
}

std::vector<std::string> recordedNames(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // A folder that cannot be opened sets the error and ends the loop before its first step, which
    // gives an empty list.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == kRecordExtension) names.push_back(pathText(it->path().stem()));
    // Directory order is unspecified, so sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void requireSamePackage(const nlohmann::json& record, const std::string& name, const std::string& title, bool replace) {
    const nlohmann::json owner = record.value("title", nlohmann::json());
    // A record without a text title, such as the empty object of a first install, has no owner to
    // protect.
    if (replace || !owner.is_string() || owner.get<std::string>() == title) return;
    throw std::runtime_error("'" + name + "' is installed from another package (\"" + owner.get<std::string>() +
                             "\"); uninstall it first, or install with --replace to put this one in its place");
}

// An exact installed name wins even when another package has that text as its title. A damaged
// record found by name throws, while in the title search it is skipped.
FoundInstall findInstall(const fs::path& folder, const std::string& nameOrTitle) {
    const fs::path exact = installRecordOf(folder, nameOrTitle);
    std::error_code error;
    if (fs::is_regular_file(exact, error)) return {nameOrTitle, exact, readInstallRecord(exact)};
    std::vector<FoundInstall> matches;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (path.extension() != kRecordExtension) continue;
        nlohmann::json record;
        try {
            // One unreadable record must not stop the search for a different saver.
            record = readInstallRecord(path);
        } catch (const std::runtime_error&) {
            continue;  // a damaged record names nothing; its own name still finds it above
        }
        const nlohmann::json title = record.value("title", nlohmann::json());
        if (title.is_string() && title.get<std::string>() == nameOrTitle)
            matches.push_back({pathText(path.stem()), path, record});
    }
    if (matches.empty())
        throw std::runtime_error("no saver named '" + nameOrTitle + "' is installed (no record of it in " +
                                 pathText(folder) + ")");
    // A package can be installed under several names; choosing one here could remove the wrong
    // saver, so the message gives two names to pick from.
    if (matches.size() > 1)
        throw std::runtime_error("more than one saver is installed from a package titled \"" + nameOrTitle +
                                 "\"; name the one to uninstall: '" + matches[0].name + "' or '" + matches[1].name +
                                 "'");
    return matches.front();
}

} // namespace vantolux::pack
