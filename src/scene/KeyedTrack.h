#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/StreamFields.h"

namespace vantolux {

// Frame at which every track is currently evaluated; kNoFrame means none.
constexpr uint32_t kNoFrame = 0xFFFFFFFFu;

template <class T>
struct Key {
    uint32_t firstFrame;
    uint32_t lastFrame;
    T value;

    bool holds(uint32_t frame) const { return firstFrame <= frame && frame <= lastFrame; }
};

// Finds the entry for `frame` in a list of keyed entries, without
// interpolation: the cached entry when its inclusive range holds the frame,
// else the first entry in stored order that holds it, else the last entry. The
// entry found becomes the cached one. Returns npos only for an empty list.
template <class Entry>
size_t findKey(const std::vector<Entry>& keys, size_t& cached, uint32_t frame) {
    if (cached < keys.size() && keys[cached].holds(frame)) return cached;
    if (keys.empty()) return cached = static_cast<size_t>(-1);
    for (size_t i = 0; i < keys.size(); ++i)
        if (keys[i].holds(frame)) return cached = i;
    return cached = keys.size() - 1;
}

// The animation container behind almost every animated value.
template <class T>
class KeyedTrack {
public:
    using KeyType = Key<T>;
    static constexpr size_t npos = static_cast<size_t>(-1);

    KeyedTrack() = default;
    explicit KeyedTrack(std::vector<KeyType> keys) : keys_(std::move(keys)) {}

    // The value for `frame`; a track without keys (which a valid package never
    // looks up) yields a value-initialised T.
    const T& lookup(uint32_t frame) {
        const size_t i = findKey(keys_, cached_, frame);
        if (i == npos) {
            static const T empty{};
            return empty;
        }
        return keys_[i].value;
    }

    const std::vector<KeyType>& keys() const { return keys_; }
    // Rewrites one key's value in place, keeping the keys' frames and the
    // cached key (a theme that steers a camera through its first key).
    T& keyValue(size_t index) { return keys_[index].value; }
    void setKeys(std::vector<KeyType> keys) {
        keys_ = std::move(keys);
        cached_ = npos;
    }
    size_t cachedIndex() const { return cached_; }
    void clearCache() { cached_ = npos; }
    bool empty() const { return keys_.empty(); }

    void read(InputStream& stream) {
        const uint32_t count = readU32(stream);
        readArray(stream, keys_, count);
        cached_ = npos;
    }
    void write(OutputStream& stream) const {
        writeU32(stream, static_cast<uint32_t>(keys_.size()));
        writeArray(stream, keys_);
    }

private:
    std::vector<KeyType> keys_;
    size_t cached_ = npos;
};

} // namespace vantolux
