#include "io/CountingInputStream.h"

#include "base/PackageError.h"

namespace vantolux {

uint32_t CountingInputStream::read(void* buffer, uint32_t length) {
    const uint32_t n = inner_.read(buffer, length);
    position_ += n;
    if (n < length) throw PackageError("the package ends early", position_);
    return n;
}

} // namespace vantolux

namespace vantolux {

uint32_t CountingInputStream::readUpTo(void* buffer, uint32_t length) {
    if (auto* pushback = dynamic_cast<PushbackInput*>(&inner_)) {
        const uint32_t n = pushback->readUpTo(buffer, length);
        position_ += n;
        return n;
    }
    if (length == 0) return 0;
    const uint32_t n = inner_.read(buffer, 1);
    position_ += n;
    return n;
}

void CountingInputStream::unread(const void* bytes, uint32_t length) {
    // Only bytes from the read-ahead path are ever given back.
    if (auto* pushback = dynamic_cast<PushbackInput*>(&inner_)) {
        pushback->unread(bytes, length);
        position_ -= length;
    }
}

} // namespace vantolux
