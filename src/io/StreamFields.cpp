#include "io/StreamFields.h"

#include <cstring>

namespace vantolux {

std::string readString(InputStream& stream) {
    std::string value;
    for (;;) {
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
