#include "render/RenderCommand.h"

#include <charconv>
#include <exception>
#include <filesystem>

#include "io/PackageError.h"
#include "io/PackageFile.h"
#include "io/PackageStreams.h"
#include "render/FramePng.h"
#include "render/OffscreenSession.h"
#include "render/Renderer.h"
#include "scene/PackageReader.h"
#include "scene/PackageValidation.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"

namespace vantolux::render {

const char* const kRenderUsage =
    "usage: vantolux-render FILE --out DIR [--size WxH] [--frames A:B[:STEP]] [--camera N]\n"
    "                       [--set PATH=VALUE]...\n"
    "Renders scene frames of the package that FILE ends with (a screen saver or a bare\n"
    "container) offscreen and writes each as DIR/frame-NNNNN.png.\n"
    "  --out DIR            folder for the frames (created when missing)\n"
    "  --size WxH           frame size in pixels (default 320x240)\n"
    "  --frames A:B[:STEP]  scene frames A to B inclusive, every STEP-th (default: the\n"
    "                       whole playback, 0 to frame count - 1)\n"
    "  --camera N           the current camera index (out of range: camera 0)\n"
    "  --set PATH=VALUE     an integer setting, written after the package's own, e.g.\n"
    "                       --set OpenGL/Extensions/ARB_vertex_buffer_object=0\n";

namespace {

template <class T>
bool parseNumber(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool parseSize(std::string_view text, RenderOptions& options) {
    const size_t x = text.find('x');
    if (x == std::string_view::npos) return false;
    uint32_t width = 0, height = 0;
    // Large enough for any screen, small enough that a frame buffer fits easily.
    constexpr uint32_t kMaxSide = 8192;
    if (!parseNumber(text.substr(0, x), width) || !parseNumber(text.substr(x + 1), height)) return false;
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    options.width = width;
    options.height = height;
    return true;
}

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

bool parseSetting(std::string_view text, RenderOptions& options) {
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos || equals == 0) return false;
    int32_t value = 0;
    if (!parseNumber(text.substr(equals + 1), value)) return false;
    options.settings.emplace_back(std::string(text.substr(0, equals)), value);
    return true;
}

// Reads the package into the scene tables and the settings root, then checks
// it. Returns an empty string, or what is wrong with the package.
std::string loadPackage(const std::string& path) {
    try {
        PackageLocation location = openPackage(path);
        ProgressInputStream stream(location.file.get(), InflateFileReader::kDefaultBufferSize,
                                   location.inflatedSize, nullptr);
        const PackageLayout layout = readPackage(stream, settingsRoot());
        std::string problems;
        for (const std::string& problem : validatePackage(scene(), layout)) problems += problem + "\n";
        if (!problems.empty()) return "invalid package:\n" + problems;
    } catch (const PackageError& e) {
        return std::string("damaged package: ") + e.what() + "\n";
    } catch (const std::exception& e) {
        return std::string("cannot read the package: ") + e.what() + "\n";
    }
    buildRenderableModels();
    return {};
}

// What the caching frames of a screen-saver window upload: every geometry's
// buffers, then every texture.
void cacheScene() {
    for (auto& geometry : scene().geometries) geometry->cache();
    for (auto& texture : scene().textures) texture->bind();
}

void uncacheScene() {
    for (auto& texture : scene().textures) texture->uncache();
    for (auto& geometry : scene().geometries) geometry->uncache();
}

// Drops the scene and the settings the package brought, also on early exits.
struct SceneCleanup {
    ~SceneCleanup() { clearScene(); }
};

int renderFrames(const RenderOptions& options, std::ostream& out, std::ostream& err) {
    OffscreenSession session(options.width, options.height);
    if (!session.hasContext()) {
        err << "vantolux-render: could not create an offscreen OpenGL context\n";
        return kExitFailed;
    }
    cacheScene();
    const FrameRange range = framesToRender(options, scene().playback.frameCount);
    uint32_t written = 0;
    int status = kExitOk;
    for (uint64_t frame = range.first; frame <= range.last; frame += range.step) {
        renderScene(uint32_t(frame));
        const std::string file = frameFileName(options.outputDirectory, uint32_t(frame));
        std::string failure;
        if (!writeRgbPng(file, session.width(), session.height(), session.finishFrame(), failure)) {
            err << "vantolux-render: cannot write " << failure << "\n";
            status = kExitFailed;
            break;
        }
        ++written;
    }
    uncacheScene();
    out << "Rendered " << written << " frame" << (written == 1 ? "" : "s") << " into " << options.outputDirectory
        << "\n";
    return status;
}

} // namespace

std::optional<RenderOptions> parseRenderArguments(const std::vector<std::string>& arguments, std::string& error) {
    RenderOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto value = [&](const char* what) -> const std::string* {
            if (i + 1 < arguments.size()) return &arguments[++i];
            error = argument + " needs " + what;
            return nullptr;
        };
        if (argument == "-h" || argument == "--help") {
            options.help = true;
        } else if (argument == "--out") {
            const std::string* text = value("a folder");
            if (!text) return std::nullopt;
            options.outputDirectory = *text;
        } else if (argument == "--size") {
            const std::string* text = value("WxH");
            if (!text) return std::nullopt;
            if (!parseSize(*text, options)) {
                error = "--size " + *text + ": expected WxH, each from 1 to 8192";
                return std::nullopt;
            }
        } else if (argument == "--frames") {
            const std::string* text = value("A:B[:STEP]");
            if (!text) return std::nullopt;
            FrameRange range;
            if (!parseFrames(*text, range)) {
                error = "--frames " + *text + ": expected A:B or A:B:STEP with A <= B and STEP >= 1";
                return std::nullopt;
            }
            options.frames = range;
        } else if (argument == "--camera") {
            const std::string* text = value("a camera index");
            if (!text) return std::nullopt;
            int32_t camera = 0;
            if (!parseNumber(std::string_view(*text), camera)) {
                error = "--camera " + *text + ": expected an integer";
                return std::nullopt;
            }
            options.camera = camera;
        } else if (argument == "--set") {
            const std::string* text = value("PATH=VALUE");
            if (!text) return std::nullopt;
            if (!parseSetting(*text, options)) {
                error = "--set " + *text + ": expected PATH=VALUE with an integer VALUE";
                return std::nullopt;
            }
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
    if (options.help) return options;
    if (options.package.empty()) error = "no FILE given";
    else if (options.outputDirectory.empty()) error = "no --out DIR given";
    if (!error.empty()) return std::nullopt;
    return options;
}

FrameRange framesToRender(const RenderOptions& options, uint32_t frameCount) {
    if (options.frames) return *options.frames;
    return FrameRange{0, frameCount == 0 ? 0 : frameCount - 1, 1};
}

std::string frameFileName(const std::string& directory, uint32_t frame) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%05u.png", frame);
    return (std::filesystem::path(directory) / name).string();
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
    std::filesystem::create_directories(options->outputDirectory, created);
    if (created) {
        err << "vantolux-render: cannot create " << options->outputDirectory << ": " << created.message() << "\n";
        return kExitFailed;
    }

    SceneCleanup cleanup;
    const std::string problem = loadPackage(options->package);
    if (!problem.empty()) {
        err << options->package << ": " << problem;
        return kExitFailed;
    }
    for (const auto& [path, value] : options->settings) writeSetting(settingsRoot(), path, value);
    if (options->camera) scene().currentCamera = *options->camera;
    return renderFrames(*options, out, err);
}

} // namespace vantolux::render
