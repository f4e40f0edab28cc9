#pragma once
// The names of a glTF file's animations, for choosing the next one: read from
// the file's JSON alone (a .glb's first chunk), not its buffers.
#include <filesystem>
#include <string>
#include <vector>

namespace vantolux::view {

// By name, an unnamed one by its index; empty when the file has none or
// cannot be read.
std::vector<std::string> gltfAnimationNames(const std::filesystem::path& file);

} // namespace vantolux::view
