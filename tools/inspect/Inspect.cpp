/*
 * Reads a scene package, either raw or out of its container, and describes in a JSON report what
 * it holds and what is wrong with it, even when reading breaks off partway. inspectFile keeps
 * downloads off, empties the scene tables and has readFile fill them along with a ReadState. The
 * describe functions then take the contents from the tables and use the layout in that state to
 * tell how far reading got. The tables are shared through scene(), so an inspection discards
 * whatever a caller had in them and leaves them empty.
 */
#include "inspect/Inspect.h"

#include <algorithm>
#include <fstream>

#include "io/MemoryInputStream.h"
#include "base/Files.h"
#include "base/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "render/Texture.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"

namespace vantolux::inspect {

namespace {

using nlohmann::json;

// Comes to 24 bytes. If reading stopped before this offset, describeTables leaves the counts out,
// since they may not have been read.
constexpr uint64_t kHeaderSize = 6 * 4;

// Assigning a fresh SceneTables brings plain fields such as showShadowVolumes back to their
// defaults, whatever clearScene leaves behind.
void resetScene() {
    clearScene();
    scene() = SceneTables{};
}

// Keeps downloads off while a package is read, whatever the program set.
class NoDownloads {
public:
    // Remembers the client in use and sets none. The destructor puts it back on every way out of
    // the scope, exceptions included.
    NoDownloads() : previous_(textureHttpClient()) { setTextureHttpClient(nullptr); }
    ~NoDownloads() { setTextureHttpClient(previous_); }
    // A copy would restore the client at its own end, while the original is still meant to keep it
    // off.
    NoDownloads(const NoDownloads&) = delete;
    NoDownloads& operator=(const NoDownloads&) = delete;

private:
    HttpClient* previous_;
};

const char* formatName(TextureFormat format) {
    return format == kLuminance ? "luminance" : format == kRGBA ? "rgba" : "rgb";
}

// Calls itself for the children and keys them by name, so the report mirrors the tree. The kind is
// written as it stands, and a node that is not an integer is reported by its string.
json settingsJson(const SettingsNode& node) {
    json j = {{"kind", node.kind()}};
    if (node.kind() == SettingsNode::kInteger)
        j["value"] = node.integer();
    else
        j["value"] = node.string();
    json children = json::object();
    for (const auto& [name, child] : node.children()) children[name] = settingsJson(*child);
    j["children"] = std::move(children);
    return j;
}

// Filled while reading goes on and owned by inspectFile, so what was read before an exception can
// still be described.
struct ReadState {
    PackageLayout layout;
    SettingsNode settings;
    bool complete = false;
    uint64_t stoppedAt = 0;  // where reading stopped when it did not complete
};

// Records of a table that were read whole: all started ones once reading got
// past the table, else all but the one it stopped in.
size_t wholeRecords(const ReadState& state, RecordTable table) {
    const size_t started = state.layout.records[table].size();
    // With three cameras started, a background offset or a record in a later table proves the
    // third was finished, and the result is 3. Without such proof it is 2, even if the third
    // happened to be complete.
    bool passed = state.complete || state.layout.background != 0;
    for (int later = table + 1; later < kTableCount; ++later) passed = passed || !state.layout.records[later].empty();
    return passed || started == 0 ? started : started - 1;
}

void describeTables(const ReadState& state, json& report) {
    const PackageLayout& layout = state.layout;
    if (state.complete || state.stoppedAt >= kHeaderSize) {
        json counts = json::object();
        for (int t = 0; t < kTableCount; ++t) counts[kTableNames[t]] = layout.counts[t];
        report["counts"] = counts;
    }
    json offsets = json::object();
    // A table without records is still listed, with an empty array.
    for (int t = 0; t < kTableCount; ++t) offsets[kTableNames[t]] = layout.records[t];
    const std::pair<const char*, uint64_t> parts[] = {{"background", layout.background}, {"ambient", layout.ambient},
                                                      {"theme", layout.theme},           {"playback", layout.playback},
                                                      {"settings", layout.settings}};
    for (const auto& [name, offset] : parts)
        if (offset != 0) offsets[name] = offset;  // 0: not reached
    report["offsets"] = offsets;
}

void describeScene(const ReadState& state, json& report) {
    const SceneTables& s = scene();
    const PackageLayout& layout = state.layout;

    json textures = json::array();
    // Holds positions in textureRecords, which is why the loop looks up its own index in it.
    const auto& leftOut = layout.texturesOverBudget;
    for (size_t i = 0; i < layout.textureRecords.size(); ++i) {
        // Texture and record are paired by index, so the scene needs a texture for each record in
        // the layout.
        const Texture& t = *s.textures[i];
        const TextureRecord& record = layout.textureRecords[i];
        textures.push_back({{"width", t.width},
                            {"overBudget", std::find(leftOut.begin(), leftOut.end(), i) != leftOut.end()},
                            {"height", t.height},
                            {"format", formatName(t.format)},
                            {"opaque", record.opaque},
                            {"download", record.downloadAddress},
                            {"tag", std::string(record.formatTag.begin(), record.formatTag.end())},
                            {"imageBytes", record.image.size()}});
    }
    report["textures"] = textures;
    if (!leftOut.empty()) report["textureBudget"] = texturesOverBudgetNote(layout);

    json cameras = json::array();
    // The camera in which reading stopped is left out, as it may be only partly filled.
    for (size_t i = 0; i < wholeRecords(state, kCameras); ++i)
        cameras.push_back({{"name", s.cameras[i]->name}, {"keys", s.cameras[i]->keys.keys().size()}});
    report["cameras"] = cameras;

    // A part is reported once the offset of a later one is known, because only then was it read to
    // its end: background and ambient wait for the theme, the theme for the playback, and the
    // playback for the settings.
    if (layout.theme != 0) {
        report["background"] = {{"image", s.background.image}, {"colourKeys", s.background.colour.keys().size()}};
        report["ambientKeys"] = s.ambient.keys().size();
        report["reservedFloat"] = s.reservedFloat;
        report["showShadowVolumes"] = s.showShadowVolumes;
    }
    if (layout.playback != 0) {
        static const char* const names[] = {"Dynamics", "Movie", "Logo"};
        report["theme"] = layout.themeSelector;
        // Selectors 0 to 2 have a name; 3 and above give "none" while the number itself is still
        // reported.
        report["themeName"] = layout.themeSelector < 3 ? names[layout.themeSelector] : "none";
    }
    if (layout.settings != 0) {
        const Playback& p = s.playback;
        report["playback"] = {{"fps", p.framesPerSecond},
                              {"frameCount", p.frameCount},
                              {"pingPong", p.pingPong},
                              {"shadowsUnavailable", p.shadowsUnavailable},
                              {"author", p.author},
                              {"web", p.web},
                              {"title", p.title}};
    }
    // No part follows the settings whose offset could prove them whole, so they depend on the
    // complete flag.
    if (state.complete) report["settings"] = settingsJson(state.settings);
}

// Failures carry offset 0, which lies before the end of the header, so the report of a file that
// cannot be opened has no counts.
std::vector<uint8_t> readWholeFile(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);  // UTF-8, as every path here
    if (!in) throw PackageError("cannot open '" + path + "'", 0);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw PackageError("cannot read '" + path + "'", 0);
    return bytes;
}

// Reads the package into the scene tables and `state`, recording the sizes
// in the report as soon as they are known.
void readFile(const std::string& path, bool raw, uint64_t textureBudget, ReadState& state, json& report) {
    PackageReadOptions options;
    options.captureTextures = true;
    options.textureBudget = textureBudget;
    // The reader writes into the layout owned by the caller, so the offsets found so far survive
    // when readPackage throws.
    options.layout = &state.layout;
    uint64_t size = 0;
    if (raw) {
        const std::vector<uint8_t> bytes = readWholeFile(path);
        size = bytes.size();
        report["size"] = size;
        MemoryInputStream stream(bytes);
        readPackage(stream, state.settings, options);
    } else {
        PackageLocation location = openPackage(path);
        size = location.inflatedSize;
        report["size"] = location.inflatedSize;
        report["compressed"] = location.compressedSize;
        report["fileSize"] = location.fileSize;
        // The compressed data sits directly before the trailer at the end of the file. With 1000
        // bytes in the file and 300 of them compressed data, it starts at 700 less the trailer
        // size.
        report["containerOffset"] = location.fileSize - kPackageTrailerSize - location.compressedSize;
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize, location.inflatedSize,
                                   nullptr);
        readPackage(stream, state.settings, options);
    }
    // Reached only when readPackage returned without throwing. Bytes left over after the settings
    // add a problem but do not take this back.
    state.complete = true;
    // The settings block runs to the last byte: anything after it is damage.
    if (state.layout.size < size)
        report["problems"].push_back("offset " + std::to_string(state.layout.size) + ": " +
                                     std::to_string(size - state.layout.size) + " bytes follow the settings block");
}

} // namespace

InspectResult inspectFile(const std::string& path, bool raw, uint64_t textureBudget) {
    InspectResult result;
    json& report = result.report;
    report = json::object();
    report["file"] = path;
    report["problems"] = json::array();

    // Stays in force until the function returns, so it covers the describing and validating as
    // well as the reading.
    NoDownloads noDownloads;
    resetScene();
    ReadState state;
    try {
        readFile(path, raw, textureBudget, state, report);
    } catch (const PackageError& e) {
        // The error is recorded and not passed on: the tables and the state keep what was read,
        // and the describe functions below run in either case.
        state.stoppedAt = e.offset();
        report["problems"].push_back(e.what());
    } catch (const std::exception& e) {
        // Out of memory and the like: say where the last part began.
        state.stoppedAt = state.layout.size;
        report["problems"].push_back("offset " + std::to_string(state.stoppedAt) + ": " + e.what());
    }
    describeTables(state, report);
    describeScene(state, report);
    // Validation looks only at packages read to the end, and it needs the tables, so it has to
    // come before they are emptied.
    if (state.complete)
        for (const std::string& problem : validatePackage(scene(), state.layout)) report["problems"].push_back(problem);
    resetScene();

    result.complete = state.complete;
    // A package with four stray bytes at its end is complete but not valid; one that breaks off is
    // neither.
    result.valid = state.complete && report["problems"].empty();
    report["complete"] = result.complete;
    report["valid"] = result.valid;
    return result;
}

} // namespace vantolux::inspect
