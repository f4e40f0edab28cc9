#include "themes/Theme_Movie.h"

#include "io/StreamFields.h"
#include "render/Renderer.h"
#include "scene/SceneTables.h"
#include "settings/SettingsNode.h"
#include "themes/Random.h"

namespace vantolux {

namespace {
int32_t cameraSetting() { return readSetting(settingsRoot(), Theme_Movie::kCameraSetting); }
} // namespace

Theme_Movie::Theme_Movie() { writeSetting(settingsRoot(), kCameraSetting, 0); }

void Theme_Movie::writeSelector(OutputStream& stream) { writeU32(stream, kThemeMovie); }

void Theme_Movie::initialise() { chooseCamera(); }
void Theme_Movie::update() { chooseCamera(); }

void Theme_Movie::pickRandomCamera() {
    SceneTables& s = scene();
    // A stored random choice in a scene without cameras keeps camera 0 (the
    // renderer draws only the background then) instead of dividing by zero.
    if (s.cameras.empty()) {
        s.currentCamera = 0;
        return;
    }
    s.currentCamera = int32_t(nextRandom() % uint32_t(s.cameras.size()));
}

void Theme_Movie::chooseCamera() {
    const int32_t setting = cameraSetting();
    if (setting == kRandomCamera) {
        pickRandomCamera();
        lastCycle_ = 0;
    } else {
        // Not range-checked: the renderer shows camera 0 for an index outside the table.
        scene().currentCamera = setting;
    }
}

uint32_t Theme_Movie::advance() {
    clock_.resume();
    const uint32_t elapsed = clock_.elapsed();
    const Playback& playback = scene().playback;
    // Without ping-pong a random camera is picked again whenever the animation
    // starts over; with ping-pong the camera initialise picked is kept.
    if (!playback.pingPong && playback.frameCount != 0 && cameraSetting() == kRandomCamera) {
        // Formed in 64 bits, as frameAt does, so the cycles do not wrap.
        const uint64_t f = uint64_t(elapsed) * playback.framesPerSecond / 1000;
        const uint64_t cycle = f / playback.frameCount;
        if (cycle != lastCycle_) {
            lastCycle_ = cycle;
            pickRandomCamera();
        }
    }
    return frameAt(elapsed, playback);
}

void Theme_Movie::frame() { renderScene(advance()); }

} // namespace vantolux
