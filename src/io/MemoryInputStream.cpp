/*
 * Copies from a span and advances by the count delivered, which is zero once the bytes run out.
 */
#include "io/MemoryInputStream.h"

#include <algorithm>
#include <cstring>

namespace vantolux {

uint32_t MemoryInputStream::read(void* buffer, uint32_t length) {
    const size_t n = std::min<size_t>(length, remaining());
    // An empty span may have a null data pointer, which memcpy must not receive even for zero
    // bytes.
    if (n > 0) std::memcpy(buffer, bytes_.data() + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
}

} // namespace vantolux
