#include "pack/PackCommand.h"
#include "pack/XScreenSaverConfig.h"

#include <filesystem>
#include <fstream>

#include "pack/SceneJson.h"
#include "pack/gltf/GltfCommand.h"
#include "scene/PackageWriter.h"

namespace vantolux::pack {

const char* const kPackUsage =
    "usage: vantolux-pack SCENE.json|MODEL.gltf|MODEL.glb -o OUT [--runtime EXE] [--raw] [--sync-flush]\n"
    "                     [--xscreensaver-config XML]\n"
    "  -o OUT         where to write the result\n"
    "  --runtime EXE  write a copy of EXE with the package container appended\n"
    "  --raw          write the inflated package bytes instead of a container\n"
    "  --sync-flush   end the compressed stream at a sync flush, with no final block\n"
    "  --xscreensaver-config XML  also write an XScreenSaver description of the saver\n"
    "                 (sliders and check boxes that pass --set to it)\n"
    "  glTF input only (the file becomes the whole scene):\n"
    "  --theme logo|movie|dynamics  (default logo)   --fps N  (default 30)\n"
    "  --title TEXT (default the file name)  --author TEXT  --web URL\n"
    "  --animation INDEX|NAME (default the first)  --background R,G,B (0 to 1)\n";

namespace {

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read '" + path + "'");
    return bytes;
}

// Written under a temporary name and renamed at the end, so a failure never
// leaves a partial file (or a damaged earlier one) behind.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    const std::string temporary = path + ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    std::error_code error;
    if (out) std::filesystem::rename(temporary, path, error);
    if (!out || error) {
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot write '" + path + "'");
    }
}

} // namespace

std::optional<PackOptions> parsePackArguments(const std::vector<std::string>& arguments, std::string& error) {
    PackOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= arguments.size()) return error = a + " needs a value", false;
            into = arguments[++i];
            return true;
        };
        if (a == "-h" || a == "--help") {
            options.help = true;
        } else if (a == "-o") {
            if (!value(options.output)) return std::nullopt;
        } else if (a == "--runtime") {
            if (!value(options.runtime)) return std::nullopt;
        } else if (a == "--xscreensaver-config") {
            if (!value(options.xscreensaverConfig)) return std::nullopt;
        } else if (isGltfOption(a)) {
            std::string v;
            if (!value(v)) return std::nullopt;
            options.gltfOptions.emplace_back(a, v);
        } else if (a == "--raw") {
            options.raw = true;
        } else if (a == "--sync-flush") {
            options.syncFlush = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (options.scene.empty()) {
            options.scene = a;
        } else {
            error = "more than one scene file given";
            return std::nullopt;
        }
    }
    if (options.help) return options;
    if (options.scene.empty()) error = "no scene file given";
    else if (options.output.empty()) error = "no output given (-o OUT)";
    else if (options.raw && !options.runtime.empty()) error = "--raw and --runtime do not go together";
    else if (options.raw && options.syncFlush) error = "--raw and --sync-flush do not go together";
    if (!error.empty()) return std::nullopt;
    return options;
}

std::vector<uint8_t> packOutput(const std::vector<uint8_t>& package, const PackOptions& options,
                                const std::vector<uint8_t>& runtime) {
    if (options.raw) return package;
    std::vector<uint8_t> out = runtime;
    const std::vector<uint8_t> container = compressPackage(package, options.syncFlush);
    out.insert(out.end(), container.begin(), container.end());
    return out;
}

int runPack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    std::string usageError;
    const std::optional<PackOptions> options = parsePackArguments(arguments, usageError);
    if (!options) {
        err << "vantolux-pack: " << usageError << "\n" << kPackUsage;
        return kExitUsage;
    }
    if (options->help) {
        out << kPackUsage;
        return kExitOk;
    }
    try {
        AuthoredScene scene;
        try {
            if (gltf::isGltfFile(options->scene)) {
                gltf::loadGltfScene(options->scene, gltfSceneOptions(options->gltfOptions), scene);
            } else {
                if (!options->gltfOptions.empty())
                    throw std::runtime_error(options->gltfOptions.front().first + " applies to glTF input only");
                loadSceneFile(options->scene, scene);
            }
        } catch (const std::exception& e) {
            err << options->scene << ": " << e.what() << "\n";
            return kExitBadInput;
        }
        for (const std::string& warning : scene.warnings) err << options->scene << ": warning: " << warning << "\n";

        // The description is made first: a setting it refuses leaves no saver behind.
        std::string xml;
        if (!options->xscreensaverConfig.empty())
            xml = xscreensaverConfig(packageBytes(scene), std::filesystem::path(options->output).filename().string());
        const std::vector<uint8_t> runtime = options->runtime.empty() ? std::vector<uint8_t>() : readBytes(options->runtime);
        writeBytes(options->output, packOutput(packageBytes(scene), *options, runtime));
        if (!options->runtime.empty()) {
            // The result is a program like the runtime: keep its permissions.
            // (Set after the rename; the file is complete either way.)
            std::filesystem::permissions(options->output, std::filesystem::status(options->runtime).permissions());
        }
        if (!options->xscreensaverConfig.empty())
            writeBytes(options->xscreensaverConfig, std::vector<uint8_t>(xml.begin(), xml.end()));
    } catch (const std::exception& e) {
        err << "vantolux-pack: " << e.what() << "\n";
        return kExitBadInput;
    }
    return kExitOk;
}

} // namespace vantolux::pack
