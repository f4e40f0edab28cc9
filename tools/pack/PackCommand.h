#pragma once
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantolux::pack {

enum ExitStatus : int { kExitOk = 0, kExitBadInput = 1, kExitUsage = 2 };

struct PackOptions {
    std::string scene;
    std::string output;
    std::string runtime;     // empty: write a bare container
    bool saver = false;      // append to the runtime installed with the tool
    bool raw = false;        // the inflated package instead of a container
    bool syncFlush = false;  // end the zlib stream at a sync flush, with no final block
    bool help = false;
    std::string xscreensaverConfig;  // where to write an XScreenSaver description, if anywhere
    bool install = false;            // install the finished saver for this user
    bool replace = false;            // let the install take over another package's install of the same name
    std::string uninstall;           // the installed saver to take out again (no scene then)
    bool uninstallAll = false;       // take out every saver --install put in (nothing else then)
    // Only an input given: a finished saver next to it, made with the
    // runtime beside the tool.
    bool besideInput = false;
    // glTF input only.
    std::vector<std::pair<std::string, std::string>> gltfOptions;  // option, value as given
};

extern const char* const kPackUsage;

// Returns the options, or nothing with `error` set for a usage error.
std::optional<PackOptions> parsePackArguments(const std::vector<std::string>& arguments, std::string& error);

// What goes into OUT for an inflated package: the package itself (raw), a
// container (zlib stream + trailer), or `runtime` followed by the container
// (a signed runtime loses its signature first; see RuntimeSignature.h).
std::vector<uint8_t> packOutput(const std::vector<uint8_t>& package, const PackOptions& options,
                                const std::vector<uint8_t>& runtime);

// Where a finished saver made from `input` alone goes, and the runtime it is
// made with: both named after the tool at `programPath` (a Windows program,
// ending in .exe, makes NAME.scr; else NAME). The runtime is
// vantolux-runtime.bin beside the tool when there is one, else vantolux.scr
// or vantolux there.
struct SaverBesideInput {
    std::string output;
    std::string runtime;
};
SaverBesideInput saverBesideInput(const std::string& input, const std::string& programPath);

// The whole tool: reads the scene, writes OUT, reports on `err`. Returns the
// exit status.
int runPack(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
// The same run by the program at `programPath`: an input alone is then made
// into a saver with the runtime beside it.
int runPackFrom(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err,
                const std::string& programPath);

} // namespace vantolux::pack
