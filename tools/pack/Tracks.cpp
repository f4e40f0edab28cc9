/*
 * Reads the frame numbers of keys and tweens from JSON and turns down unusable ones before
 * readTrack makes keys from them.
 */
#include "pack/Tracks.h"

namespace vantolux::pack {

FrameRange readKeyFrames(const Field& key) {
    // Equal answers mean both names or neither, and both cases fail.
    if (key.has("frames") == key.has("frame")) key.fail("a key needs either \"frames\": [first, last] or \"frame\"");
    if (auto frame = key.member("frame")) {
        const uint32_t f = frame->as<uint32_t>();
        return {f, f};
    }
    const Field frames = key.required("frames");
    frames.expectSize(2, "expected [first frame, last frame]");
    // A first frame after the last is kept: the format allows it (such a key
    // only ever serves as the last key).
    return {frames[0].as<uint32_t>(), frames[1].as<uint32_t>()};
}

TweenFrames readTweenFrames(const Field& tween) {
    const Field frames = tween.required("frames");
    frames.expectSize(2, "expected [first frame, last frame]");
    TweenFrames t{frames[0].as<uint32_t>(), frames[1].as<uint32_t>(), tween.get<uint32_t>("step", 1)};
    if (t.first > t.last) frames.fail("the first frame of a tween comes after its last");
    if (t.step == 0) tween.required("step").fail("the step must be at least 1");
    // Frames 0 to 10 with step 4 give 10 / 4 + 1 = 3 keys, at 0, 4 and 8. In 32 bits, 0 to
    // 4294967295 with step 1 would wrap to a count of 0.
    const uint64_t count = (uint64_t(t.last) - t.first) / t.step + 1;
    if (count > kMaxTweenKeys)
        frames.fail("this tween would make " + std::to_string(count) + " keys; at most " +
                    std::to_string(kMaxTweenKeys) + " are allowed (use a larger step)");
    return t;
}

} // namespace vantolux::pack
