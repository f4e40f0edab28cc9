#include <array>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include <jpeglib.h>
// jpeglib.h first: jerror.h builds on its types.
#include <jerror.h>

#include "io/PushbackInput.h"
#include "render/ImageDecoder.h"

namespace vantolux {

namespace {

// Read-ahead block for streams that can take back what the image did not use.
// libjpeg's fast Huffman decoder runs only while a whole MCU's worst case
// (up to 5120 bytes) is in the buffer; a block many times that keeps it on
// the fast path for nearly every byte.
constexpr uint32_t kReadAheadSize = 64 * 1024;
// Supplied when the data ends inside the image, so libjpeg finishes with what
// it has (after its end-of-file warning) instead of failing.
const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
// A real progressive file has about ten scans; a file can repeat scans
// without end, and each pass over a large image costs time.
constexpr int kMaxScans = 100;
// What libjpeg itself may allocate (the coefficients of a progressive file
// take about 128 bytes per 8 × 8 block and component).
constexpr long kMaxDecoderMemory = 256l << 20;

struct JpegDecode;

// libjpeg hands its callbacks only the structure it knows; each of ours
// starts with that structure and carries the way back to the decode.
struct SourceManager {
    jpeg_source_mgr pub;
    JpegDecode* decode;
};
struct ErrorManager {
    jpeg_error_mgr pub;
    JpegDecode* decode;
};
struct ProgressManager {
    jpeg_progress_mgr pub;
    JpegDecode* decode;
};

// Everything a decode changes, kept on the heap: libjpeg's error jump back
// into the decode then skips no destructor and finds every value as it
// was last written.
struct JpegDecode {
    InputStream* stream = nullptr;
    PushbackInput* pushback = nullptr;  // null: one byte per refill
    jpeg_decompress_struct info{};
    SourceManager source{};
    ErrorManager errors{};
    ProgressManager progress{};
    std::jmp_buf jump{};
    // A C++ exception from the stream cannot cross libjpeg's C frames; it
    // waits here while libjpeg is left by the error jump.
    std::exception_ptr streamError;
    char failure[JMSG_LENGTH_MAX] = {};
    bool anyByteRead = false;
    uint64_t maxPixelBytes = kMaxImageBytes;
    bool headerRead = false;  // from here on a refused image can be read past
    bool bufferFromStream = false;  // false while the buffer is the supplied end marker
    // Only what a refill wrote is ever read, so it is not cleared first.
    std::array<JOCTET, kReadAheadSize> buffer;
    Image image;
    std::vector<JOCTET> cmykRow;
};

JpegDecode& decodeOf(j_decompress_ptr info) { return *reinterpret_cast<SourceManager*>(info->src)->decode; }

[[noreturn]] void failNow(JpegDecode& decode, const char* why) {
    std::snprintf(decode.failure, sizeof decode.failure, "%s", why);
    std::longjmp(decode.jump, 1);
}

[[noreturn]] void onJpegError(j_common_ptr info) {
    JpegDecode& decode = *reinterpret_cast<ErrorManager*>(info->err)->decode;
    // Beyond the memory cap libjpeg asks for a backing store it does not have.
    const int code = info->err->msg_code;
    if (code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY)
        failNow(decode, "the image needs more memory than allowed");
    (*info->err->format_message)(info, decode.failure);
    std::longjmp(decode.jump, 1);
}

void onJpegProgress(j_common_ptr info) {
    if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans)
        failNow(*reinterpret_cast<ProgressManager*>(info->progress)->decode, "the image has more scans than allowed");
}

// Warnings are only counted: damaged entropy data still gives a picture, and
// each warning on stderr would help nobody.
void onJpegMessage(j_common_ptr info, int level) {
    if (level < 0) ++info->err->num_warnings;
}
void onJpegOutput(j_common_ptr) {}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInputBuffer(j_decompress_ptr info) {
    JpegDecode& decode = decodeOf(info);
    uint32_t n = 0;
    try {
        n = decode.pushback ? decode.pushback->readUpTo(decode.buffer.data(), kReadAheadSize)
                            : decode.stream->read(decode.buffer.data(), 1);
    } catch (...) {
        decode.streamError = std::current_exception();
    }
    // Raised outside the handler, so the jump leaves no exception half-handled.
    if (decode.streamError) ERREXIT(info, JERR_FILE_READ);
    if (n == 0) {
        if (!decode.anyByteRead) ERREXIT(info, JERR_INPUT_EMPTY);
        WARNMS(info, JWRN_JPEG_EOF);
        info->src->next_input_byte = kEndOfImage;
        info->src->bytes_in_buffer = sizeof kEndOfImage;
        decode.bufferFromStream = false;
        return TRUE;
    }
    decode.anyByteRead = true;
    decode.bufferFromStream = true;
    info->src->next_input_byte = decode.buffer.data();
    info->src->bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr info, long count) {
    if (count <= 0) return;
    jpeg_source_mgr& source = *info->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        fillInputBuffer(info);
    }
    source.next_input_byte += count;
    source.bytes_in_buffer -= size_t(count);
}

// CMYK as light let through, 0..255 per ink. Adobe's files store the inks
// inverted, which is the light amount already.
void cmykToRgb(const JOCTET* cmyk, uint8_t* rgb, uint32_t width, bool adobeInverted) {
    for (uint32_t x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const auto light = [&](int i) { return adobeInverted ? cmyk[i] : 255 - cmyk[i]; };
        const int k = light(3);
        for (int i = 0; i < 3; ++i) rgb[i] = uint8_t((light(i) * k + 127) / 255);
    }
}

bool setFailure(JpegDecode& decode, const char* why) {
    std::snprintf(decode.failure, sizeof decode.failure, "%s", why);
    return false;
}

// Runs libjpeg from creation to the end-of-image marker. Returns false on any
// failure, with the reason in `decode.failure`.
bool readImage(JpegDecode& decode) {
    if (setjmp(decode.jump)) return false;

    jpeg_decompress_struct& info = decode.info;
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kMaxDecoderMemory;
    info.src = &decode.source.pub;
    info.progress = &decode.progress.pub;
    jpeg_read_header(&info, TRUE);
    decode.headerRead = true;
    jpeg_calc_output_dimensions(&info);

    const bool cmyk = info.out_color_space == JCS_CMYK && info.output_components == 4;
    if (info.output_components != 1 && info.output_components != 3 && !cmyk)
        return setFailure(decode, "the image has a colour layout that cannot be used");
    Image& image = decode.image;
    image.format = info.output_components == 1 ? kLuminance : kRGB;
    image.width = info.output_width;
    image.height = info.output_height;
    const uint32_t pixelBytes = bytesPerPixel(image.format);
    if (const char* problem = imageSizeProblem(image.width, image.height, pixelBytes, decode.maxPixelBytes))
        return setFailure(decode, problem);

    // Started first: a progressive file takes its coefficient memory here,
    // and one beyond the cap fails before the pixels are allocated.
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(image.width) * pixelBytes;
    image.pixels.resize(rowBytes * image.height);
    if (cmyk) decode.cmykRow.resize(size_t(image.width) * 4);
    while (info.output_scanline < info.output_height) {
        uint8_t* row = image.pixels.data() + info.output_scanline * rowBytes;
        JSAMPROW target = cmyk ? decode.cmykRow.data() : row;
        if (jpeg_read_scanlines(&info, &target, 1) != 1) return setFailure(decode, "the image data stopped early");
        if (cmyk) cmykToRgb(decode.cmykRow.data(), row, image.width, info.saw_Adobe_marker);
    }
    // Reads through the end-of-image marker.
    jpeg_finish_decompress(&info);
    return true;
}

std::unique_ptr<JpegDecode> prepare(InputStream& stream) {
    // For overwrite: value-initialising would clear the whole read-ahead
    // block; every other member has its own initialiser.
    auto decode = std::make_unique_for_overwrite<JpegDecode>();
    decode->stream = &stream;
    decode->pushback = dynamic_cast<PushbackInput*>(&stream);

    decode->info.err = jpeg_std_error(&decode->errors.pub);
    decode->errors.pub.error_exit = onJpegError;
    decode->errors.pub.emit_message = onJpegMessage;
    decode->errors.pub.output_message = onJpegOutput;
    decode->errors.decode = decode.get();

    jpeg_source_mgr& source = decode->source.pub;
    source.init_source = initSource;
    source.fill_input_buffer = fillInputBuffer;
    source.skip_input_data = skipInputData;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = termSource;
    decode->source.decode = decode.get();

    decode->progress.pub.progress_monitor = onJpegProgress;
    decode->progress.decode = decode.get();
    return decode;
}

// The next byte after what libjpeg has taken, or -1 when the data ends. Used
// after the decompressor is gone, so the stream's own errors pass freely.
int nextByte(JpegDecode& decode) {
    jpeg_source_mgr& source = decode.source.pub;
    if (source.bytes_in_buffer == 0 || !decode.bufferFromStream) {
        const uint32_t n = decode.pushback ? decode.pushback->readUpTo(decode.buffer.data(), kReadAheadSize)
                                           : decode.stream->read(decode.buffer.data(), 1);
        decode.bufferFromStream = n > 0;
        source.next_input_byte = decode.buffer.data();
        source.bytes_in_buffer = n;
        if (n == 0) return -1;
    }
    --source.bytes_in_buffer;
    return *source.next_input_byte++;
}

// Reads on through the end-of-image marker after a decode that stopped early
// (a refused size or layout, a limit), so that whatever follows the file in a
// package is read from where it starts. `pending` is a marker libjpeg already
// took but did not handle (0 for none). Entropy-coded data has no lengths, but
// every 0xFF in it is followed by 0x00 or a restart marker; any other marker
// is a segment with a length, or the end.
void skipToEnd(JpegDecode& decode, int pending) {
    int marker = pending;
    for (;;) {
        if (marker == 0) {
            int b = nextByte(decode);
            if (b < 0) return;
            if (b != 0xFF) continue;
            do b = nextByte(decode);
            while (b == 0xFF);
            if (b < 0) return;
            if (b == 0x00 || b == 0x01 || (b >= JPEG_RST0 && b <= JPEG_RST0 + 7)) continue;
            marker = b;
        }
        if (marker == JPEG_EOI) return;
        if (marker != 0xD8) {
            const int high = nextByte(decode);
            const int low = high < 0 ? -1 : nextByte(decode);
            if (low < 0) return;
            for (int left = (high << 8 | low) - 2; left > 0; --left)
                if (nextByte(decode) < 0) return;
        }
        marker = 0;
    }
}

// Read-ahead the image did not use goes back, so the stream stands where a
// one-byte-at-a-time read would have left it.
void giveBackUnused(JpegDecode& decode) {
    const jpeg_source_mgr& source = decode.source.pub;
    if (decode.pushback && decode.bufferFromStream && source.bytes_in_buffer > 0)
        decode.pushback->unread(source.next_input_byte, uint32_t(source.bytes_in_buffer));
}

} // namespace

bool decodeJpeg(InputStream& stream, Image& out, std::string* failure, uint64_t maxPixelBytes) {
    std::unique_ptr<JpegDecode> decode = prepare(stream);
    decode->maxPixelBytes = maxPixelBytes;
    bool decoded = false;
    {
        struct Release {
            jpeg_decompress_struct& info;
            ~Release() { jpeg_destroy_decompress(&info); }
        } release{decode->info};
        decoded = readImage(*decode);
    }
    if (decode->streamError) std::rethrow_exception(decode->streamError);
    if (!decoded && decode->headerRead) skipToEnd(*decode, decode->info.unread_marker);
    giveBackUnused(*decode);
    if (!decoded) {
        if (failure) *failure = decode->failure;
        return false;
    }
    out = std::move(decode->image);
    return true;
}

} // namespace vantolux
