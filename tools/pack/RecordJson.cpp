// Materials, textures, cameras, lights and models of a scene description.
#include <fstream>

#include "pack/ImageFiles.h"
#include "pack/ReadFiles.h"
#include "pack/SceneJsonParts.h"
#include "pack/Tracks.h"
#include "base/Files.h"

namespace vantolux::pack {

namespace {

// One key spanning frame 0 to lastFrame is enough to hold a value over the whole animation: with
// 100 frames lastFrame is 99 and the key is {0, 99, value}.
template <class T>
std::vector<Key<T>> constant(uint32_t lastFrame, const T& value) {
    return {Key<T>{0, lastFrame, value}};
}

// A track member, or `fallback` held over the whole animation when it is left out.
template <class T, class Values>
void readTrackOr(KeyedTrack<T>& track, const Field& record, const char* name, const SceneContext& context,
                 const Values& values, const T& fallback) {
    // A member that is present goes through readTrack, so its mistakes are reported at its own
    // path; the fallback bypasses the reader and must already be in the form the track stores.
    const std::optional<Field> field = record.member(name);
    track.setKeys(field ? readTrack(*field, context.lastFrame, values) : constant(context.lastFrame, fallback));
}

// A track member that stays empty when it is left out.
template <class T, class Values>
void readOptionalTrack(KeyedTrack<T>& track, const Field& record, const char* name, const SceneContext& context,
                       const Values& values) {
    if (auto field = record.member(name)) track.setKeys(readTrack(*field, context.lastFrame, values));
}

// Reads a list of record indices. With a table, each entry must be below that table's count, and
// unlike in readIndex there is no -1 for "none": with 3 materials, 0 to 2 pass and 3 fails.
// Without a table the numbers are kept unchecked. Order and duplicates are preserved, and an empty
// list gives an empty vector.
std::vector<uint32_t> readIndexList(const Field& list, const SceneContext& context, std::optional<RecordTable> table) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < list.size(); ++i) {
        const uint32_t index = list[i].as<uint32_t>();
        if (table && index >= context.counts[*table])
            list[i].fail(std::to_string(index) + " is not below the number of " + kTableNames[*table] + " (" +
                         std::to_string(context.counts[*table]) + ")");
        out.push_back(index);
    }
    return out;
}

// Reads a whole file as raw bytes. `where` is the field that named the file, so a failure is
// reported at that place in the description. An empty file comes back as an empty vector and is
// left for the caller to judge.
std::vector<uint8_t> readFile(const Field& where, const std::filesystem::path& path) {
    noteFileRead(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) where.fail("cannot read '" + pathText(path) + "'");
    // The extra parentheses around the first iterator matter: without them this line would declare
    // a function instead of a vector.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) where.fail("cannot read '" + pathText(path) + "'");
    return bytes;
}

// Accepts a type by name or by number. Names must match exactly, including case, while a number is
// passed on without being compared with the known types.
uint32_t readLightType(const Field& f) {
    if (f.isString()) {
        const std::string name = f.as<std::string>();
        if (name == "directional") return Light::kDirectional;
        if (name == "ignored") return Light::kIgnored;
        if (name == "point") return Light::kPoint;
        if (name == "spot") return Light::kSpot;
        f.fail("unknown light type \"" + name + "\" (expected directional, ignored, point, spot or a number)");
    }
    return f.as<uint32_t>();
}

} // namespace

// Checks against the table sizes in the context, not against records already built, so a record
// may refer to one that is read later.
int32_t readIndex(const Field& field, const SceneContext& context, RecordTable table) {
    const int32_t index = field.as<int32_t>();
    // The sign is tested before the cast, because size_t(-1) would be a huge number and the
    // allowed -1 would be refused. With 3 records, -1 to 2 pass, while -2 and 3 fail.
    if (index < -1 || (index >= 0 && size_t(index) >= context.counts[table]))
        field.fail(std::to_string(index) + " names no record: expected -1 or an index below the number of " +
                   kTableNames[table] + " (" + std::to_string(context.counts[table]) + ")");
    return index;
}

// Builds a material in two dependent steps: the texture layers are settled first, because the
// matrix loop below looks at them to decide which layers need an identity matrix.
std::unique_ptr<Material> readMaterial(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "textureMatrices", "textures", "diffuseTexture", "reflectionTexture", "shininess",
                    "reservedColour", "specular", "diffuse", "ambient", "reservedScalar", "wireframe", "twoSided",
                    "flat"});
    auto m = std::make_unique<Material>();
    if (auto textures = f.member("textures")) {
        // The list and the two named members fill the same layer slots, so giving both is an error
        // instead of letting one silently overwrite the other.
        if (f.has("diffuseTexture") || f.has("reflectionTexture"))
            f.fail("give either \"textures\" or \"diffuseTexture\"/\"reflectionTexture\"");
        // This has to come before the loop, which writes one layer slot per entry and would run
        // past the last one. A shorter list is fine: the layers it does not reach keep their
        // default.
        if (textures->size() > Material::kLayers) textures->fail("at most 8 texture layers");
        for (size_t i = 0; i < textures->size(); ++i) m->textures[i] = readIndex((*textures)[i], context, kTextures);
    }
    // The named members are shorthand for single slots, so a simple material need not spell out a
    // list with placeholders.
    if (auto diffuse = f.member("diffuseTexture"))
        m->textures[Material::kDiffuseLayer] = readIndex(*diffuse, context, kTextures);
    if (auto reflection = f.member("reflectionTexture"))
        m->textures[Material::kReflectionLayer] = readIndex(*reflection, context, kTextures);

    const std::optional<Field> matrices = f.member("textureMatrices");
    if (matrices && matrices->size() > Material::kLayers) matrices->fail("at most 8 texture layers");
    // A layer's own matrix wins, even if the layer has no texture. A null entry, or a list that
    // ends too soon, gives identity to a textured layer and leaves an untextured one empty. With
    // textures [4, -1, 7] and matrices [null, M], layer 0 gets identity, layer 1 gets M and layer
    // 2 gets identity.
    for (size_t layer = 0; layer < Material::kLayers; ++layer) {
        if (matrices && layer < matrices->size() && !(*matrices)[layer].json().is_null())
            m->textureMatrices[layer].setKeys(readTrack((*matrices)[layer], context.lastFrame, MatrixValues{}));
        else if (m->textures[layer] != -1)
            m->textureMatrices[layer].setKeys(constant(context.lastFrame, Matrix(1.0f)));
    }
    // OpenGL's own material defaults.
    readTrackOr(m->shininess, f, "shininess", context, FloatValues{}, 0.0f);
    readOptionalTrack(m->reservedColour, f, "reservedColour", context, ColourValues{});
    readTrackOr(m->specular, f, "specular", context, ColourValues{}, Colour(0, 0, 0, 1));
    readTrackOr(m->diffuse, f, "diffuse", context, ColourValues{}, Colour(0.8f, 0.8f, 0.8f, 1));
    readTrackOr(m->ambient, f, "ambient", context, ColourValues{}, Colour(0.2f, 0.2f, 0.2f, 1));
    readOptionalTrack(m->reservedScalar, f, "reservedScalar", context, FloatValues{});
    m->wireframe = f.get<bool>("wireframe", false);
    m->twoSided = f.get<bool>("twoSided", false);
    m->flat = f.get<bool>("flat", false);
    return m;
}

// Loads the image and lets checkImage inspect it before anything else is decided, since the facts
// it finds supply the defaults for the format tag and the opaque flag.
TextureRecord readTexture(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "image", "download", "opaque", "formatTag"});
    TextureRecord t;
    const Field image = f.required("image");
    const std::filesystem::path path = context.baseDirectory / utf8Path(image.as<std::string>());
    t.image = readFile(image, path);
    ImageFacts facts{};
    const std::string problem = checkImage(t.image, facts);
    if (!problem.empty()) image.fail("'" + pathText(path) + "': " + problem);
    // The tag derived from the image is set first, so that an explicit "formatTag" below can
    // replace it.
    if (facts.kind == ImageKind::kJpeg) t.formatTag = {'J', 'P', 'E', 'G'};
    if (auto tag = f.member("formatTag")) {
        // Any four bytes, zero bytes included: only "JPEG" means anything.
        if (!tag->isString() || tag->json().get_ref<const std::string&>().size() != 4)
            tag->fail("expected a string of exactly 4 bytes");
        // The length was checked above in bytes, not characters, so the copy writes exactly four:
        // "éé" in UTF-8 would pass, "é" alone would not.
        const std::string& bytes = tag->json().get_ref<const std::string&>();
        std::copy(bytes.begin(), bytes.end(), t.formatTag.begin());
    }
    t.downloadAddress = f.get<std::string>("download", "");
    // An image with transparency is not opaque by default, but the description has the last word
    // either way.
    t.opaque = f.get<bool>("opaque", !facts.hasTransparency);
    return t;
}

std::unique_ptr<Camera> readCamera(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "keys"});
    auto camera = std::make_unique<Camera>();
    camera->name = f.get<std::string>("name", "");
    // The default state comes from running an empty object through the same reader that handles
    // camera states, so the defaults live in one place. Passing f.path() keeps error messages
    // pointing at this camera.
    CameraState standard = readCameraState(Field(nlohmann::json::object(), f.path()));
    readTrackOr(camera->keys, f, "keys", context, CameraValues{}, standard);
    return camera;
}

// Reads the type before the tracks, because it decides the w of the position and whether the spot
// tracks get defaults.
std::unique_ptr<Light> readLight(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "castsShadows", "type", "position", "diffuse", "specular", "constantAttenuation",
                    "linearAttenuation", "quadraticAttenuation", "spotDirection", "spotExponent", "spotCutoff"});
    auto light = std::make_unique<Light>();
    light->type = f.has("type") ? readLightType(f.required("type")) : uint32_t(Light::kPoint);
    light->castsShadows = f.get<bool>("castsShadows", false);
    // Compared after readLightType, so a type given as a number is treated the same as its name.
    const bool directional = light->type == Light::kDirectional;
    // w = 0 makes OpenGL treat the position as a direction.
    const PositionValues positions{ReadPosition{directional ? 0.0f : 1.0f}};
    // The fallback does not pass through `positions`, so it has to carry the matching w itself: 0
    // for a directional light, 1 for the others.
    readTrackOr(light->position, f, "position", context, positions,
                directional ? Vec4(0, 0, 1, 0) : Vec4(0, 0, 0, 1));
    readTrackOr(light->diffuse, f, "diffuse", context, ColourValues{}, Colour(1.0f));
    readTrackOr(light->specular, f, "specular", context, ColourValues{}, Colour(1.0f));
    readTrackOr(light->constantAttenuation, f, "constantAttenuation", context, FloatValues{}, 1.0f);
    readTrackOr(light->linearAttenuation, f, "linearAttenuation", context, FloatValues{}, 0.0f);
    readTrackOr(light->quadraticAttenuation, f, "quadraticAttenuation", context, FloatValues{}, 0.0f);
    // Only spot lights read their spot tracks; others keep them empty unless given.
    if (light->type == Light::kSpot) {
        // In OpenGL's terms the cutoff is measured from the axis, so 45 degrees gives a cone 90
        // degrees wide, and an exponent of 0 means no falloff towards its edge.
        readTrackOr(light->spotDirection, f, "spotDirection", context, Vec3Values{}, Vec3(0, 0, -1));
        readTrackOr(light->spotExponent, f, "spotExponent", context, FloatValues{}, 0.0f);
        readTrackOr(light->spotCutoff, f, "spotCutoff", context, FloatValues{}, 45.0f);
    } else {
        // Spot members on another type of light are still read and checked, so a mistake in them
        // fails the build and correct values are kept.
        readOptionalTrack(light->spotDirection, f, "spotDirection", context, Vec3Values{});
        readOptionalTrack(light->spotExponent, f, "spotExponent", context, FloatValues{});
        readOptionalTrack(light->spotCutoff, f, "spotCutoff", context, FloatValues{});
    }
    return light;
}

// The geometry is read before the materials, because the default material depends on whether the
// model has one.
std::unique_ptr<Model> readModel(const Field& f, const SceneContext& context) {
    f.expectObject({"name", "materials", "children", "reserved", "inverseBindMatrix", "bindShapeMatrix", "pivotMatrix",
                    "localTransform", "geometry", "vertexColours", "receivesShadows", "castsShadows", "depthWrite",
                    "depthTest", "twoSided", "late", "lighting", "parent", "reservedWord"});
    auto m = std::make_unique<Model>();
    if (auto geometry = f.member("geometry")) m->geometry = readIndex(*geometry, context, kGeometries);
    // The default applies only when "materials" is left out; an explicit empty list stays empty.
    // It also needs a non-empty material table, since index 0 would otherwise name no record.
    if (auto materials = f.member("materials"))
        m->materials = readIndexList(*materials, context, kMaterials);
    else if (m->geometry != -1 && context.counts[kMaterials] > 0)
        m->materials = {0};  // a drawn model needs a material
    // "children" is filled from the parents by the scene builder when left out.
    if (auto children = f.member("children")) m->children = readIndexList(*children, context, kModels);
    // No table is passed, so these numbers are kept as given and not checked as indices.
    if (auto reserved = f.member("reserved")) m->reserved = readIndexList(*reserved, context, std::nullopt);
    // These three matrices are single values, not tracks, and a matrix left out keeps the default
    // of Model. Only localTransform below can change from frame to frame.
    if (auto matrix = f.member("inverseBindMatrix")) m->inverseBindMatrix = readMatrix(*matrix);
    if (auto matrix = f.member("bindShapeMatrix")) m->bindShapeMatrix = readMatrix(*matrix);
    if (auto matrix = f.member("pivotMatrix")) m->pivotMatrix = readMatrix(*matrix);
    readTrackOr(m->localTransform, f, "localTransform", context, MatrixValues{}, Matrix(1.0f));
    m->vertexColours = f.get<bool>("vertexColours", false);
    m->receivesShadows = f.get<bool>("receivesShadows", false);
    m->castsShadows = f.get<bool>("castsShadows", false);
    m->depthWrite = f.get<bool>("depthWrite", true);
    m->depthTest = f.get<bool>("depthTest", true);
    m->twoSided = f.get<bool>("twoSided", false);
    m->late = f.get<bool>("late", false);
    m->lighting = f.get<bool>("lighting", true);
    // Here -1 is accepted as "no parent". The parent may stand later in the list, as the model
    // count is known before the first model is read.
    if (auto parent = f.member("parent")) m->parent = readIndex(*parent, context, kModels);
    m->reservedWord = f.get<uint32_t>("reservedWord", 0);
    return m;
}

} // namespace vantolux::pack
