#pragma once
// The runtime that came with vantolux-pack, for `--saver`: an installed tool
// finds it in the runtime folder beside its own (../lib/vantolux from bin),
// a tool in a build tree finds it next to itself.
#include <filesystem>
#include <vector>

namespace vantolux::pack {

// Where a runtime is looked for, first match wins, for a tool in `toolFolder`.
std::vector<std::filesystem::path> runtimeCandidates(const std::filesystem::path& toolFolder);

// The first candidate that is a regular file, else an empty path.
std::filesystem::path findRuntimeNear(const std::filesystem::path& toolFolder);

// The folder of the running program (one implementation per platform).
std::filesystem::path runningProgramFolder();

} // namespace vantolux::pack
