#include "scene/TextureRecord.h"

#include <algorithm>
#include <cstring>

#include "io/StreamFields.h"

namespace vantolux {

void TextureRecord::write(OutputStream& stream) const {
    writeString(stream, downloadAddress);
    writeFlag(stream, opaque);
    stream.write(formatTag.data(), 4);
    if (!image.empty()) stream.write(image.data(), static_cast<uint32_t>(image.size()));
}

TextureRecord TextureRecord::parse(const std::vector<uint8_t>& bytes) {
    TextureRecord record;
    const auto zero = std::find(bytes.begin(), bytes.end(), uint8_t(0));
    record.downloadAddress.assign(bytes.begin(), zero);
    size_t at = zero == bytes.end() ? bytes.size() : size_t(zero - bytes.begin()) + 1;
    if (at < bytes.size()) record.opaque = bytes[at++] != 0;
    if (at + 4 <= bytes.size()) {
        std::memcpy(record.formatTag.data(), bytes.data() + at, 4);
        at += 4;
    }
    record.image.assign(bytes.begin() + std::min(at, bytes.size()), bytes.end());
    return record;
}

} // namespace vantolux
