#pragma once
// An allocator whose containers leave new elements default-initialised: for
// bytes and other plain values, not cleared. For buffers that are written in
// full right after they are sized (decoded pixels, inflated blocks), where
// clearing them first would touch every byte twice.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vantolux {

template <class T>
class DefaultInitAllocator : public std::allocator<T> {
public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };

    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}

    // `resize(n)` and `vector(n)` come here: no initialiser, so no clearing.
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Args>
    void construct(U* at, Args&&... args) {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};

// Bytes whose `resize` leaves the new ones as they come from the heap.
using UninitializedBytes = std::vector<uint8_t, DefaultInitAllocator<uint8_t>>;

// The same bytes held either way compare equal (readers of decoded pixels
// compare them with plain byte vectors).
inline bool operator==(const UninitializedBytes& a, const std::vector<uint8_t>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace vantolux
