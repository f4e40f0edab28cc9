/*
 * Runs the command line tool: parses the arguments, creates the output folder, loads the package
 * into the global scene and settings, and writes one PNG per frame. runRender drives these steps
 * in order and maps failures to exit codes. Scene frames and theme frames share a single write
 * loop, writeFrames, which pulls frames from a callback until that returns no number. Command line
 * settings go in after the package is loaded and before the OpenGL session exists, so they
 * override the package's own and are in place when the context is created.
 */
#include "render/RenderCommand.h"

#include <exception>
#include <filesystem>
#include <functional>

#include "base/Files.h"
#include "render/FramePng.h"
#include "render/OffscreenSession.h"
#include "render/PackageScene.h"
#include "render/Renderer.h"
#include "render/ThemeFrames.h"
#include "render/ToolArguments.h"
#include "scene/PackageReader.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "themes/Theme.h"

namespace vantolux::render {

const char* const kRenderUsage =
    "usage: vantolux-render FILE --out DIR [--size WxH] [--frames A:B[:STEP]] [--camera N]\n"
    "                       [--set PATH=VALUE]...\n"
    "       vantolux-render FILE --out DIR --theme [--size WxH] [--frames N] [--step-ms MS]\n"
    "                       [--set PATH=VALUE]...\n"
    "Renders scene frames of the package that FILE ends with (a screen saver or a bare\n"
    "container) offscreen and writes each as DIR/frame-NNNNN.png.\n"
    "With --theme the package's theme draws N frames (default 100) as the screen saver\n"
    "would, its clock starting at 0 and moving MS milliseconds (default 40) before each\n"
    "frame; NNNNN is then the displayed frame's number from 0, and the log goes to\n"
    "standard output.\n"
    "  --out DIR            folder for the frames (created when missing)\n"
    "  --size WxH           frame size in pixels (default 320x240)\n"
    "  --frames A:B[:STEP]  scene frames A to B inclusive, every STEP-th (default: the\n"
    "                       whole playback, 0 to frame count - 1)\n"
    "  --frames N           with --theme: the number of frames to draw\n"
    "  --step-ms MS         with --theme: clock milliseconds per frame\n"
    "  --camera N           the current camera index (out of range: camera 0)\n"
    "  --set PATH=VALUE     an integer setting, written after the package's own, e.g.\n"
    "                       --set OpenGL/Extensions/ARB_vertex_buffer_object=0\n";

namespace {

// "10:50:5" gives first 10, last 50, step 5. For "10:50" there is no second colon, so substr takes
// the whole rest as the last frame and the step keeps its default. The range may be partly written
// when this returns false, so callers must drop it then.
bool parseFrames(std::string_view text, FrameRange& range) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view rest = text.substr(colon + 1);
    const size_t second = rest.find(':');
    if (!parseNumber(text.substr(0, colon), range.first)) return false;
    if (!parseNumber(rest.substr(0, second), range.last)) return false;
    if (second != std::string_view::npos && !parseNumber(rest.substr(second + 1), range.step)) return false;
    return range.first <= range.last && range.step > 0;
}

// Draws frames with `drawNext`, which draws one and returns the number its
// file is named after, while it returns a number.
using FrameSource = std::function<std::optional<uint32_t>()>;

// The callback has to draw before it returns, because finishFrame reads the picture right after
// it. The first failed write ends the loop, yet the summary still counts the files written before
// it.
int writeFrames(OffscreenSession& session, const RenderOptions& options, const FrameSource& drawNext,
                std::ostream& out, std::ostream& err) {
    uint32_t written = 0;
    int status = kExitOk;
    while (const std::optional<uint32_t> frame = drawNext()) {
        const std::string file = frameFileName(options.outputDirectory, *frame);
        std::string failure;
        if (!writeRgbPng(file, session.width(), session.height(), session.finishFrame(), failure)) {
            err << "vantolux-render: cannot write " << failure << "\n";
            status = kExitFailed;
            break;
        }
        ++written;
    }
    out << "Rendered " << written << " frame" << (written == 1 ? "" : "s") << " into " << options.outputDirectory
        << "\n";
    return status;
}

// The session has to outlive everything cached in its context: it is created before cacheScene,
// and uncacheScene runs before it is destroyed, also when a write has failed.
int renderFrames(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    OffscreenSession session(options.width, options.height);
    if (!session.hasContext()) {
        err << "vantolux-render: could not create an offscreen OpenGL context\n";
        return kExitFailed;
    }
    cacheScene();
    int status;
    if (options.theme) {
        // The theme runs as a screen-saver window runs it, finalised before
        // the scene's OpenGL objects go.
        ThemeFrameDriver driver(*currentTheme(), options.stepMilliseconds.value_or(kDefaultThemeStepMilliseconds));
        const uint32_t count = options.themeFrames.value_or(kDefaultThemeFrames);
        uint32_t displayed = 0;
        // The number returned is the one before the increment, so a count of 3 draws frames 0, 1
        // and 2.
        status = writeFrames(session, options, [&]() -> std::optional<uint32_t> {
            if (displayed == count) return std::nullopt;
            driver.drawFrame();
            return displayed++;
        }, out, err);
    } else {
        const FrameRange range = framesToRender(options, scene().playback.frameCount);
        // The counter is 64 bits wide so that stepping past the last frame cannot wrap. With a
        // last frame of 4294967295 a 32-bit counter would return to 0 and never end. For 0:10:4
        // the frames are 0, 4 and 8; the next value, 12, is past 10 and stops the loop.
        uint64_t next = range.first;
        status = writeFrames(session, options, [&]() -> std::optional<uint32_t> {
            if (next > range.last) return std::nullopt;
            const auto frame = uint32_t(next);
            next += range.step;
            renderScene(frame);
            return frame;
        }, out, err);
    }
    uncacheScene();
    return status;
}

} // namespace

// `error` must be empty on entry, since the final check takes any text in it as a failure. With
// --help the result may lack a package or an output folder, so callers must test `help` before
// using the rest.
std::optional<RenderOptions> parseRenderArguments(const std::vector<std::string>& arguments, std::string& error) {
    RenderOptions options;
    const FrameOptionTargets shared{options.width, options.height, options.camera, options.settings};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](const char* what) { return optionValue(arguments, i, what, error); };
        // The shared options are tried first and stored straight into `options` through `shared`;
        // only arguments not taken there reach the chain below.
        const SharedOption taken = takeSharedOption(arguments, i, shared, error);
        if (taken == SharedOption::Failed) return std::nullopt;
        if (taken == SharedOption::Taken) continue;
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--out") {
            const std::string* text = value("a folder");
            if (!text) return std::nullopt;
            options.outputDirectory = *text;
        } else if (argument == "--theme") {
            options.theme = true;
        } else if (argument == "--frames" && i + 1 < arguments.size() &&
                   arguments[i + 1].find(':') == std::string::npos) {
            const std::string& text = arguments[++i];
            uint32_t count = 0;
            if (!parseNumber(std::string_view(text), count) || count == 0) {
                error = "--frames " + text + ": expected A:B[:STEP], or with --theme a frame count of at least 1";
                return std::nullopt;
            }
            options.themeFrames = count;
        } else if (argument == "--step-ms") {
            const std::string* text = value("milliseconds");
            if (!text) return std::nullopt;
            uint32_t step = 0;
            if (!parseNumber(std::string_view(*text), step)) {
                error = "--step-ms " + *text + ": expected a whole number of milliseconds";
                return std::nullopt;
            }
            options.stepMilliseconds = step;
        } else if (argument == "--frames") {
            const std::string* text = value("A:B[:STEP]");
            if (!text) return std::nullopt;
            FrameRange range;
            if (!parseFrames(*text, range)) {
                error = "--frames " + *text + ": expected A:B or A:B:STEP with A <= B and STEP >= 1";
                return std::nullopt;
            }
            options.frames = range;
        } else if (!argument.empty() && argument[0] == '-') {
            error = "unknown option " + argument;
            return std::nullopt;
        } else if (options.package.empty()) {
            options.package = argument;
        } else {
            error = "more than one FILE: " + argument;
            return std::nullopt;
        }
    }
    // Help skips the checks for missing or conflicting options, but a malformed argument anywhere
    // on the line has already failed in the loop.
    if (options.help) return options;
    // Combinations are checked only after the loop, so the order of the options does not matter.
    // The first rule broken supplies the message.
    if (options.package.empty()) error = "no FILE given";
    else if (options.outputDirectory.empty()) error = "no --out DIR given";
    else if (options.theme && options.frames) error = "--frames A:B names scene frames; with --theme give a count N";
    else if (options.theme && options.camera) error = "--camera is for scene frames; the theme picks its camera";
    else if (!options.theme && options.themeFrames) error = "--frames N needs --theme; scene frames are A:B";
    else if (!options.theme && options.stepMilliseconds) error = "--step-ms needs --theme";
    if (!error.empty()) return std::nullopt;
    return options;
}

// A count of 250 gives frames 0 to 249. A count of 0 still gives frame 0, where subtracting 1
// would wrap to 4294967295. A range given by the user is returned as it is, not cut to the frame
// count.
FrameRange framesToRender(const RenderOptions& options, uint32_t frameCount) {
    if (options.frames) return *options.frames;
    return FrameRange{0, frameCount == 0 ? 0 : frameCount - 1, 1};
}

// Five digits is a minimum: 7 becomes frame-00007.png and 123456 becomes frame-123456.png. The
// longest 32-bit number needs 21 bytes with the terminator, so the buffer holds any name.
std::string frameFileName(const std::string& directory, uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05u.png", frame);
    return pathText(utf8Path(directory) / name);
}

int runRender(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string error;
    const std::optional<RenderOptions> options = parseRenderArguments(arguments, error);
    if (!options) {
        err << "vantolux-render: " << error << "\n" << kRenderUsage;
        return kExitUsage;
    }
    if (options->help) {
        out << kRenderUsage;
        return kExitOk;
    }
    std::error_code created;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(utf8Path(options->outputDirectory), created);
    if (created) {
        err << "vantolux-render: cannot create " << options->outputDirectory << ": " << created.message() << "\n";
        return kExitFailed;
    }

    // Both guards stand before the load, so a failed load is cleaned up too. They are destroyed in
    // reverse order, the theme's before the scene's, and after the session inside renderFrames has
    // gone.
    SceneCleanup cleanup;
    ThemeRelease themeRelease;
    PackageReadOptions readOptions;
    // The theme factory runs only when the theme draws: it writes the theme's
    // setting defaults, which the package's settings block then overrides.
    if (options->theme) readOptions.readTheme = readTheme;
    const std::string problem = loadPackage(options->package, readOptions);
    if (!problem.empty()) {
        // The problem text already ends in a line feed.
        err << options->package << ": " << problem;
        return kExitFailed;
    }
    if (options->theme && !currentTheme()) {
        err << options->package << ": the package's theme selector names no theme\n";
        return kExitFailed;
    }
    // Settings are written in the order stored, so a later value for the same path replaces an
    // earlier one.
    for (const auto& [path, value] : options->settings) writeSetting(settingsRoot(), path, value);
    if (options->camera) scene().currentCamera = *options->camera;
    return renderFrames(*options, out, err);
}

} // namespace vantolux::render
