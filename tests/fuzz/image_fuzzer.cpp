// Decodes arbitrary bytes as PNG and as JPEG through a stream that hands out
// one byte per read and cannot give bytes back: the way a download arrives.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "render/ImageDecoder.h"
#include "render/Texture.h"

namespace {

class TrickleStream final : public vantolux::InputStream {
public:
    TrickleStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t read(void* buffer, uint32_t length) override {
        if (length == 0 || position_ >= size_) return 0;
        std::memcpy(buffer, data_ + position_, 1);
        ++position_;
        return 1;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vantolux;
    std::string failure;
    {
        TrickleStream stream(data, size);
        Image image;
        decodePng(stream, image, &failure);
    }
    {
        TrickleStream stream(data, size);
        Image image;
        decodeJpeg(stream, image, &failure);
    }
    return 0;
}
