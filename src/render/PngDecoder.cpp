#include <algorithm>
#include <cstdio>
#include <exception>
#include <vector>

#include <png.h>

#include "render/ImageDecoder.h"

namespace vantolux {

namespace {

constexpr size_t kSignatureSize = 8;

// Follows the chunk layout (length, type, data, CRC) of the bytes libpng is
// given, so that an image refused or failed part-way can still be read past
// to the end of its IEND chunk: the next record of a package starts there.
class ChunkTracker {
public:
    void observe(const uint8_t* bytes, size_t count) {
        while (count > 0 && !atEnd()) {
            if (inHeader()) {
                header_[headerBytes_++] = *bytes++;
                --count;
                if (inHeader()) continue;
                left_ = (uint64_t(header_[0]) << 24 | uint64_t(header_[1]) << 16 | uint64_t(header_[2]) << 8 |
                         header_[3]) + 4;
                isEnd_ = header_[4] == 'I' && header_[5] == 'E' && header_[6] == 'N' && header_[7] == 'D';
                continue;
            }
            const uint64_t taken = std::min<uint64_t>(left_, count);
            left_ -= taken;
            bytes += taken;
            count -= size_t(taken);
            // The next chunk's header follows, unless this was IEND.
            if (left_ == 0 && !isEnd_) headerBytes_ = 0;
        }
    }
    // True once the IEND chunk has passed through its CRC.
    bool atEnd() const { return isEnd_ && left_ == 0 && !inHeader(); }
    // How many bytes may be read without passing the end of the current chunk part.
    uint64_t partLeft() const { return inHeader() ? kHeaderSize - headerBytes_ : left_; }

private:
    static constexpr size_t kHeaderSize = 8;
    bool inHeader() const { return headerBytes_ < kHeaderSize; }
    uint8_t header_[kHeaderSize] = {};
    size_t headerBytes_ = 0;
    uint64_t left_ = 0;  // data and CRC bytes still to come in the current chunk
    bool isEnd_ = false;
};

// Everything a decode changes lives here, outside the function that calls
// setjmp: a libpng error jumping back then skips no destructor and finds
// every value as it was last written.
struct PngDecode {
    InputStream* stream = nullptr;
    ChunkTracker chunks;
    // A C++ exception from the stream cannot cross libpng's C frames; it waits
    // here while libpng unwinds by its own error jump.
    std::exception_ptr streamError;
    char failure[200] = {};
    uint64_t maxPixelBytes = kMaxImageBytes;
    Image image;
    std::vector<png_bytep> rows;
};

void setFailure(PngDecode& decode, const char* why) { std::snprintf(decode.failure, sizeof decode.failure, "%s", why); }

[[noreturn]] void onPngError(png_structp png, png_const_charp message) {
    setFailure(*static_cast<PngDecode*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

// Recoverable oddities of a file (unknown chunks, a bad ancillary CRC) are
// not worth a line on stderr each.
void onPngWarning(png_structp, png_const_charp) {}

void readFromStream(png_structp png, png_bytep data, size_t length) {
    auto* decode = static_cast<PngDecode*>(png_get_io_ptr(png));
    size_t delivered = 0;
    try {
        while (delivered < length) {
            const auto request = static_cast<uint32_t>(std::min<size_t>(length - delivered, 1u << 30));
            const uint32_t n = decode->stream->read(data + delivered, request);
            decode->chunks.observe(data + delivered, n);
            delivered += n;
            if (n < request) break;
        }
    } catch (...) {
        decode->streamError = std::current_exception();
    }
    // Raised outside the handler, so the jump leaves no exception half-handled.
    if (decode->streamError) png_error(png, "reading the image failed");
    if (delivered < length) png_error(png, "the image file ends early");
}

// The transformations the header asks for, requested in this order so that
// every file ends as 8-bit luminance, RGB or RGBA.
void requestTransformations(png_structp png, png_infop info) {
    const int colourType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_color_16p background = nullptr;
    const bool hasBackground = png_get_bKGD(png, info, &background) != 0;

    if (bitDepth == 16) png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (transparency) png_set_tRNS_to_alpha(png);
    // Luminance has no alpha variant, so grey that keeps its alpha becomes RGBA.
    if (colourType == PNG_COLOR_TYPE_GRAY_ALPHA || (colourType == PNG_COLOR_TYPE_GRAY && transparency && !hasBackground))
        png_set_gray_to_rgb(png);
    if (hasBackground) png_set_background(png, background, PNG_BACKGROUND_GAMMA_FILE, 1, 1.0);
    double fileGamma = 0;
    if (png_get_gAMA(png, info, &fileGamma) != 0) png_set_gamma(png, 2.2, fileGamma);
}

bool formatOf(int colourType, TextureFormat& format) {
    switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: format = kLuminance; return true;
    case PNG_COLOR_TYPE_RGB: format = kRGB; return true;
    case PNG_COLOR_TYPE_RGB_ALPHA: format = kRGBA; return true;
    default: return false;
    }
}

// Runs libpng from after the signature to the end of the file. Returns false
// on any failure, with the reason in `decode.failure`.
bool readImage(png_structp png, png_infop info, PngDecode& decode) {
    if (setjmp(png_jmpbuf(png))) return false;

    png_set_read_fn(png, &decode, readFromStream);
    png_set_sig_bytes(png, kSignatureSize);
    png_read_info(png, info);
    if (const char* problem = imageSizeProblem(png_get_image_width(png, info), png_get_image_height(png, info), 1)) {
        setFailure(decode, problem);
        return false;
    }

    requestTransformations(png, info);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    Image& image = decode.image;
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (!formatOf(png_get_color_type(png, info), image.format) || png_get_bit_depth(png, info) != 8 ||
        rowBytes != size_t(image.width) * bytesPerPixel(image.format)) {
        setFailure(decode, "the image has a pixel layout that cannot be used");
        return false;
    }
    if (const char* problem =
            imageSizeProblem(image.width, image.height, bytesPerPixel(image.format), decode.maxPixelBytes)) {
        setFailure(decode, problem);
        return false;
    }

    image.pixels.resize(rowBytes * image.height);
    decode.rows.resize(image.height);
    for (uint32_t y = 0; y < image.height; ++y) decode.rows[y] = image.pixels.data() + y * rowBytes;
    png_read_image(png, decode.rows.data());
    // Through the IEND chunk, so the stream stands right after this file.
    png_read_end(png, nullptr);
    return true;
}

class PngReadStructs {
public:
    explicit PngReadStructs(PngDecode& decode)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &decode, onPngError, onPngWarning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~PngReadStructs() {
        if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
    }
    PngReadStructs(const PngReadStructs&) = delete;
    PngReadStructs& operator=(const PngReadStructs&) = delete;

    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// Reads on to the end of the IEND chunk after a decode that stopped early;
// stops quietly when the data ends first (the caller's next read tells).
void skipToEnd(PngDecode& decode) {
    uint8_t block[4096];
    while (!decode.chunks.atEnd()) {
        const auto request = uint32_t(std::min<uint64_t>(decode.chunks.partLeft(), sizeof block));
        const uint32_t n = decode.stream->read(block, request);
        decode.chunks.observe(block, n);
        if (n < request) return;
    }
}

bool fail(std::string* failure, const char* why) {
    if (failure) *failure = why;
    return false;
}

} // namespace

bool decodePng(InputStream& stream, Image& out, std::string* failure, uint64_t maxPixelBytes) {
    png_byte signature[kSignatureSize];
    const uint32_t signatureBytes = stream.read(signature, kSignatureSize);
    if (signatureBytes == 0) return fail(failure, "there is no image data");
    if (signatureBytes != kSignatureSize || png_sig_cmp(signature, 0, kSignatureSize) != 0)
        return fail(failure, "the data is not a PNG file");

    PngDecode decode;
    decode.stream = &stream;
    decode.maxPixelBytes = maxPixelBytes;
    bool decoded = false;
    {
        PngReadStructs structs(decode);
        if (!structs.info()) return fail(failure, "out of memory for the PNG decoder");
        decoded = readImage(structs.png(), structs.info(), decode);
    }
    if (decode.streamError) std::rethrow_exception(decode.streamError);
    if (!decoded) {
        // A refused or damaged image still ends where its chunks say.
        skipToEnd(decode);
        return fail(failure, decode.failure);
    }
    out = std::move(decode.image);
    return true;
}

} // namespace vantolux
