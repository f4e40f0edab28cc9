/*
 * Turns the command line into ViewOptions in one pass from left to right. Each argument is offered
 * first to the options shared with other tools, then to the viewer's own, then to the glTF ones,
 * and what is left over is FILE. The order of these tests decides what --theme means. A usage
 * error ends the pass with a message in error; whether FILE is there is checked only after the
 * loop, so it may stand anywhere among the options.
 */
#include "view/ViewOptions.h"

#include "pack/gltf/GltfCommand.h"
#include "render/ToolArguments.h"

namespace vantolux::view {

const char* const kViewUsage =
    "usage: vantolux-view FILE [--size WxH] [--camera N] [--frame N] [--theme] [--set PATH=VALUE]...\n"
    "Plays FILE in a window and shows every saved change to it and to the files it\n"
    "reads. FILE is a scene JSON, a .gltf or .glb model (with vantolux-pack's glTF\n"
    "options), a package or a finished screen saver.\n"
    "  --size WxH           window size in logical pixels, scaled by the display's DPI on Windows (default 800x600)\n"
    "  --camera N           the camera to look through (out of range: camera 0)\n"
    "  --frame N            start paused at frame N (past the end: the last)\n"
    "  --theme              play the package's theme as the screen saver would\n"
    "  --set PATH=VALUE     an integer setting, written after the package's own\n"
    "  glTF input: --theme logo|movie|dynamics --fps N --title TEXT --author TEXT\n"
    "              --web URL --animation INDEX|NAME --background R,G,B\n"
    "              --allow-folder DIR (one more folder its files may come from)\n"
    "              (--theme NAME picks the package's theme; --theme alone plays it)\n"
    "Keys and mouse:\n"
    "  Space      pause or resume\n"
    "  Left/Right step one frame\n"
    "  Home/End   while paused: the first or last frame\n"
    "  C          next camera\n"
    "  F          free camera, starting from the view on screen: drag to turn it\n"
    "             about the up axis (+Z), Shift+drag or middle drag to pan, wheel\n"
    "             to zoom, double click or Home to frame everything, keypad 1, 3\n"
    "             and 7 for the front, side and top views\n"
    "  A          the glTF file's next animation\n"
    "  T          theme on or off\n"
    "  F11        full screen on or off\n"
    "  S          save the shown frame as a PNG next to FILE and print its name\n"
    "  R          reload now\n"
    "  Q, Esc     quit\n"
    "A file dropped onto the window is shown instead of FILE.\n"
    "The title shows the file name, the frame out of the frame count, frames per\n"
    "second and triangles. A file that cannot be read leaves the last good scene on\n"
    "screen; its message goes to standard error and the title.\n";

namespace {

// Tells whether the word after --theme is its value or an argument of its own, such as FILE.
bool isThemeName(const std::string& text) { return text == "logo" || text == "movie" || text == "dynamics"; }

} // namespace

std::optional<ViewOptions> parseViewArguments(const std::vector<std::string>& arguments, std::string& error) {
    ViewOptions options;
    const render::FrameOptionTargets shared{options.width, options.height, options.camera, options.settings};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const render::SharedOption taken = render::takeSharedOption(arguments, i, shared, error);
        if (taken == render::SharedOption::Failed) return std::nullopt;
        // Any result other than Failed and Taken leaves the argument to the tests below.
        if (taken == render::SharedOption::Taken) continue;
        if (argument == "-h" || argument == "--help") {
            // The loop goes on, so --help followed by an unknown option is still an error.
            options.help = true;
        } else if (argument == "--frame") {
            const std::string* text = render::optionValue(arguments, i, "a frame number", error);
            if (!text) return std::nullopt;
            uint32_t frame = 0;
            if (!render::parseNumber(*text, frame)) {
                error = "--frame needs a frame number, not " + *text;
                return std::nullopt;
            }
            // Stays unset without the option, which keeps an explicit --frame 0 apart from no
            // frame at all.
            options.frame = frame;
        } else if (argument == "--theme" && i + 1 < arguments.size() && isThemeName(arguments[i + 1])) {
            // vantolux-pack's glTF option: the theme the package names.
            options.gltfOptions.emplace_back(argument, arguments[++i]);
        } else if (argument == "--theme") {
            // Reached when --theme comes last or no theme name follows: in "--theme scene.json"
            // the flag is set and scene.json becomes FILE in the next round. A file called logo in
            // that place is read as the theme name instead. Standing before the isGltfOption test,
            // this keeps a bare --theme from asking for a value.
            options.theme = true;
        } else if (pack::isGltfOption(argument)) {
            const std::string* text = render::optionValue(arguments, i, "a value", error);
            if (!text) return std::nullopt;
            // Kept as text, in the order given and with repeats; the value itself is not checked
            // here.
            options.gltfOptions.emplace_back(argument, *text);
        } else if (argument.size() > 1 && argument[0] == '-') {
            // A lone "-" is too short for this test and is taken as FILE.
            error = "unknown option " + argument;
            return std::nullopt;
        } else if (options.file.empty()) {
            options.file = argument;
        } else {
            error = "more than one FILE: " + argument;
            return std::nullopt;
        }
    }
    // Comes before the FILE check, so --help works on its own.
    if (options.help) return options;
    if (options.file.empty()) {
        error = "no FILE given";
        return std::nullopt;
    }
    return options;
}

} // namespace vantolux::view
