#pragma once
#include <cstdint>
#include <vector>

#include "io/OutputStream.h"
#include "scene/SceneTables.h"
#include "scene/TextureRecord.h"
#include "settings/SettingsNode.h"

namespace vantolux {

// Writes an inflated package: the exact inverse of readPackage. The texture
// table of `tables` is not used: textures travel as their original records.
void writePackage(OutputStream& stream, const SceneTables& tables, const std::vector<TextureRecord>& textures,
                  uint32_t themeSelector, const SettingsNode& settings);

// Compresses an inflated package into a container: the zlib stream followed
// by the 8-byte trailer (compressed size, inflated size). With `syncFlush`
// the stream ends at a sync-flush point with no final block.
std::vector<uint8_t> compressPackage(const std::vector<uint8_t>& package, bool syncFlush = false);

} // namespace vantolux
