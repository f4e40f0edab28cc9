#include "PatternedHeap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

std::atomic<uint8_t> gFreshByte{0};

} // namespace

namespace vantolux::test {

void setFreshByte(uint8_t byte) { gFreshByte.store(byte, std::memory_order_relaxed); }

} // namespace vantolux::test

// The array and no-throw forms of the standard library call this one; the
// standard operator delete frees with std::free, which matches.
void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) throw std::bad_alloc();
    std::memset(block, gFreshByte.load(std::memory_order_relaxed), size);
    return block;
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
