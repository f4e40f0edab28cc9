// Checks that the statically cross-built libraries link and work in a Windows
// executable: zlib round trip, PNG and JPEG encoded in memory and decoded back,
// and a short ODE simulation of a falling sphere. Prints one line per check and
// returns 0 only when all of them pass.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>
#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <ode/ode.h>

namespace {

// One gradient image, made once in main, goes through both image codecs, each of which encodes
// into a byte vector and decodes back from it; the zlib and ODE checks make their own input. The
// encoders and decoders share the Codec signature, so roundTrip can drive either library and name
// the half that failed. Errors inside libpng and libjpeg come back by longjmp to a setjmp in the
// function that called the library and become a false return. main joins the verdicts into the
// exit code.
constexpr int imageWidth = 16;
constexpr int imageHeight = 8;

// The 1e-9 tolerances in checkOde need double: neighbouring float values near 10 lie about 1e-6
// apart.
static_assert(sizeof(dReal) == sizeof(double), "ODE must be built in double precision, as natively");

// A gradient that differs in every channel, so a swapped or dropped channel shows.
std::vector<std::uint8_t> makeRgbImage() {
    std::vector<std::uint8_t> pixels(imageWidth * imageHeight * 3);
    for (int y = 0; y < imageHeight; ++y) {
        for (int x = 0; x < imageWidth; ++x) {
            std::uint8_t* p = &pixels[(y * imageWidth + x) * 3];
            // The factors keep the values inside a byte: at most 15 * 16 = 240 here and 7 * 32 =
            // 224 for green. Pixel (3, 1) starts at byte (16 + 3) * 3 = 57 and holds 48, 32, 200.
            p[0] = static_cast<std::uint8_t>(x * 16);
            p[1] = static_cast<std::uint8_t>(y * 32);
            p[2] = 200;
        }
    }
    return pixels;
}

// Hands `ok` back so that a check can print its line and return its verdict in one statement.
bool report(const char* check, bool ok, const std::string& detail = {}) {
    std::printf("%s: %s%s%s\n", check, ok ? "ok" : "FAILED", detail.empty() ? "" : " - ", detail.c_str());
    return ok;
}

using Codec = bool (*)(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out);

// Encodes the image and decodes it again; reports which half failed.
bool roundTrip(const char* check, Codec encode, Codec decode, const std::vector<std::uint8_t>& pixels,
               std::vector<std::uint8_t>& decoded) {
    std::vector<std::uint8_t> encoded;
    if (!encode(pixels, encoded)) {
        return report(check, false, "encode failed");
    }
    if (!decode(encoded, decoded)) {
        return report(check, false, "decode failed");
    }
    // Nothing is printed on success: the caller still has to compare the pixels and reports then,
    // which keeps it to one line per check.
    return true;
}

bool checkZlib() {
    const std::string text(1000, 'v');
    // The worst-case size, so compress cannot run out of room. The variable goes in as the
    // capacity and comes out as the length really used, which uncompress needs below.
    uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
    std::vector<Bytef> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()),
                 static_cast<uLong>(text.size())) != Z_OK) {
        return report("zlib", false, "compress failed");
    }
    // Sized to the original: a longer result makes uncompress fail, and a shorter one leaves zero
    // characters that differ from the 'v's.
    std::string unpacked(text.size(), '\0');
    uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
    const int rc = uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize, packed.data(), packedSize);
    return report("zlib", rc == Z_OK && unpacked == text, std::string("version ") + zlibVersion());
}

// --- PNG -------------------------------------------------------------------

struct PngReadCursor {
    // Borrowed, so the vector must outlive the reading.
    const std::vector<std::uint8_t>* data;
    std::size_t offset;
};

void pngWrite(png_structp png, png_bytep bytes, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), bytes, bytes + length);
}

// A vector has nothing to flush, but the function must be given: without one libpng falls back to
// its default, which takes the io pointer for a FILE.
void pngFlush(png_structp) {}

void pngRead(png_structp png, png_bytep bytes, png_size_t length) {
    auto* cursor = static_cast<PngReadCursor*>(png_get_io_ptr(png));
    if (cursor->offset + length > cursor->data->size()) {
        // Does not return: it jumps to the setjmp in decodePng, so the copy below never runs past
        // the data.
        png_error(png, "read past the end");
    }
    std::memcpy(bytes, cursor->data->data() + cursor->offset, length);
    cursor->offset += length;
}

bool encodePng(const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // One test covers both failures, since info stays null when png is null; the destroy call
    // accepts a null png.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // With no error handler given, libpng prints its message and jumps back here, where setjmp
    // returns a second time with a nonzero value. `out` may then hold part of a file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, imageWidth, imageHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < imageHeight; ++y) {
        png_write_row(png, pixels.data() + y * imageWidth * 3);
    }
    // Writes the closing chunk; without it png_read_end in decodePng would run into the end of the
    // data.
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool decodePng(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& pixels) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    PngReadCursor cursor{&data, 0};
    png_set_read_fn(png, &cursor, pngRead);
    png_read_info(png, info);
    // Checked before any row is read: the rows below have room for exactly 16 * 3 = 48 bytes,
    // which a wider or deeper image would overrun.
    const bool shapeOk = png_get_image_width(png, info) == imageWidth &&
                         png_get_image_height(png, info) == imageHeight &&
                         png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB &&
                         png_get_bit_depth(png, info) == 8;
    if (shapeOk) {
        pixels.assign(imageWidth * imageHeight * 3, 0);
        for (int y = 0; y < imageHeight; ++y) {
            png_read_row(png, pixels.data() + y * imageWidth * 3, nullptr);
        }
        png_read_end(png, nullptr);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return shapeOk;
}

bool checkPng(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> decoded;
    if (!roundTrip("libpng", encodePng, decodePng, pixels, decoded)) {
        return false;
    }
    // PNG is lossless, so every byte must match.
    return report("libpng", decoded == pixels, std::string("version ") + png_get_libpng_ver(nullptr));
}

// --- JPEG ------------------------------------------------------------------

// libjpeg reports fatal errors through error_exit, which must not return.
struct JpegError {
    // Must stay the first member: jpegErrorExit gets a pointer to it and casts that back to the
    // whole JpegError.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Serves compressing and decompressing alike through their common part. The library's own handler
// would end the process.
void jpegErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

bool encodeJpeg(const std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& out) {
    jpeg_compress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    // Set after jpeg_std_error, which fills in every handler and would overwrite this one.
    error.manager.error_exit = jpegErrorExit;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Placed before jpeg_create_compress because that call can already fail; the zeroed cinfo then
    // leaves destroy nothing to release.
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&cinfo);
    // The library allocates the buffer, and freeing it is left to this function.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = imageWidth;
    cinfo.image_height = imageHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space set beforehand, and must come before the quality, which it resets.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * imageWidth * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copied only after jpeg_finish_compress, which writes out the last bytes and sets the final
    // buffer and size.
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

bool decodeJpeg(const std::vector<std::uint8_t>& data, std::vector<std::uint8_t>& pixels) {
    jpeg_decompress_struct cinfo{};
    JpegError error{};
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegErrorExit;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Set after the header is read, since jpeg_read_header puts its own default here.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    const bool shapeOk = cinfo.output_width == imageWidth && cinfo.output_height == imageHeight &&
                         cinfo.output_components == 3;
    if (shapeOk) {
        pixels.assign(imageWidth * imageHeight * 3, 0);
        while (cinfo.output_scanline < cinfo.output_height) {
            JSAMPROW row = pixels.data() + cinfo.output_scanline * imageWidth * 3;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        // Allowed only once all rows are read, so an image of the wrong shape goes straight to
        // destroy.
        jpeg_finish_decompress(&cinfo);
    }
    jpeg_destroy_decompress(&cinfo);
    return shapeOk;
}

bool checkJpeg(const std::vector<std::uint8_t>& pixels) {
    std::vector<std::uint8_t> decoded;
    if (!roundTrip("libjpeg", encodeJpeg, decodeJpeg, pixels, decoded)) {
        return false;
    }
    // JPEG is lossy: a smooth gradient at quality 95 stays within a few levels.
    int worst = 0;
    // Both vectors hold 16 * 8 * 3 = 384 bytes here. Subtracting as int keeps a negative
    // difference from wrapping.
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        worst = std::max(worst, std::abs(int(decoded[i]) - int(pixels[i])));
    }
    // Swapped red and blue would show at once: the first pixel has red 0 and blue 200, far over
    // the limit of 24.
    return report("libjpeg", worst <= 24, "largest channel error " + std::to_string(worst));
}

// --- ODE -------------------------------------------------------------------

bool checkOde() {
    // Must come before any other ODE call, as dCloseODE must come last.
    dInitODE2(0);
    const dWorldID world = dWorldCreate();
    const dSpaceID space = dSimpleSpaceCreate(nullptr);
    dWorldSetGravity(world, 0, 0, -9.81);
    const dBodyID body = dBodyCreate(world);
    dMass mass;
    dMassSetSphere(&mass, 1.0, 0.5);
    dBodySetMass(body, &mass);
    dBodySetPosition(body, 0, 0, 10);
    const dGeomID sphere = dCreateSphere(space, 0.5);
    dGeomSetBody(sphere, body);

    constexpr int steps = 10;
    constexpr dReal stepSize = 0.01;
    for (int i = 0; i < steps; ++i) {
        dWorldStep(world, stepSize);
    }
    // Read before the world goes: the returned pointers lead into the body's own storage.
    const dReal z = dBodyGetPosition(body)[2];
    const dReal vz = dBodyGetLinearVel(body)[2];

    dGeomDestroy(sphere);
    dSpaceDestroy(space);
    // Destroys the body too, so it is not released by hand.
    dWorldDestroy(world);
    dCloseODE();

    // Semi-implicit Euler: after n steps v = -g*n*h and the drop is g*h^2*n(n+1)/2.
    const double expectedVz = -9.81 * steps * stepSize;
    // Ten steps of 0.01 give vz = -0.981 and a drop of 9.81 * 0.0001 * 55 = 0.053955, so z =
    // 9.946045. The exact fall of 0.04905 would miss the tolerance.
    const double expectedZ = 10.0 - 9.81 * stepSize * stepSize * steps * (steps + 1) / 2.0;
    const bool ok = std::fabs(vz - expectedVz) < 1e-9 && std::fabs(z - expectedZ) < 1e-9;
    char detail[96];
    std::snprintf(detail, sizeof detail, "z %.6f vz %.6f after %d steps", double(z), double(vz), steps);
    return report("ode", ok, detail);
}

}  // namespace

int main() {
    const std::vector<std::uint8_t> pixels = makeRgbImage();
    bool ok = checkZlib();
    // The check stands left of && so that it runs even when an earlier one has failed.
    ok = checkPng(pixels) && ok;
    ok = checkJpeg(pixels) && ok;
    ok = checkOde() && ok;
    std::printf("deps probe: %s\n", ok ? "all ok" : "FAILED");
    return ok ? 0 : 1;
}
