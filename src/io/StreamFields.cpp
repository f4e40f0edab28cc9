#include "io/StreamFields.h"

#include <cstring>

#include "io/BufferedInput.h"

namespace vantolux {

std::string readString(InputStream& stream) {
    std::string value;
    // Bytes already at hand are scanned in place; a plain read of one byte
    // fetches more (or raises the stream's end) when there are none.
    auto* view = dynamic_cast<BufferedInput*>(&stream);
    for (;;) {
        const std::span<const uint8_t> atHand = view ? view->buffered() : std::span<const uint8_t>();
        if (!atHand.empty()) {
            const auto* zero = static_cast<const uint8_t*>(std::memchr(atHand.data(), 0, atHand.size()));
            const size_t length = zero ? size_t(zero - atHand.data()) : atHand.size();
            value.append(reinterpret_cast<const char*>(atHand.data()), length);
            view->consume(uint32_t(zero ? length + 1 : length));
            if (zero) return value;
            continue;
        }
        char c = 0;
        stream.read(&c, 1);
        if (c == 0) return value;
        value.push_back(c);
    }
}

void writeString(OutputStream& stream, const std::string& value) {
    const size_t length = std::strlen(value.c_str());
    stream.write(value.data(), static_cast<uint32_t>(length));
    writeU8(stream, 0);
}

} // namespace vantolux
