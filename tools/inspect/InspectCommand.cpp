// The readable summary and the command line of vantolux-inspect.
#include <sstream>

#include "inspect/Inspect.h"

namespace vantolux::inspect {

const char* const kInspectUsage =
    "usage: vantolux-inspect FILE [--json] [--raw]\n"
    "  FILE    a screen saver or a bare package container (with --raw: an inflated package)\n"
    "  --json  print the report as one JSON object\n"
    "  --raw   FILE holds the inflated package bytes\n";

namespace {

using nlohmann::json;

// A table with ten records shows eight offsets and then " ...", so each table keeps to one short
// line.
constexpr size_t kOffsetsShown = 8;
// JSON objects list their members sorted; the summary keeps package order.
const char* const kTableOrder[] = {"geometries", "materials", "textures", "cameras", "lights", "models"};

// Gives a string's bytes as they are, without quotes or escapes. Streaming the json value itself
// would add quotes and would throw on invalid UTF-8, which names in a package can contain, so such
// strings must pass through here.
std::string text(const json& j) { return j.is_string() ? j.get<std::string>() : j.dump(); }

// Writes one node, then calls itself for the children with a greater depth. The root is written at
// depth 1 and so indented by 2 * 1 + 2 = 4 spaces, its children by 6.
void writeSettings(std::ostream& out, const std::string& name, const json& node, int depth) {
    out << std::string(2 * depth + 2, ' ') << name << " = ";
    // Kind 1 must hold a number, as it is read as an int. Other kinds are quoted and followed by
    // their kind number.
    if (node["kind"] == 1)
        out << node["value"].get<int>();
    else
        out << '"' << text(node["value"]) << "\" (kind " << node["kind"].get<int>() << ")";
    out << "\n";
    for (const auto& [childName, child] : node["children"].items()) writeSettings(out, childName, child, depth + 1);
}

void writeOffsets(std::ostream& out, const json& offsets) {
    size_t shown = 0;
    for (const json& offset : offsets) {
        // The count is compared before it is raised, so exactly eight offsets print without dots;
        // only a ninth one leads to " ..." and ends the loop.
        if (shown++ == kOffsetsShown) {
            out << " ...";
            break;
        }
        out << " " << offset.get<uint64_t>();
    }
}

} // namespace

// Parts that a damaged package may lack are tested with contains() first, because operator[] on a
// const json does not check for a missing key. "offsets", "textures", "cameras", "problems" and
// "complete" are read without a test, so a report must hold them even when little could be read.
std::string summaryText(const json& r) {
    std::ostringstream out;
    out << r.value("file", std::string()) << "\n";
    if (r.contains("compressed"))
        out << "  container: " << r["compressed"] << " compressed bytes at offset " << r["containerOffset"] << " of "
            << r["fileSize"] << "\n";
    if (r.contains("size")) out << "  package: " << r["size"] << " bytes\n";
    if (r.contains("theme")) out << "  theme: " << r["theme"] << " (" << text(r["themeName"]) << ")\n";
    if (r.contains("playback")) {
        const json& p = r["playback"];
        out << "  playback: " << p["fps"] << " fps, " << p["frameCount"] << " frames"
            << (p["pingPong"].get<bool>() ? ", ping-pong" : "")
            << (p["shadowsUnavailable"].get<bool>() ? ", shadows unavailable" : "") << "\n"
            << "  title: \"" << text(p["title"]) << "\", author: \"" << text(p["author"]) << "\", web: \""
            << text(p["web"]) << "\"\n";
    }
    // Once "counts" is there, both it and "offsets" must have an entry for each of the six tables.
    if (r.contains("counts")) {
        out << "  records (count, start offsets):\n";
        for (const char* table : kTableOrder) {
            out << "    " << table << ": " << r["counts"][table];
            writeOffsets(out, r["offsets"][table]);
            out << "\n";
        }
    }
    for (const char* part : {"background", "ambient", "theme", "playback", "settings"})
        if (r["offsets"].contains(part)) out << "  " << part << " at " << r["offsets"][part] << "\n";
    if (r.contains("background"))
        out << "  background: " << (r["background"]["image"].get<bool>() ? "texture 0" : "colour") << ", "
            << r["background"]["colourKeys"] << " colour keys; ambient: " << r["ambientKeys"] << " keys\n";
    size_t index = 0;
    for (const json& t : r["textures"])
        out << "  texture " << index++ << ": " << t["width"] << " x " << t["height"] << " " << text(t["format"])
            << ", " << (t["opaque"].get<bool>() ? "opaque" : "transparent") << ", tag \"" << text(t["tag"]) << "\", "
            << t["imageBytes"] << " image bytes"
            << (t["download"].get<std::string>().empty() ? "" : ", download " + text(t["download"]))
            << (t["overBudget"].get<bool>() ? ", left out: draws black" : "") << "\n";
    if (r.contains("textureBudget")) out << "  " << text(r["textureBudget"]) << "\n";
    // Textures and cameras are numbered by their place in the report, each list from 0, so the
    // shared counter starts again here.
    index = 0;
    for (const json& c : r["cameras"])
        out << "  camera " << index++ << ": \"" << text(c["name"]) << "\", " << c["keys"] << " keys\n";
    if (r.contains("settings")) {
        out << "  settings:\n";
        writeSettings(out, "(root)", r["settings"], 1);
    }
    if (r["problems"].empty()) {
        out << "  no problems\n";
    } else {
        out << "  problems:\n";
        for (const json& p : r["problems"]) out << "    " << text(p) << "\n";
    }
    // "complete" is tested first: a package read only in part is DAMAGED whatever "valid" says,
    // and INVALID means it was read to the end but breaks a rule.
    out << "  " << (!r["complete"].get<bool>() ? "DAMAGED" : r["valid"].get<bool>() ? "valid" : "INVALID") << "\n";
    return out.str();
}

// Arguments are taken from left to right and the first decisive one ends the run: help returns 0
// unless an unexpected argument before it has already returned 2.
int runInspect(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string file;
    bool asJson = false, raw = false;
    for (const std::string& a : arguments) {
        if (a == "-h" || a == "--help") {
            out << kInspectUsage;
            return 0;
        }
        if (a == "--json") {
            asJson = true;
        } else if (a == "--raw") {
            raw = true;
        } else if ((a.size() > 1 && a[0] == '-') || !file.empty()) {
            // Reached by an unknown option and by a second file name. A lone "-" is too short to
            // count as an option and is taken as the file name.
            err << "vantolux-inspect: unexpected argument " << a << "\n" << kInspectUsage;
            return 2;
        } else {
            file = a;
        }
    }
    if (file.empty()) {
        err << "vantolux-inspect: no file given\n" << kInspectUsage;
        return 2;
    }
    const InspectResult result = inspectFile(file, raw);
    // Names and strings in a package are bytes; show invalid UTF-8 as U+FFFD.
    if (asJson)
        out << result.report.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
    else
        out << summaryText(result.report);
    return result.exitStatus();
}

} // namespace vantolux::inspect
