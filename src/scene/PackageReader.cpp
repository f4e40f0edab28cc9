/*
 * Reads a package in one forward pass: table counts, the six record tables, background, ambient,
 * theme, playback and settings. Nothing is sought or skipped, so each step must consume exactly
 * its own bytes or everything after it is misread. A counting stream wraps the source, and its
 * position is noted before each part to build the layout. The texture records share one budget of
 * decoded pixels, which carries over from one to the next.
 */
#include "scene/PackageReader.h"

#include "io/CountingInputStream.h"
#include "io/StreamFields.h"
#include "scene/SceneTables.h"
#include "render/ImageDecoder.h"
#include "base/Log.h"

namespace vantolux {

const std::array<const char*, kTableCount> kTableNames{"geometries", "materials", "textures",
                                                       "cameras",    "lights",    "models"};

namespace {

// Passes reads through and keeps a copy of every byte delivered.
class CapturingInputStream final : public InputStream {
public:
    explicit CapturingInputStream(InputStream& inner) : inner_(inner) {}
    // Copies only the n bytes actually delivered, so a short read adds no stale buffer contents to
    // the capture.
    uint32_t read(void* buffer, uint32_t length) override {
        const uint32_t n = inner_.read(buffer, length);
        const auto* p = static_cast<const uint8_t*>(buffer);
        bytes_.insert(bytes_.end(), p, p + n);
        return n;
    }
    std::vector<uint8_t>& bytes() { return bytes_; }

private:
    InputStream& inner_;
    std::vector<uint8_t> bytes_;
};

// Loads count records in stream order. The offset is noted and the record appended before it
// loads, so if load throws, the last offset is where the failing record starts and the table ends
// with that partly read record.
template <class Record>
void readTable(CountingInputStream& stream, uint32_t count, std::vector<std::unique_ptr<Record>>& table,
               std::vector<uint64_t>& offsets) {
    for (uint32_t i = 0; i < count; ++i) {
        offsets.push_back(stream.position());
        table.push_back(std::make_unique<Record>());
        table.back()->load(stream);
    }
}

} // namespace

std::string texturesOverBudgetNote(const PackageLayout& layout) {
    if (layout.texturesOverBudget.empty()) return {};
    // The shift by 20 turns bytes into whole MiB, rounding down: 268435456 bytes read as 256.
    return std::to_string(layout.texturesOverBudget.size()) + " of " + std::to_string(layout.counts[kTextures]) +
           " textures are left out and draw black (the first is texture " +
           std::to_string(layout.texturesOverBudget.front()) +
           "): the package's images together need more than the " + std::to_string(layout.textureBudget >> 20) +
           " MiB of decoded pixels a package may take";
}

PackageLayout readPackage(InputStream& source, SettingsNode& settings, const PackageReadOptions& options) {
    return readPackage(source, scene(), settings, options);
}

// Fills the tables in place, with no rollback: when reading throws, they hold whatever had been
// read by then.
PackageLayout readPackage(InputStream& source, SceneTables& s, SettingsNode& settings,
                          const PackageReadOptions& options) {
    CountingInputStream stream(source);
    PackageLayout ownLayout;
    PackageLayout& layout = options.layout ? *options.layout : ownLayout;
    // Clears what an earlier read left in a caller's layout, since the lists below are only
    // appended to.
    layout = PackageLayout{};
    // Frame 0 is a real frame, so kNoFrame is what marks the scene as not yet evaluated.
    s.sceneFrame = kNoFrame;
    s.currentCamera = 0;

    std::array<uint32_t, kTableCount> counts{};
    // The six counts come first, in RecordTable order, and take 24 bytes, so the first geometry
    // starts at offset 24.
    for (uint32_t& count : counts) count = readU32(stream);
    layout.counts = counts;

    // Records are appended as they arrive rather than sizing the tables from
    // the counts first: nothing looks at the tables until the whole package
    // has been read, and a damaged count then cannot claim gigabytes of empty
    // slots before the stream runs out.
    s.geometries.clear();
    s.materials.clear();
    s.textures.clear();
    s.cameras.clear();
    s.lights.clear();
    s.models.clear();

    readTable(stream, counts[kGeometries], s.geometries, layout.records[kGeometries]);
    readTable(stream, counts[kMaterials], s.materials, layout.records[kMaterials]);
    // A working copy that goes by pointer to each texture's load; the layout keeps the full figure
    // for the note.
    uint64_t textureBudget = options.textureBudget;
    layout.textureBudget = options.textureBudget;
    for (uint32_t i = 0; i < counts[kTextures]; ++i) {
        layout.records[kTextures].push_back(stream.position());
        Texture& texture = *s.textures.emplace_back(std::make_unique<Texture>());
        bool overBudget;
        if (options.captureTextures) {
            // The capture sits on top of the counting stream, so positions advance as usual. It is
            // made anew for each texture, so its bytes are that one record's.
            CapturingInputStream capture(stream);
            overBudget = texture.load(capture, &textureBudget);
            layout.textureRecords.push_back(TextureRecord::parse(capture.bytes()));
        } else {
            overBudget = texture.load(stream, &textureBudget);
        }
        // The index is the texture's place in its table. An over-budget texture keeps its slot, so
        // later textures keep their indices.
        if (overBudget) layout.texturesOverBudget.push_back(i);
    }
    // Logged once after the loop, when the total is known, rather than for each texture.
    if (!layout.texturesOverBudget.empty()) Log::message("%s", texturesOverBudgetNote(layout).c_str());
    readTable(stream, counts[kCameras], s.cameras, layout.records[kCameras]);
    readTable(stream, counts[kLights], s.lights, layout.records[kLights]);
    readTable(stream, counts[kModels], s.models, layout.records[kModels]);

    layout.background = stream.position();
    s.background.image = readFlag(stream);
    s.background.colour.read(stream);

    layout.ambient = stream.position();
    s.ambient.read(stream);
    s.reservedFloat = readF32(stream);
    s.showShadowVolumes = readFlag(stream);

    layout.theme = stream.position();
    layout.themeSelector = readU32(stream);
    // The callback reads from the same counting stream, so the playback offset below already
    // includes whatever the theme consumed.
    if (options.readTheme) options.readTheme(layout.themeSelector, stream);

    layout.playback = stream.position();
    Playback& p = s.playback;
    p.framesPerSecond = readU32(stream);
    p.frameCount = readU32(stream);
    // Reserved bytes are kept rather than dropped, and reading them is what keeps the following
    // fields aligned with the stream.
    p.reserved0 = readU8(stream);
    p.pingPong = readFlag(stream);
    p.reserved1 = readU8(stream);
    p.shadowsUnavailable = readFlag(stream);
    p.author = readString(stream);
    p.web = readString(stream);
    p.title = readString(stream);

    layout.settings = stream.position();
    settings.read(stream);
    // Taken after the last read, so it equals the bytes consumed; anything left in the source is
    // not looked at.
    layout.size = stream.position();
    return layout;
}

} // namespace vantolux
