#pragma once
// The runtime that came with vantolux-pack, for `--saver` and a drop onto the
// tool: a packaged tool finds it beside itself as vantolux-runtime.bin (the
// name the Windows installer and portable zip ship it under), an installed
// tool in the runtime folder beside its own (../lib/vantolux from bin), a tool
// in a build tree next to itself under the runtime's built name.
#include <filesystem>
#include <vector>

namespace vantolux::pack {

// The bare runtime's name where it is shipped beside the tools.
constexpr const char* kShippedRuntimeName = "vantolux-runtime.bin";

// Where a runtime is looked for, first match wins, for a tool in `toolFolder`.
std::vector<std::filesystem::path> runtimeCandidates(const std::filesystem::path& toolFolder);

// The first candidate that is a regular file, else an empty path.
std::filesystem::path findRuntimeNear(const std::filesystem::path& toolFolder);

// The folder of the running program (one implementation per platform).
std::filesystem::path runningProgramFolder();

} // namespace vantolux::pack
