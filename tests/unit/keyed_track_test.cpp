/*
 * Pins down how a keyed track turns a frame into a value: the cached key is kept while its range
 * holds the frame, and the last key answers when no range does.
 */
#include <gtest/gtest.h>

#include "scene/KeyedTrack.h"

using namespace vantolux;

namespace {

KeyedTrack<float> track(std::vector<Key<float>> keys) { return KeyedTrack<float>(std::move(keys)); }

} // namespace

TEST(KeyedTrack, GapsAndFramesBeforeEveryKeyYieldTheLastKey) {
    auto t = track({{10, 20, 1.0f}, {30, 40, 2.0f}});
    EXPECT_EQ(t.lookup(15), 1.0f);
    EXPECT_EQ(t.lookup(25), 2.0f);
    EXPECT_EQ(t.lookup(5), 2.0f);
    EXPECT_EQ(t.cachedIndex(), 1u);
}

TEST(KeyedTrack, CachedKeyWinsWhileItHoldsTheFrame) {
    auto t = track({{0, 100, 1.0f}, {50, 60, 2.0f}});
    EXPECT_EQ(t.lookup(55), 1.0f);
    EXPECT_EQ(t.lookup(150), 2.0f);  // no key holds it: last key, now cached
    EXPECT_EQ(t.lookup(55), 2.0f);
}

TEST(KeyedTrack, InvertedSingleKeyServesEveryFrame) {
    // The range 9 to 3 holds no frame, yet its value is expected below, between and above those
    // ends.
    auto t = track({{9, 3, 7.0f}});
    for (uint32_t frame : {0u, 3u, 5u, 9u, 0xFFFFFFFEu}) EXPECT_EQ(t.lookup(frame), 7.0f);
}

TEST(KeyedTrack, EmptyTrackYieldsZeroWithoutCrashing) {
    KeyedTrack<float> t;
    EXPECT_EQ(t.lookup(3), 0.0f);
}

TEST(KeyedTrack, ReloadingClearsTheCache) {
    auto t = track({{0, 1, 1.0f}, {2, 3, 2.0f}});
    // Leaves index 1 cached, which would lie outside the one-key list set next.
    t.lookup(3);
    t.setKeys({{0, 1, 5.0f}});
    EXPECT_EQ(t.cachedIndex(), KeyedTrack<float>::npos);
    EXPECT_EQ(t.lookup(3), 5.0f);
}
