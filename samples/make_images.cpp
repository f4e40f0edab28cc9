// Draws the pictures the sample scenes use and writes them as PNG and JPEG
// files into the folder given on the command line. Everything is computed
// here, so the samples depend on nothing from outside the project.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace {

struct Picture {
    uint32_t width;
    uint32_t height;
    int channels;  // 1 grey, 3 RGB, 4 RGBA
    std::vector<uint8_t> pixels;
};

using Shader = std::function<void(float x, float y, uint8_t* pixel)>;

// Calls `shade` with coordinates from 0 to 1 (y = 0 at the top row).
Picture draw(uint32_t width, uint32_t height, int channels, const Shader& shade) {
    Picture p{width, height, channels, std::vector<uint8_t>(size_t(width) * height * channels)};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            shade((x + 0.5f) / width, (y + 0.5f) / height, &p.pixels[(size_t(y) * width + x) * channels]);
    return p;
}

uint8_t byte(float v) { return uint8_t(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); }

class File {
public:
    explicit File(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~File() {
        if (file_) std::fclose(file_);
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    std::FILE* get() const { return file_; }

private:
    std::FILE* file_;
};

// Optional palette with per-entry alpha, for an indexed PNG with a tRNS chunk.
struct Palette {
    std::vector<png_color> colours;
    std::vector<png_byte> alpha;
};

bool savePng(const std::string& path, const Picture& picture, const Palette* palette = nullptr) {
    File file(path);
    if (!file.get()) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    const int type = palette                  ? PNG_COLOR_TYPE_PALETTE
                     : picture.channels == 1  ? PNG_COLOR_TYPE_GRAY
                     : picture.channels == 3  ? PNG_COLOR_TYPE_RGB
                                              : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(png, info, picture.width, picture.height, 8, type, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        png_set_PLTE(png, info, palette->colours.data(), int(palette->colours.size()));
        png_set_tRNS(png, info, palette->alpha.data(), int(palette->alpha.size()), nullptr);
    }
    png_write_info(png, info);
    for (uint32_t y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels.data() + size_t(y) * picture.width * picture.channels);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool saveJpeg(const std::string& path, const Picture& picture) {
    File file(path);
    if (!file.get()) return false;
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file.get());
    jpeg.image_width = picture.width;
    jpeg.image_height = picture.height;
    jpeg.input_components = picture.channels;
    jpeg.in_color_space = picture.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_set_quality(&jpeg, 85, TRUE);
    jpeg_start_compress(&jpeg, TRUE);
    while (jpeg.next_scanline < picture.height) {
        JSAMPROW row = const_cast<JSAMPROW>(&picture.pixels[size_t(jpeg.next_scanline) * picture.width * picture.channels]);
        jpeg_write_scanlines(&jpeg, &row, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
    return true;
}

// Tiles in two colours.
Picture checker() {
    return draw(64, 64, 3, [](float x, float y, uint8_t* p) {
        const bool dark = (int(x * 8) + int(y * 8)) % 2 != 0;
        p[0] = dark ? 30 : 235;
        p[1] = dark ? 110 : 225;
        p[2] = dark ? 120 : 200;
    });
}

// A dusk sky: deep blue at the top, warm near the horizon, a glow low down.
Picture gradient() {
    return draw(256, 128, 3, [](float x, float y, uint8_t* p) {
        const float glow = std::exp(-((x - 0.7f) * (x - 0.7f) * 20.0f + (y - 0.85f) * (y - 0.85f) * 30.0f));
        p[0] = byte(0.05f + 0.85f * y * y + glow * 0.5f);
        p[1] = byte(0.08f + 0.45f * y * y + glow * 0.35f);
        p[2] = byte(0.30f + 0.25f * (1.0f - y) + glow * 0.1f);
    });
}

// A round window: opaque frame, tinted see-through pane, clear corners.
Picture glass() {
    return draw(64, 64, 4, [](float x, float y, uint8_t* p) {
        const float r = std::hypot(x - 0.5f, y - 0.5f) * 2.0f;
        const bool frame = r > 0.82f && r <= 1.0f;
        const bool pane = r <= 0.82f;
        p[0] = frame ? 200 : 120;
        p[1] = frame ? 170 : 200;
        p[2] = frame ? 60 : 230;
        p[3] = frame ? 255 : pane ? byte(0.25f + 0.3f * r) : 0;
    });
}

// Soft overlapping waves, with the smooth gradients of a photograph.
Picture photo() {
    constexpr float pi = std::numbers::pi_v<float>;
    return draw(128, 128, 3, [](float x, float y, uint8_t* p) {
        const float a = std::sin(x * 2 * pi * 1.5f + std::sin(y * 2 * pi) * 1.2f);
        const float b = std::sin(std::hypot(x - 0.3f, y - 0.6f) * 2 * pi * 3.0f);
        const float c = std::sin((x + y) * 2 * pi * 0.8f);
        p[0] = byte(0.5f + 0.3f * a + 0.2f * c);
        p[1] = byte(0.45f + 0.25f * b + 0.15f * a);
        p[2] = byte(0.55f + 0.3f * c - 0.1f * b);
    });
}

// Grey veins, for a reflection map.
Picture marble() {
    constexpr float pi = std::numbers::pi_v<float>;
    return draw(64, 64, 1, [](float x, float y, uint8_t* p) {
        const float turbulence = std::sin(y * 2 * pi * 3.0f) * 0.3f + std::sin(x * 2 * pi * 5.0f + y * 7.0f) * 0.15f;
        p[0] = byte(0.55f + 0.4f * std::sin((x * 4.0f + turbulence) * pi));
    });
}

// A five-pointed star in an indexed picture whose background index is clear.
Picture star(Palette& palette) {
    palette.colours = {{0, 0, 0}, {250, 200, 40}, {200, 90, 20}};
    palette.alpha = {0, 255, 255};
    constexpr float pi = std::numbers::pi_v<float>;
    return draw(32, 32, 1, [](float x, float y, uint8_t* p) {
        const float dx = x - 0.5f, dy = y - 0.5f;
        const float angle = std::atan2(dy, dx) + pi / 2;
        const float spike = std::fabs(std::fmod(angle * 5.0f / (2 * pi) + 10.0f, 1.0f) - 0.5f) * 2.0f;
        const float reach = 0.2f + 0.28f * (1.0f - spike);
        const float r = std::hypot(dx, dy);
        p[0] = r < reach ? (r < reach - 0.06f ? 1 : 2) : 0;
    });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    Palette palette;
    const Picture starPicture = star(palette);
    const bool ok = savePng(folder + "checker.png", checker()) && savePng(folder + "gradient.png", gradient()) &&
                    savePng(folder + "glass.png", glass()) && saveJpeg(folder + "photo.jpg", photo()) &&
                    savePng(folder + "marble.png", marble()) && savePng(folder + "star.png", starPicture, &palette);
    if (!ok) {
        std::fprintf(stderr, "%s: cannot write the pictures into %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
