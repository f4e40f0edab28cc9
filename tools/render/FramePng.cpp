/*
 * Turns an RGBA frame in memory into a PNG on disk through libpng, row by row, dropping the fourth
 * byte of each pixel. libpng reports an error by calling onError, which stores the message in the
 * shared PngWriteState and jumps back into writeRgbPng; the state's destructor then releases
 * whatever was opened, on every return.
 */
#include "render/FramePng.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "base/Files.h"

namespace vantolux::render {

namespace {

struct PngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::FILE* file = nullptr;
    std::string error;

    ~PngWriteState() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
        if (file) std::fclose(file);
    }
};

void onError(png_structp png, png_const_charp message) {
    static_cast<PngWriteState*>(png_get_error_ptr(png))->error = message;
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

} // namespace

bool writeRgbPng(const std::string& path, uint32_t width, uint32_t height, const uint8_t* rgba,
                 std::string& failure) {
    PngWriteState state;
    state.file = openFile(path, "wb").release();
    if (!state.file) {
        failure = path + ": " + std::strerror(errno);
        return false;
    }
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (state.png) state.info = png_create_info_struct(state.png);
    if (!state.png || !state.info) {
        failure = path + ": out of memory";
        return false;
    }
    std::vector<uint8_t> row(size_t(width) * 3);
    // A libpng error in the calls below lands here with a nonzero value. The state and the row
    // buffer are built before this point, so returning destroys both as usual.
    if (setjmp(png_jmpbuf(state.png))) {
        failure = path + ": " + state.error;
        return false;
    }
    png_init_io(state.png, state.file);
    png_set_IHDR(state.png, state.info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(state.png, state.info);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* source = rgba + size_t(y) * width * 4;
        // At width 320, 1280 source bytes become 960.
        for (uint32_t x = 0; x < width; ++x) std::memcpy(&row[size_t(x) * 3], source + size_t(x) * 4, 3);
        png_write_row(state.png, row.data());
    }
    png_write_end(state.png, state.info);
    // Buffered bytes may fail to reach the disk only now, for example when it is full; the
    // destructor's fclose comes too late to report that.
    if (std::fflush(state.file) != 0 || std::ferror(state.file)) {
        failure = path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace vantolux::render
