#include "support/TestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

#include "io/OutputStream.h"
#include "scene/PackageWriter.h"
#include "base/Log.h"

namespace vantolux::test {

TempFile::TempFile(const std::string& name) {
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() / ("vantolux-test-" + std::to_string(random()));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
}

TempFile::~TempFile() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void TempFile::write(const std::vector<uint8_t>& bytes) const {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> TempFile::read() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void SceneGuard::reset() {
    clearScene();
    scene() = SceneTables{};
}

std::vector<uint8_t> PackageParts::write() const {
    VectorOutputStream out;
    writePackage(out, tables, textures, themeSelector, settings);
    return out.take();
}

namespace {

Matrix translation(float x, float y, float z) {
    Matrix m(1.0f);
    m[3] = Vec4(x, y, z, 1.0f);
    return m;
}

Vertex vertex(float x, float y, float z) {
    Vertex v{};
    v.position = Vec3(x, y, z);
    v.normal = Vec3(0, 0, 1);
    v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 255;
    v.texCoord[0] = x;
    v.texCoord[1] = y;
    return v;
}

} // namespace

void fillMinimal(PackageParts& parts) {
    parts.tables.background.colour.setKeys({{0, 0, Colour(0.1f, 0.2f, 0.3f, 1.0f)}});
    parts.tables.ambient.setKeys({{0, 0, Colour(0.2f, 0.2f, 0.2f, 1.0f)}});
    parts.tables.playback.frameCount = 1;
    parts.settings.setInteger(0);
}

void fillSmallScene(PackageParts& parts) {
    fillMinimal(parts);
    SceneTables& t = parts.tables;
    t.playback.framesPerSecond = 25;
    t.playback.frameCount = 50;
    t.playback.title = "Small Scene";
    t.playback.author = "Vantolux tests";
    t.playback.web = "http://127.0.0.1/";

    auto mesh = std::make_unique<Mesh>();
    SubMesh& sub = mesh->subMeshes.emplace_back();
    sub.vertices = {vertex(0, 0, 0), vertex(1, 0, 0), vertex(1, 1, 0), vertex(0, 1, 0)};
    sub.indices = {0, 1, 2, 0, 2, 3};
    sub.edges = {{0, 0, 0, 1}, {0, 1, 0, 2}, {1, 1, 2, 3}};
    sub.boundingBox = {Vec3(0, 0, 0), Vec3(1, 1, 0)};
    sub.boundingRadius = 0.7071f;
    mesh->boundingBox = sub.boundingBox;
    mesh->boundingRadius = sub.boundingRadius;
    auto geometry = std::make_unique<Geometry>();
    geometry->boundingBox = mesh->boundingBox;
    geometry->boundingRadius = mesh->boundingRadius;
    geometry->meshFrames.push_back({0, 49, std::move(mesh)});
    t.geometries.push_back(std::move(geometry));

    auto material = std::make_unique<Material>();
    material->textures[Material::kDiffuseLayer] = 0;
    material->textureMatrices[Material::kDiffuseLayer].setKeys({{0, 49, Matrix(1.0f)}});
    material->shininess.setKeys({{0, 49, 0.5f}});
    material->specular.setKeys({{0, 49, Colour(1.0f)}});
    material->diffuse.setKeys({{0, 49, Colour(0.8f, 0.2f, 0.2f, 1.0f)}});
    material->ambient.setKeys({{0, 49, Colour(0.2f)}});
    t.materials.push_back(std::move(material));

    TextureRecord texture;
    texture.opaque = false;
    std::vector<uint8_t> rgba(4 * 4 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = uint8_t(i * 13);
    texture.image = encodePng(4, 4, PNG_COLOR_TYPE_RGB_ALPHA, rgba);
    parts.textures.push_back(texture);

    auto camera = std::make_unique<Camera>();
    CameraState state{};
    state.direction = Vec3(0, 0, -1);
    state.position = Vec3(0.5f, 0.5f, 5);
    state.up = Vec3(0, 1, 0);
    state.fieldOfView = 45;
    state.perspective = 1;
    state.nearDistance = 0.1f;
    state.farDistance = 100;
    state.orthoDistance = 5;
    camera->keys.setKeys({{0, 49, state}});
    camera->name = "Main";
    t.cameras.push_back(std::move(camera));

    auto light = std::make_unique<Light>();
    light->type = Light::kPoint;
    light->castsShadows = true;
    light->position.setKeys({{0, 49, Vec4(0, 0, 5, 1)}});
    light->diffuse.setKeys({{0, 49, Colour(1.0f)}});
    light->specular.setKeys({{0, 49, Colour(1.0f)}});
    light->constantAttenuation.setKeys({{0, 49, 1.0f}});
    light->linearAttenuation.setKeys({{0, 49, 0.0f}});
    light->quadraticAttenuation.setKeys({{0, 49, 0.0f}});
    t.lights.push_back(std::move(light));

    auto root = std::make_unique<Model>();
    root->localTransform.setKeys({{0, 24, translation(1, 0, 0)}, {25, 49, translation(2, 0, 0)}});
    t.models.push_back(std::move(root));
    auto child = std::make_unique<Model>();
    child->parent = 0;
    child->geometry = 0;
    child->materials = {0};
    child->castsShadows = true;
    child->localTransform.setKeys({{0, 49, translation(0, 1, 0)}});
    t.models.push_back(std::move(child));

    parts.settings.path("Theme/Dynamics/Objects").setInteger(900);
    parts.settings.path("Debug/Log").setInteger(0);
}

std::vector<uint8_t> encodePng(uint32_t width, uint32_t height, int colourType, const std::vector<uint8_t>& pixels,
                               int bitDepth, int interlace) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<uint8_t> out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("encodePng failed");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* o = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, width, height, bitDepth, colourType, interlace, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[256];
        for (int i = 0; i < 256; ++i) palette[i] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 7)};
        png_set_PLTE(png, info, palette, 1 << bitDepth);
    }
    png_write_info(png, info);
    // png_write_image makes the passes an interlaced image needs.
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + y * rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<uint8_t> encodeJpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                                int quality) {
    return encodeJpegIn(width, height, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB, pixels, quality, false);
}

std::vector<uint8_t> encodeJpegIn(uint32_t width, uint32_t height, int components, int colourSpace,
                                  const std::vector<uint8_t>& pixels, int quality, bool adobeMarker, bool progressive) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    cinfo.in_color_space = J_COLOR_SPACE(colourSpace);
    jpeg_set_defaults(&cinfo);
    cinfo.write_Adobe_marker = adobeMarker;
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + size_t(cinfo.next_scanline) * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

LogCapture::LogCapture() : file_(std::tmpfile()) {
    if (!file_) throw std::runtime_error("LogCapture: no temporary file");
    Log::reset();
    Log::setConsole(file_);
}

LogCapture::~LogCapture() {
    Log::reset();
    Log::setConsole(stdout);
    std::fclose(file_);
}

std::string LogCapture::text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c; (c = std::fgetc(file_)) != EOF;) text.push_back(char(c));
    return text;
}

std::vector<std::string> LogCapture::lines() const {
    const std::string all = text();
    std::vector<std::string> lines;
    for (size_t start = 0, end; start < all.size(); start = end + 2) {
        end = all.find("\r\n", start);
        if (end == std::string::npos) end = all.size();
        lines.push_back(all.substr(start, end - start));
    }
    return lines;
}

} // namespace vantolux::test
