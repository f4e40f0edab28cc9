#include "io/StreamFields.h"

#include <cstring>
#include <stdexcept>

#include "base/PackageError.h"
#include "io/BufferedInput.h"
#include "io/CountingInputStream.h"

namespace vantolux {

namespace {

[[noreturn]] void refuseLongString(uint64_t start) {
    throw PackageError("string field longer than " + std::to_string(kMaxStringField) + " bytes (no terminating zero)",
                       start);
}

} // namespace

std::string readString(InputStream& stream) {
    const uint64_t start = offsetInPackage(stream);
    std::string value;
    // Bytes already at hand are scanned in place; a plain read of one byte
    // fetches more (or raises the stream's end) when there are none. Only
    // the bytes that can still belong to the string are looked at, so an
    // over-long one is refused before it is consumed or stored.
    auto* view = dynamic_cast<BufferedInput*>(&stream);
    for (;;) {
        const std::span<const uint8_t> atHand = view ? view->buffered() : std::span<const uint8_t>();
        if (!atHand.empty()) {
            const size_t room = kMaxStringField - value.size();
            const size_t scan = std::min(atHand.size(), room + 1);
            const auto* zero = static_cast<const uint8_t*>(std::memchr(atHand.data(), 0, scan));
            const size_t length = zero ? size_t(zero - atHand.data()) : scan;
            if (length > room) refuseLongString(start);
            value.append(reinterpret_cast<const char*>(atHand.data()), length);
            view->consume(uint32_t(zero ? length + 1 : length));
            if (zero) return value;
            continue;
        }
        char c = 0;
        stream.read(&c, 1);
        if (c == 0) return value;
        if (value.size() == kMaxStringField) refuseLongString(start);
        value.push_back(c);
    }
}

void writeString(OutputStream& stream, const std::string& value) {
    const size_t length = std::strlen(value.c_str());
    if (length > kMaxStringField)
        throw std::length_error("a text of " + std::to_string(length) + " bytes is longer than the " +
                                std::to_string(kMaxStringField) + " a package field may hold: \"" +
                                value.substr(0, 40) + "...\"");
    stream.write(value.data(), static_cast<uint32_t>(length));
    writeU8(stream, 0);
}

} // namespace vantolux
