/*
 * Turns a JSON scene description into an AuthoredScene and serialises that into package bytes.
 * buildScene measures the record tables first, then reads them through the shared SceneContext,
 * which carries the last frame, the table sizes and the image directory to the readers. Steps that
 * look at finished records follow: child lists, background, imports and finally the package
 * checks. Mistakes in the description stop the build, while broken package rules only become
 * warnings. loadSceneFile wraps this for a file on disk, and packageBytes writes the result.
 */
#include "pack/SceneJson.h"
#include "pack/ReadFiles.h"

#include <fstream>
#include <sstream>

#include "io/OutputStream.h"
#include "pack/SceneJsonParts.h"
#include "base/Files.h"
#include "settings/FrameRateSetting.h"
#include "pack/Tracks.h"
#include "pack/gltf/SceneImports.h"
#include "scene/PackageValidation.h"
#include "scene/PackageWriter.h"

namespace vantolux::pack {

namespace {

// Accepts one of three exact names or a number, which is passed on without a range check.
uint32_t readTheme(const Field& f) {
    if (f.isString()) {
        const std::string name = f.as<std::string>();
        if (name == "Dynamics") return kThemeDynamics;
        if (name == "Movie") return kThemeMovie;
        if (name == "Logo") return kThemeLogo;
        f.fail("unknown theme \"" + name + "\" (expected Dynamics, Movie, Logo or a number)");
    }
    return f.as<uint32_t>();
}

Playback readPlayback(const std::optional<Field>& field) {
    Playback p;
    // The rate is 25 both when the whole block is missing and when only "fps" is.
    p.framesPerSecond = 25;
    if (!field) return p;
    const Field& f = *field;
    f.expectObject({"fps", "frameCount", "pingPong", "shadowsUnavailable", "author", "web", "title", "reserved"});
    p.framesPerSecond = f.get<uint32_t>("fps", p.framesPerSecond);
    p.frameCount = f.get<uint32_t>("frameCount", p.frameCount);
    p.pingPong = f.get<bool>("pingPong", false);
    p.shadowsUnavailable = f.get<bool>("shadowsUnavailable", false);
    p.author = f.get<std::string>("author", "");
    p.web = f.get<std::string>("web", "");
    p.title = f.get<std::string>("title", "");
    if (auto reserved = f.member("reserved")) {
        reserved->expectSize(2, "expected the two reserved bytes [before ping-pong, after ping-pong]");
        p.reserved0 = (*reserved)[0].as<uint8_t>();
        p.reserved1 = (*reserved)[1].as<uint8_t>();
    }
    return p;
}

// Appends records in list order, so position i in the JSON becomes index i in the table.
// References between records depend on this. A missing list leaves the table as it was.
template <class Record, class Reader>
void readTable(const std::optional<Field>& list, std::vector<Record>& table, const SceneContext& context,
               Reader read) {
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) table.push_back(read((*list)[i], context));
}

// Models name their parents; the format also lists each model's children.
void fillChildLists(const Field& models, SceneTables& t) {
    // A model that has "children" keeps its own list, even an empty one. Otherwise the parents are
    // searched: with parents [-1, 0, 0], model 0 gets children [1, 2], in ascending order. This
    // must run while the table holds just the models of the JSON list, because the two are indexed
    // in step.
    for (size_t i = 0; i < t.models.size(); ++i) {
        if (models[i].has("children")) continue;
        for (size_t c = 0; c < t.models.size(); ++c)
            if (t.models[c]->parent == int32_t(i)) t.models[i]->children.push_back(uint32_t(c));
    }
}

void readBackground(const std::optional<Field>& field, const SceneContext& context, AuthoredScene& out) {
    Background& b = out.tables.background;
    if (field) field->expectObject({"image", "colour"});
    b.image = field ? field->get<bool>("image", false) : false;
    // b.image can only be true when the field exists, so using it here is valid. The check relies
    // on the textures having been read already.
    if (b.image && out.textures.empty()) field->required("image").fail("the background image is texture 0, but there are no textures");
    // The three outcomes are the given colour track, opaque black when there is neither colour nor
    // image, and an empty track when an image stands alone.
    if (auto colour = field ? field->member("colour") : std::nullopt)
        b.colour.setKeys(readTrack(*colour, context.lastFrame, ColourValues{}));
    else if (!b.image)
        b.colour.setKeys({{0, context.lastFrame, Colour(0, 0, 0, 1)}});
}


} // namespace

void buildScene(const nlohmann::json& description, const std::filesystem::path& baseDirectory, AuthoredScene& out) {
    const Field root(description, "");
    root.expectObject({"theme", "playback", "background", "ambient", "reservedFloat", "showShadowVolumes", "settings",
                       "geometries", "materials", "textures", "cameras", "lights", "models", "imports"});
    SceneTables& t = out.tables;
    t.playback = readPlayback(root.member("playback"));

    // The context has to be complete before the first reader runs, as each of them receives it as
    // const.
    SceneContext context;
    // A lone value covers every frame of the animation.
    context.lastFrame = t.playback.frameCount == 0 ? 0 : t.playback.frameCount - 1;
    context.baseDirectory = baseDirectory;
    std::array<std::optional<Field>, kTableCount> tables;
    // The size of every table is taken before any record is read, so references may point
    // forwards: model 0 can name model 5 as its parent.
    for (int i = 0; i < kTableCount; ++i) {
        tables[i] = root.member(kTableNames[i]);
        context.counts[i] = tables[i] ? tables[i]->size() : 0;
    }

    readTable(tables[kGeometries], t.geometries, context, readGeometry);
    readTable(tables[kMaterials], t.materials, context, readMaterial);
    readTable(tables[kTextures], out.textures, context, readTexture);
    readTable(tables[kCameras], t.cameras, context, readCamera);
    readTable(tables[kLights], t.lights, context, readLight);
    readTable(tables[kModels], t.models, context, readModel);
    if (tables[kModels]) fillChildLists(*tables[kModels], t);

    readBackground(root.member("background"), context, out);
    if (auto ambient = root.member("ambient"))
        t.ambient.setKeys(readTrack(*ambient, context.lastFrame, ColourValues{}));
    else
        t.ambient.setKeys({{0, context.lastFrame, Colour(0.2f, 0.2f, 0.2f, 1)}});
    t.reservedFloat = root.get<float>("reservedFloat", 1.0f);
    t.showShadowVolumes = root.get<bool>("showShadowVolumes", false);
    out.themeSelector = root.has("theme") ? readTheme(root.required("theme")) : uint32_t(kThemeMovie);

    // The root conventionally holds integer 0, like every interior node.
    out.settings.setInteger(0);
    // Read after the 0 is set, so a value that the description gives the root replaces it.
    if (auto settings = root.member("settings")) readSettings(*settings, out.settings);
    // Every saver carries its frame cap, so it is listed and can be changed.
    defaultMaxFps(out.settings);
    // glTF models join after the hand-written records, so their indices stay.
    if (auto imports = root.member("imports")) gltf::addImports(*imports, baseDirectory, t.playback.framesPerSecond, out);
    // Comes last so that imported records and their textures are checked too.
    collectWarnings(out);
}

void loadSceneFile(const std::filesystem::path& file, AuthoredScene& out) {
    noteFileRead(file);
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + pathText(file) + "'");
    nlohmann::json description;
    try {
        description = nlohmann::json::parse(in);
    } catch (const nlohmann::json::parse_error& e) {
        // Drop the library's "[json.exception.parse_error.101] " tag.
        std::string what = e.what();
        // The search finds the end of the tag and the 2 skips the bracket and the space, so the
        // message starts at "parse error"; without a tag it is kept whole.
        const size_t tag = what.find("] ");
        throw std::runtime_error("not valid JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    // Image paths are resolved beside the scene file, not against the working directory.
    buildScene(description, file.parent_path(), out);
}

std::vector<uint8_t> packageBytes(const AuthoredScene& scene) {
    VectorOutputStream out;
    writePackage(out, scene.tables, scene.textures, scene.themeSelector, scene.settings);
    return out.take();
}

// The package checks run on the built tables; their offsets mean nothing yet.
void collectWarnings(AuthoredScene& out) {
    // Each call appends entries to the texture table and to the warnings, so it should run once
    // per scene; a second call would count every texture twice.
    for (const TextureRecord& record : out.textures) {
        Texture& texture = *out.tables.textures.emplace_back(std::make_unique<Texture>());
        texture.opaque = record.opaque;
        texture.downloadAddress = record.downloadAddress;
    }
    // Taken by value because the text is trimmed below. With an empty layout the offset in a
    // message is 0 and tells the reader nothing, so that prefix is cut, but only where it starts
    // the message.
    for (std::string problem : validatePackage(out.tables, PackageLayout{})) {
        const std::string prefix = "offset 0: ";
        if (problem.rfind(prefix, 0) == 0) problem.erase(0, prefix.size());
        out.warnings.push_back(problem);
    }
}

} // namespace vantolux::pack
