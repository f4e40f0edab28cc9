#pragma once
#include <cstdint>
#include <vector>

namespace vantolux::pack::gltf {

// A PNG file of 8-bit RGBA pixels (rows top first, tightly packed): the
// importer makes the small images it needs itself, and so do its tests and
// the generated sample.
std::vector<uint8_t> pngBytes(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

} // namespace vantolux::pack::gltf
