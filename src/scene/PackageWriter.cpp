#include "scene/PackageWriter.h"

#include <stdexcept>

#include <zlib.h>

#include "io/PackageFile.h"
#include "io/StreamFields.h"

namespace vantolux {

namespace {

template <class Record>
void writeTable(OutputStream& stream, const std::vector<std::unique_ptr<Record>>& table) {
    for (const auto& record : table) record->write(stream);
}

} // namespace

void writePackage(OutputStream& stream, const SceneTables& tables, const std::vector<TextureRecord>& textures,
                  uint32_t themeSelector, const SettingsNode& settings) {
    writeU32(stream, static_cast<uint32_t>(tables.geometries.size()));
    writeU32(stream, static_cast<uint32_t>(tables.materials.size()));
    writeU32(stream, static_cast<uint32_t>(textures.size()));
    writeU32(stream, static_cast<uint32_t>(tables.cameras.size()));
    writeU32(stream, static_cast<uint32_t>(tables.lights.size()));
    writeU32(stream, static_cast<uint32_t>(tables.models.size()));

    writeTable(stream, tables.geometries);
    writeTable(stream, tables.materials);
    for (const TextureRecord& texture : textures) texture.write(stream);
    writeTable(stream, tables.cameras);
    writeTable(stream, tables.lights);
    writeTable(stream, tables.models);

    writeFlag(stream, tables.background.image);
    tables.background.colour.write(stream);
    tables.ambient.write(stream);
    writeF32(stream, tables.reservedFloat);
    writeFlag(stream, tables.showShadowVolumes);
    writeU32(stream, themeSelector);

    const Playback& p = tables.playback;
    writeU32(stream, p.framesPerSecond);
    writeU32(stream, p.frameCount);
    writeU8(stream, p.reserved0);
    writeFlag(stream, p.pingPong);
    writeU8(stream, p.reserved1);
    writeFlag(stream, p.shadowsUnavailable);
    writeString(stream, p.author);
    writeString(stream, p.web);
    writeString(stream, p.title);

    settings.write(stream);
}

std::vector<uint8_t> compressPackage(const std::vector<uint8_t>& package, bool syncFlush) {
    if (package.size() > kMaxInflatedPackage)
        throw std::length_error("the scene package is " + std::to_string(package.size()) +
                                " bytes, more than the " + std::to_string(kMaxInflatedPackage) + " a saver loads");
    z_stream z{};
    if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(package.size())) + 16);
    z.next_in = const_cast<Bytef*>(package.data());
    z.avail_in = static_cast<uInt>(package.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&z, syncFlush ? Z_SYNC_FLUSH : Z_FINISH);
    const bool ok = syncFlush ? (result == Z_OK && z.avail_in == 0) : result == Z_STREAM_END;
    const size_t compressed = z.total_out;
    deflateEnd(&z);
    if (!ok) throw std::runtime_error("deflate failed");
    out.resize(compressed);

    const uint32_t trailer[2] = {static_cast<uint32_t>(compressed), static_cast<uint32_t>(package.size())};
    const auto* t = reinterpret_cast<const uint8_t*>(trailer);
    out.insert(out.end(), t, t + sizeof trailer);
    return out;
}

} // namespace vantolux
