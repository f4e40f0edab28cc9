#include "support/RenderScene.h"

#include "support/TestSupport.h"

namespace vantolux::test {

namespace {

// Every track of these scenes has one key; frames past it use it too.
template <class T>
KeyedTrack<T> constant(const T& value) {
    return KeyedTrack<T>({{0, 0, value}});
}

Vertex makeVertex(const Vec3& position, const Vec3& normal, float s, float t, const uint8_t colour[4]) {
    Vertex v{};
    v.position = position;
    v.normal = normal;
    for (int i = 0; i < 4; ++i) v.colour[i] = colour ? colour[i] : 255;
    v.texCoord[0] = s;
    v.texCoord[1] = t;
    return v;
}

// Appends a quad with corners origin, origin + u, origin + u + v, origin + v,
// counter-clockwise seen from the side `normal` points to.
void addQuad(SubMesh& sub, const Vec3& origin, const Vec3& u, const Vec3& v, const uint8_t colour[4] = nullptr) {
    const Vec3 normal = normalise(glm::cross(u, v));
    const auto base = uint16_t(sub.vertices.size());
    sub.vertices.push_back(makeVertex(origin, normal, 0, 0, colour));
    sub.vertices.push_back(makeVertex(origin + u, normal, 1, 0, colour));
    sub.vertices.push_back(makeVertex(origin + u + v, normal, 1, 1, colour));
    sub.vertices.push_back(makeVertex(origin + v, normal, 0, 1, colour));
    for (uint16_t i : {0, 1, 2, 0, 2, 3}) sub.indices.push_back(uint16_t(base + i));
}

void fitBoxes(Mesh& mesh) {
    mesh.boundingBox = Box{};
    for (SubMesh& sub : mesh.subMeshes) {
        sub.boundingBox = Box{};
        for (const Vertex& v : sub.vertices) {
            sub.boundingBox.include(v.position);
            mesh.boundingBox.include(v.position);
        }
        sub.boundingRadius = glm::length(sub.boundingBox.maximum - sub.boundingBox.minimum) * 0.5f;
    }
    mesh.boundingRadius = glm::length(mesh.boundingBox.maximum - mesh.boundingBox.minimum) * 0.5f;
}

uint32_t addGeometry(std::unique_ptr<Mesh> mesh) {
    fitBoxes(*mesh);
    mesh->computeFaceNormals();
    auto geometry = std::make_unique<Geometry>();
    geometry->boundingBox = mesh->boundingBox;
    geometry->boundingRadius = mesh->boundingRadius;
    geometry->meshFrames.push_back({0, 0, std::move(mesh)});
    scene().geometries.push_back(std::move(geometry));
    return uint32_t(scene().geometries.size() - 1);
}

} // namespace

Matrix translation(float x, float y, float z) {
    Matrix m(1.0f);
    m[3] = Vec4(x, y, z, 1.0f);
    return m;
}

Matrix scaling(float x, float y, float z) {
    Matrix m(1.0f);
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

CameraState perspectiveView(const Vec3& position, const Vec3& direction, float fieldOfView) {
    CameraState state{};
    state.position = position;
    state.direction = direction;
    state.up = Vec3(0, 1, 0);
    state.fieldOfView = fieldOfView;
    state.perspective = 1;
    state.nearDistance = 0.1f;
    state.farDistance = 100.0f;
    state.orthoDistance = 1.0f;
    return state;
}

CameraState orthographicView(const Vec3& position, const Vec3& direction, float fieldOfView, float orthoDistance) {
    CameraState state = perspectiveView(position, direction, fieldOfView);
    state.perspective = 0;
    state.orthoDistance = orthoDistance;
    return state;
}

RenderScene::RenderScene(const Colour& background, const Colour& ambient) {
    SceneGuard::reset();
    SceneTables& s = scene();
    s.background.colour = constant(background);
    s.ambient = constant(ambient);
    s.playback.frameCount = 1;
}

uint32_t RenderScene::addCamera(const CameraState& state) {
    auto camera = std::make_unique<Camera>();
    camera->keys = constant(state);
    scene().cameras.push_back(std::move(camera));
    return uint32_t(scene().cameras.size() - 1);
}

void RenderScene::addFrontView() {
    addCamera(perspectiveView(Vec3(0, 0, 5), Vec3(0, 0, -1)));
    addLight(Light::kDirectional, Vec4(0, 0, 1, 0));
}

uint32_t RenderScene::addSquare(float half, uint32_t subMeshes, const uint8_t vertexColour[4]) {
    auto mesh = std::make_unique<Mesh>();
    for (uint32_t i = 0; i < subMeshes; ++i) {
        SubMesh& sub = mesh->subMeshes.emplace_back();
        addQuad(sub, Vec3(-half, -half, 0), Vec3(2 * half, 0, 0), Vec3(0, 2 * half, 0), vertexColour);
        sub.materialSlot = i;
    }
    return addGeometry(std::move(mesh));
}

uint32_t RenderScene::addBox(float half) {
    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    const float h = half, w = 2 * half;
    addQuad(sub, Vec3(-h, -h, h), Vec3(w, 0, 0), Vec3(0, w, 0));    // +z
    addQuad(sub, Vec3(h, -h, -h), Vec3(-w, 0, 0), Vec3(0, w, 0));   // -z
    addQuad(sub, Vec3(h, -h, h), Vec3(0, 0, -w), Vec3(0, w, 0));    // +x
    addQuad(sub, Vec3(-h, -h, -h), Vec3(0, 0, w), Vec3(0, w, 0));   // -x
    addQuad(sub, Vec3(-h, h, h), Vec3(w, 0, 0), Vec3(0, 0, -w));    // +y
    addQuad(sub, Vec3(-h, -h, -h), Vec3(w, 0, 0), Vec3(0, 0, w));   // -y
    return addGeometry(std::move(mesh));
}

uint32_t RenderScene::addGrid(float half, uint32_t cells) {
    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    const float step = 2 * half / float(cells);
    for (uint32_t y = 0; y < cells; ++y)
        for (uint32_t x = 0; x < cells; ++x)
            addQuad(sub, Vec3(-half + step * float(x), -half + step * float(y), 0), Vec3(step, 0, 0),
                    Vec3(0, step, 0));
    return addGeometry(std::move(mesh));
}

uint32_t RenderScene::addMaterial(const Colour& diffuse, const Colour& ambient, int32_t texture) {
    auto material = std::make_unique<Material>();
    material->diffuse = constant(diffuse);
    material->ambient = constant(ambient);
    material->specular = constant(Colour(0, 0, 0, 1));
    material->shininess = constant(0.0f);
    material->textures[Material::kDiffuseLayer] = texture;
    material->textureMatrices[Material::kDiffuseLayer] = constant(Matrix(1.0f));
    scene().materials.push_back(std::move(material));
    return uint32_t(scene().materials.size() - 1);
}

uint32_t RenderScene::addTexture(uint32_t width, uint32_t height, TextureFormat format, std::vector<uint8_t> pixels,
                                 bool opaque) {
    auto texture = std::make_unique<Texture>();
    texture->width = width;
    texture->height = height;
    texture->format = format;
    texture->pixels.assign(pixels.begin(), pixels.end());
    texture->opaque = opaque;
    scene().textures.push_back(std::move(texture));
    return uint32_t(scene().textures.size() - 1);
}

uint32_t RenderScene::addLight(uint32_t type, const Vec4& position, const Colour& diffuse) {
    auto light = std::make_unique<Light>();
    light->type = type;
    light->position = constant(position);
    light->diffuse = constant(diffuse);
    light->specular = constant(Colour(0, 0, 0, 1));
    light->constantAttenuation = constant(1.0f);
    light->linearAttenuation = constant(0.0f);
    light->quadraticAttenuation = constant(0.0f);
    light->spotDirection = constant(Vec3(0, 0, -1));
    light->spotExponent = constant(0.0f);
    light->spotCutoff = constant(180.0f);
    scene().lights.push_back(std::move(light));
    return uint32_t(scene().lights.size() - 1);
}

Model& RenderScene::addModel(int32_t geometry, uint32_t material, const Matrix& transform) {
    auto model = std::make_unique<Model>();
    model->geometry = geometry;
    model->materials = {material};
    model->localTransform = constant(transform);
    scene().models.push_back(std::move(model));
    return *scene().models.back();
}

void RenderScene::finish() {
    buildRenderableModels();
    scene().sceneFrame = kNoFrame;
}

} // namespace vantolux::test
