#pragma once
#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pack/JsonField.h"
#include "pack/Values.h"
#include "scene/KeyedTrack.h"

namespace vantolux::pack {

// A tween may not expand into more keys than this; a typo in its frames
// should not turn into gigabytes of keys.
constexpr uint64_t kMaxTweenKeys = 100000;

struct FrameRange {
    uint32_t first;
    uint32_t last;
};

// "frames": [first, last] or "frame": n of a key object.
FrameRange readKeyFrames(const Field& key);

// The frames of a tween: first ≤ last, and a step of at least 1.
struct TweenFrames {
    uint32_t first;
    uint32_t last;
    uint32_t step;
};
TweenFrames readTweenFrames(const Field& tween);

// How each value type of a track is written. `read` gives an endpoint (what
// a key or a tween end holds), `value` the stored value of an endpoint and
// `blend` the value a fraction t of the way between two endpoints.

// Values that blend component by component; `Reader` reads one from JSON.
template <class T, class Reader>
struct LinearValues {
    using Value = T;
    using Endpoint = T;
    Reader reader;
    Endpoint read(const Field& f) const { return reader(f); }
    Value value(const Endpoint& e) const { return e; }
    Value blend(const Endpoint& a, const Endpoint& b, float t, const Field&) const { return a + (b - a) * t; }
};

struct ReadFloat {
    float operator()(const Field& f) const { return f.as<float>(); }
};
struct ReadVec3 {
    Vec3 operator()(const Field& f) const { return readVec3(f); }
};
struct ReadColour {
    Colour operator()(const Field& f) const { return readColour(f); }
};
// Light positions: w may be left out and then follows the light's type.
struct ReadPosition {
    float defaultW;
    Vec4 operator()(const Field& f) const { return readVec4(f, defaultW); }
};

using FloatValues = LinearValues<float, ReadFloat>;
using Vec3Values = LinearValues<Vec3, ReadVec3>;
using ColourValues = LinearValues<Colour, ReadColour>;
using PositionValues = LinearValues<Vec4, ReadPosition>;

struct MatrixValues {
    using Value = Matrix;
    using Endpoint = MatrixForm;
    Endpoint read(const Field& f) const { return readMatrixForm(f); }
    Value value(const Endpoint& e) const { return matrixOf(e); }
    Value blend(const Endpoint& a, const Endpoint& b, float t, const Field& where) const {
        return blendMatrix(a, b, t, where);
    }
};

struct CameraValues {
    using Value = CameraState;
    using Endpoint = CameraState;
    Endpoint read(const Field& f) const { return readCameraState(f); }
    Value value(const Endpoint& e) const { return e; }
    Value blend(const Endpoint& a, const Endpoint& b, float t, const Field&) const {
        return blendCameraState(a, b, t);
    }
};

// True when the JSON is a list of keys rather than one value: an array that
// is empty or starts with an object (no value type is an array of objects).
inline bool isKeyList(const Field& field) {
    return field.isArray() && (field.size() == 0 || field[0].isObject());
}

// Reads a track: a list of keys ({"frames"|"frame", "value"} or a "tween"
// that expands into one key per step), or a single value held from frame 0 to
// `lastFrame`.
template <class Values>
std::vector<Key<typename Values::Value>> readTrack(const Field& field, uint32_t lastFrame, const Values& values) {
    using K = Key<typename Values::Value>;
    std::vector<K> keys;
    if (!isKeyList(field)) {
        keys.push_back(K{0, lastFrame, values.value(values.read(field))});
        return keys;
    }
    for (size_t i = 0; i < field.size(); ++i) {
        const Field key = field[i];
        if (key.has("tween")) {
            key.expectObject({"tween"});
            const Field tween = key.required("tween");
            tween.expectObject({"frames", "step", "from", "to"});
            const TweenFrames frames = readTweenFrames(tween);
            const auto from = values.read(tween.required("from"));
            const auto to = values.read(tween.required("to"));
            // `to` is where the tween would be one step after its last key,
            // so segments chain and a loop wraps without repeating a pose.
            const double span = double(frames.last) - double(frames.first) + 1.0;
            for (uint64_t f = frames.first; f <= frames.last; f += frames.step) {
                const uint32_t last = uint32_t(std::min<uint64_t>(f + frames.step - 1, frames.last));
                const float t = float(double(f - frames.first) / span);
                keys.push_back(K{uint32_t(f), last, values.blend(from, to, t, tween)});
            }
            continue;
        }
        key.expectObject({"frames", "frame", "value"});
        const FrameRange range = readKeyFrames(key);
        keys.push_back(K{range.first, range.last, values.value(values.read(key.required("value")))});
    }
    return keys;
}

template <class T, class Values>
void readTrackInto(KeyedTrack<T>& track, const std::optional<Field>& field, uint32_t lastFrame, const Values& values) {
    if (field) track.setKeys(readTrack(*field, lastFrame, values));
}

} // namespace vantolux::pack
