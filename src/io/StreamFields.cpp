#include "io/StreamFields.h"

#include <cstring>
#include <stdexcept>

#include "base/PackageError.h"
#include "io/BufferedInput.h"
#include "io/CountingInputStream.h"
#include "io/PackageFile.h"

namespace vantolux {

std::string readString(InputStream& stream) {
    const uint64_t start = offsetInPackage(stream);
    std::string value;
    // Bytes already at hand are scanned in place; a plain read of one byte
    // fetches more (or raises the stream's end) when there are none.
    auto* view = dynamic_cast<BufferedInput*>(&stream);
    try {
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
    } catch (const PackageError& e) {
        // Said with the string it cut short; where reading stopped stays the offset.
        throw PackageError("the string field from offset " + std::to_string(start) +
                               " has no terminating zero: " + e.message(),
                           e.offset());
    }
}

void writeString(OutputStream& stream, const std::string& value) {
    const size_t length = std::strlen(value.c_str());
    // The one limit is the package's own: no reader takes more inflated bytes.
    if (length >= kMaxInflatedPackage)
        throw std::length_error("a text of " + std::to_string(length) + " bytes does not fit in a scene package");
    stream.write(value.data(), static_cast<uint32_t>(length));
    writeU8(stream, 0);
}

} // namespace vantolux
