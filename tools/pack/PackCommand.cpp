/*
 * Turns command-line arguments into one run of the packer. parsePackArguments fills a PackOptions
 * or names a usage error; runPackFrom then takes that struct through loading the scene, building
 * the package bytes, writing them bare or behind a runtime program, and an optional install. An
 * input given alone has its output and runtime filled in by saverBesideInput, after which the run
 * goes on as if both had been typed. The helpers throw on failure, and runPackFrom turns that into
 * a message and an exit status.
 */
#include "pack/PackCommand.h"
#include "pack/XScreenSaverConfig.h"
#include "base/Files.h"
#include "pack/install/SaverInstaller.h"

#include <cctype>
#include <filesystem>
#include <fstream>

#include "pack/BundledRuntime.h"
#include "pack/RuntimeSignature.h"
#include "pack/SceneJson.h"
#include "pack/gltf/GltfCommand.h"
#include "scene/PackageWriter.h"

namespace vantolux::pack {

// Goes to `out` for --help and to `err` after a usage error. parsePackArguments does not read this
// text, so an option added there has to be described here by hand.
const char* const kPackUsage =
    "usage: vantolux-pack SCENE.json|MODEL.gltf|MODEL.glb -o OUT [--runtime EXE | --saver] [--raw]\n"
    "                     [--sync-flush] [--xscreensaver-config XML] [--install [--replace]]\n"
    "       vantolux-pack SCENE.json|MODEL.gltf|MODEL.glb\n"
    "                     (a finished saver next to the input, made with the runtime beside the tool)\n"
    "       vantolux-pack --uninstall NAME\n"
    "       vantolux-pack --uninstall-all\n"
    "  -o OUT         where to write the result\n"
    "  --runtime EXE  write a copy of EXE with the package container appended\n"
    "  --saver        the same with the runtime installed with this tool\n"
    "  --raw          write the inflated package bytes instead of a container\n"
    "  --sync-flush   end the compressed stream at a sync flush, with no final block\n"
    "  --xscreensaver-config XML  also write an XScreenSaver description of the saver\n"
    "                 (sliders and check boxes that pass --set to it)\n"
    "  --install      install the saver (with --runtime or --saver) for this user and make the system use it\n"
    "                 (Windows: the active screen saver; Linux: in XScreenSaver's list)\n"
    "  --replace      let --install take the place of another package's saver of the same name\n"
    "  --uninstall NAME  undo the install of the saver NAME (its title or installed name)\n"
    "  --uninstall-all   undo every install --install recorded for this user\n"
    "  glTF input only (the file becomes the whole scene):\n"
    "  --theme logo|movie|dynamics  (default logo)   --fps N  (default 30)\n"
    "  --title TEXT (default the file name)  --author TEXT  --web URL\n"
    "  --animation all|INDEX|NAME (repeatable; default every one)  --background R,G,B (0 to 1)\n"
    "  --allow-folder DIR  also read the file's textures and buffers from DIR (as in \"../textures/x.png\");\n"
    "                 otherwise only files inside the glTF file's own folder are read\n";

namespace {

// Paths given on the command line are UTF-8 on every system.
std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(utf8Path(path), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    // The parentheses around the first iterator keep this from being read as a function
    // declaration. An empty file gives an empty vector, not an error.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("cannot read '" + path + "'");
    return bytes;
}

// Written under a temporary name and renamed at the end, so a failure never
// leaves a partial file (or a damaged earlier one) behind.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // The suffix is added to the full path, so the temporary file lies in the target's own folder
    // and the rename stays within one file system.
    const std::filesystem::path temporary = utf8Path(path + ".part");
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // Closed before the check, because buffered bytes may only reach the disk here: a full disk
    // can show up as late as this. Windows also refuses to rename a file that is still open.
    out.close();
    std::error_code error;
    // The stream keeps its failed state, so this one test covers opening, writing and closing.
    if (out) std::filesystem::rename(temporary, utf8Path(path), error);
    if (!out || error) {
        // This overwrites `error`, which no longer matters: the exception is the same whichever
        // step failed.
        std::filesystem::remove(temporary, error);
        throw std::runtime_error("cannot write '" + path + "'");
    }
}

// The runtime for --saver, or an error that says where it was looked for.
std::string bundledRuntime() {
    // Searches from the folder of the running program, whereas saverBesideInput starts from the
    // program path it is given.
    const std::filesystem::path folder = runningProgramFolder();
    const std::filesystem::path runtime = findRuntimeNear(folder);
    // Handed on as UTF-8, like the paths of the command line.
    if (!runtime.empty()) return reinterpret_cast<const char*>(runtime.u8string().c_str());
    // Joins the candidates for the message, as in "A or B".
    std::string places;
    for (const std::filesystem::path& candidate : runtimeCandidates(folder))
        places += (places.empty() ? "" : " or ") + pathText(candidate);
    throw std::runtime_error("--saver: no runtime installed with this tool (looked for " + places +
                             "); give one with --runtime EXE");
}

} // namespace

// Works in two passes: the loop only collects, and combinations are judged after it, so the order
// of the options does not matter. Giving a string option twice keeps the last value, except for
// the glTF options, which are all kept.
std::optional<PackOptions> parsePackArguments(const std::vector<std::string>& arguments, std::string& error) {
    PackOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        // Takes the next argument and moves `i` past it, so the loop does not see the value again.
        // The value is not examined: in "-o --raw" the output is a file called "--raw". The comma
        // expression sets the message and returns false.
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
        } else if (a == "--uninstall") {
            if (!value(options.uninstall)) return std::nullopt;
            // An empty name could not be told from an absent option later on, where
            // uninstall.empty() means that nothing is to be uninstalled.
            if (options.uninstall.empty()) return error = "--uninstall needs a name", std::nullopt;
        } else if (a == "--uninstall-all") {
            options.uninstallAll = true;
        } else if (a == "--saver") {
            options.saver = true;
        } else if (a == "--install") {
            options.install = true;
        } else if (a == "--replace") {
            options.replace = true;
        } else if (isGltfOption(a)) {
            std::string v;
            if (!value(v)) return std::nullopt;
            // Kept in the order given, repeats included. Whether they apply is decided in
            // runPackFrom, once the kind of input is known.
            options.gltfOptions.emplace_back(a, v);
        } else if (a == "--raw") {
            options.raw = true;
        } else if (a == "--sync-flush") {
            options.syncFlush = true;
        } else if (a.size() > 1 && a[0] == '-') {
            error = "unknown option " + a;
            return std::nullopt;
        } else if (options.scene.empty()) {
            // A lone "-" also ends up here, since the option test above asks for more than one
            // character.
            options.scene = a;
        } else {
            error = "more than one scene file given";
            return std::nullopt;
        }
    }
    // Help skips the combination checks below, but an unknown option or a missing value has
    // already ended the loop with an error.
    if (options.help) return options;
    if (options.uninstallAll) {
        // Counts the raw arguments, so even a second --uninstall-all is refused. Both uninstall
        // forms return before the checks that demand a scene and an output.
        if (arguments.size() != 1) error = "--uninstall-all takes nothing else";
        return error.empty() ? std::optional<PackOptions>(options) : std::nullopt;
    }
    if (!options.uninstall.empty()) {
        if (!options.scene.empty() || !options.output.empty() || options.install || options.replace)
            error = "--uninstall takes only the name of an installed saver";
        return error.empty() ? std::optional<PackOptions>(options) : std::nullopt;
    }
    // An input alone (as dropped onto the tool) makes a finished saver.
    options.besideInput = !options.scene.empty() && options.output.empty() && options.runtime.empty() &&
                          !options.raw && !options.saver && options.xscreensaverConfig.empty();
    // The first match gives the message. For example, "scene.json --install" counts as an input
    // alone, so it passes the output check and stops at the one for --install.
    if (options.scene.empty()) error = "no scene file given";
    else if (options.output.empty() && !options.besideInput) error = "no output given (-o OUT)";
    else if (options.raw && !options.runtime.empty()) error = "--raw and --runtime do not go together";
    else if (options.raw && options.syncFlush) error = "--raw and --sync-flush do not go together";
    else if (options.saver && !options.runtime.empty()) error = "--saver and --runtime do not go together";
    else if (options.saver && options.raw) error = "--raw and --saver do not go together";
    else if (options.install && options.runtime.empty() && !options.saver)
        error = "--install needs a finished saver (--runtime EXE) or --saver";
    else if (options.replace && !options.install) error = "--replace goes with --install";
    if (!error.empty()) return std::nullopt;
    return options;
}

std::vector<uint8_t> packOutput(const std::vector<uint8_t>& package, const PackOptions& options,
                                const std::vector<uint8_t>& runtime) {
    // Raw output ignores the runtime; the parser refuses --raw together with --runtime or --saver.
    if (options.raw) return package;
    // The order matters: the signature goes before anything is appended, the container follows the
    // runtime's last byte, and the checksum comes last because it is computed over the whole file.
    // An empty runtime leaves just the container.
    std::vector<uint8_t> out = withoutSignature(runtime);
    const std::vector<uint8_t> container = compressPackage(package, options.syncFlush);
    out.insert(out.end(), container.begin(), container.end());
    refreshPeChecksum(out);
    return out;
}

// Only works out paths and looks for files; it writes nothing. "art/logo.glb" gives "art/logo.scr"
// when the tool's name ends in .exe, and "art/logo" otherwise.
SaverBesideInput saverBesideInput(const std::string& input, const std::string& programPath) {
    // Both are UTF-8 (C:\Users\José\Desktop), whatever the system's code page.
    const std::filesystem::path program = utf8Path(programPath);
    std::string extension = pathText(program.extension());
    // Lowered so that "TOOL.EXE" counts as well. The cast is needed because std::tolower is
    // undefined for negative char values, which the bytes of non-ASCII UTF-8 can be.
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    const bool windows = extension == ".exe";
    const std::filesystem::path in = utf8Path(input);
    const std::string stem = pathText(in.stem());
    // The ending is appended to the stem as text, so earlier dots survive: "logo.v2.glb" becomes
    // "logo.v2.scr". Replacing the extension of the stem would lose ".v2".
    std::filesystem::path output = in.parent_path() / utf8Path(stem + (windows ? ".scr" : ""));
    // A name without an extension would be the input itself.
    if (output == in) output = in.parent_path() / utf8Path(stem + "-saver" + (windows ? ".scr" : ""));
    // A shipped or installed tool's runtime (see BundledRuntime.h), else the
    // one next to it in a build tree.
    const std::filesystem::path folder = program.parent_path();
    const std::filesystem::path shipped = folder / kShippedRuntimeName;
    // With an error code the lookup does not throw; a path that cannot be examined counts as not
    // being there.
    std::error_code error;
    if (std::filesystem::is_regular_file(shipped, error)) return {pathText(output), pathText(shipped)};
    const std::filesystem::path installed = windows ? std::filesystem::path() : findRuntimeNear(folder);
    if (!installed.empty()) return {pathText(output), pathText(installed)};
    // This last choice is returned without looking whether it exists; runPackFrom checks the
    // runtime before using it.
    return {pathText(output), pathText(folder / (windows ? "vantolux.scr" : "vantolux"))};
}

int runPack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
    // The empty program path makes an input without -o a usage error.
    return runPackFrom(arguments, out, err, {});
}

// Usage errors return kExitUsage with the usage text, other reported failures kExitBadInput. The
// input-alone case is settled first, so that the later steps meet an ordinary output and runtime;
// help and both uninstalls return before a scene is read.
int runPackFrom(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const std::string& programPath) {
    std::string usageError;
    std::optional<PackOptions> options = parsePackArguments(arguments, usageError);
    // Called without a program of its own there is nothing to be beside.
    if (options && options->besideInput && programPath.empty()) {
        // Dropping the options sends this case through the usage error branch below, with the same
        // message the parser gives for a missing output.
        options.reset();
        usageError = "no output given (-o OUT)";
    }
    if (options && options->besideInput) {
        const SaverBesideInput beside = saverBesideInput(options->scene, programPath);
        std::error_code missing;
        if (!std::filesystem::is_regular_file(utf8Path(beside.runtime), missing)) {
            err << "vantolux-pack: no runtime beside the tool (looked for '" << beside.runtime
                << "'); give -o OUT, and --runtime EXE for a finished saver\n";
            return kExitBadInput;
        }
        // From here on this equals -o with --runtime. besideInput stays set for the closing
        // message.
        options->output = beside.output;
        options->runtime = beside.runtime;
    }
    if (!options) {
        err << "vantolux-pack: " << usageError << "\n" << kPackUsage;
        return kExitUsage;
    }
    if (options->help) {
        out << kPackUsage;
        return kExitOk;
    }
    if (options->uninstallAll) {
        try {
            const std::unique_ptr<SaverInstaller> installer = makeSaverInstaller();
            // A result other than 0 ends in kExitBadInput without a further message from here.
            return uninstallAll(*installer, out, err) == 0 ? kExitOk : kExitBadInput;
        } catch (const std::exception& e) {
            err << "vantolux-pack: " << e.what() << "\n";
            return kExitBadInput;
        }
    }
    if (!options->uninstall.empty()) {
        try {
            const std::unique_ptr<SaverInstaller> installer = makeSaverInstaller();
            installer->uninstall(options->uninstall, out);
        } catch (const std::exception& e) {
            err << "vantolux-pack: " << e.what() << "\n";
            return kExitBadInput;
        }
        return kExitOk;
    }
    try {
        AuthoredScene scene;
        // The inner try puts the scene's path in front of the message, where the outer one puts
        // the tool's name. It returns by itself, so an error is reported once.
        try {
            if (gltf::isGltfFile(utf8Path(options->scene))) {
                gltf::loadGltfScene(utf8Path(options->scene), gltfSceneOptions(options->gltfOptions), scene);
            } else {
                // The parser cannot refuse this, as it does not look into the input. The message
                // names the first such option given.
                if (!options->gltfOptions.empty())
                    throw std::runtime_error(options->gltfOptions.front().first + " applies to glTF input only");
                loadSceneFile(utf8Path(options->scene), scene);
            }
        } catch (const std::exception& e) {
            err << options->scene << ": " << e.what() << "\n";
            return kExitBadInput;
        }
        // Warnings leave the exit status alone.
        for (const std::string& warning : scene.warnings) err << options->scene << ": warning: " << warning << "\n";

        // The description is made first: a setting it refuses leaves no saver behind.
        const std::vector<uint8_t> package = packageBytes(scene);
        std::string xml;
        if (!options->xscreensaverConfig.empty())
            xml = xscreensaverConfig(package, pathText(utf8Path(options->output).filename()));
        // The installer is made first too: an environment it cannot use
        // stops the run before anything is written.
        const std::unique_ptr<SaverInstaller> installer = options->install ? makeSaverInstaller() : nullptr;
        // The parser lets through at most one of --saver and --runtime. An empty path means that
        // no program is copied, for --raw or a bare container.
        const std::string runtimePath = options->saver ? bundledRuntime() : options->runtime;
        const std::vector<uint8_t> runtime = runtimePath.empty() ? std::vector<uint8_t>() : readBytes(runtimePath);
        writeBytes(options->output, packOutput(package, *options, runtime));
        // On POSIX systems a newly written file has no execute permission, so without this step
        // the saver could not be started.
        if (!runtimePath.empty()) {
            // The result is a program like the runtime: keep its permissions.
            // (Set after the rename; the file is complete either way.)
            std::filesystem::permissions(utf8Path(options->output),
                                         std::filesystem::status(utf8Path(runtimePath)).permissions());
        }
        if (!options->xscreensaverConfig.empty())
            writeBytes(options->xscreensaverConfig, std::vector<uint8_t>(xml.begin(), xml.end()));
        // Installing comes last because it needs the finished file. If it throws, the files
        // already written stay.
        if (installer) {
            const std::string& title = scene.tables.playback.title;
            // The lambda builds a description for whatever program name the installer passes in.
            // It captures `package` by reference, so the item must not outlive this block.
            const InstallItem item{options->output, title,
                                   [&](const std::string& program) { return xscreensaverConfig(package, program); },
                                   options->replace};
            installer->install(item, installer->installedName(title, pathText(utf8Path(options->output).stem())),
                               out);
        }
    } catch (const std::exception& e) {
        err << "vantolux-pack: " << e.what() << "\n";
        return kExitBadInput;
    }
    // Only reported here because the user did not choose this path.
    if (options->besideInput) out << "Wrote the screen saver " << options->output << "\n";
    return kExitOk;
}

} // namespace vantolux::pack
