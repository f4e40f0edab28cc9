#pragma once
#include <cstdint>
#include <string>

namespace vantolux::render {

// Writes an RGBA8 image, rows top first, as an 8-bit RGB PNG file: a frame's
// alpha says nothing a viewer should see. `path` is UTF-8. Returns false with `failure` set
// when the file cannot be written.
bool writeRgbPng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba,
                 std::string& failure);

} // namespace vantolux::render
