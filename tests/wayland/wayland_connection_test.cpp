// The Wayland platform's connection, surface roles and scale against a
// compositor in the test's own thread (tests/wayland/FakeCompositor.h): what
// the headless compositors cannot do here, it can: offer a fractional scale,
// take an output away, ask a window to close.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <ostream>
#include <string>
#include <vector>

#include "platforms/wayland/WaylandConnection.h"
#include "platforms/wayland/WaylandSurfaceRoles.h"
#include "viewporter-client.h"
#include "wayland/FakeCompositor.h"

namespace vantolux {
namespace {

using test::FakeCompositor;

struct RoleRecorder : SurfaceRoleEvents {
    int scaleChanges = 0;
    int closes = 0;
    uint32_t width = 0, height = 0;
    void configured(WaylandOutput&, uint32_t w, uint32_t h) override {
        width = w;
        height = h;
    }
    void surfaceClosed(WaylandOutput&) override { ++closes; }
    void scaleChanged(WaylandOutput&) override { ++scaleChanges; }
};

struct OutputRecorder : WaylandEvents {
    std::vector<std::string> said;
    void outputsChanged() override { said.push_back("changed"); }
    void outputRemoving(WaylandOutput& output) override {
        said.push_back("removing " + std::to_string(output.globalName));
    }
    void pointerEntered(wl_pointer*, wl_surface*, uint32_t, double, double) override {}
    void pointerGone(wl_pointer*) override {}
    void touchDown(wl_surface*, double, double) override {}
    void touchUp() override {}
    void pointerMoved(double, double) override {}
    void buttonPressed(uint32_t) override {}
    void buttonReleased(uint32_t) override {}
    void wheelTurned(int) override {}
    void keyPressed(uint32_t) override {}
};

// Connects to the compositor; false (with a failure said) when that fails.
::testing::AssertionResult connect(FakeCompositor& compositor, WaylandConnection& connection) {
    compositor.handToNextClient();
    std::string why;
    if (connection.open(why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

struct ScaleCase {
    const char* name;
    bool viewporter;
    bool fractionalScale;
    uint32_t preferredScale120;
    int32_t outputScale;
    uint32_t width, height;  // surface units
    uint32_t bufferWidth, bufferHeight;
    int32_t destinationWidth, destinationHeight;  // -1: no viewport told
    int32_t bufferScale;
};

void PrintTo(const ScaleCase& c, std::ostream* out) { *out << c.name; }

class WaylandScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(WaylandScaleTest, BufferFollowsTheScaleTheCompositorOffers) {
    const ScaleCase& c = GetParam();
    FakeCompositor compositor({c.viewporter, c.fractionalScale, 1});
    compositor.outputScale = c.outputScale;
    compositor.preferredScale120 = c.preferredScale120;
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_EQ(connection.outputs().size(), 1u);
    WaylandOutput& output = *connection.outputs()[0];
    EXPECT_EQ(output.scale, c.outputScale);
    EXPECT_EQ(output.modeWidth, 1024u);

    output.surface = wl_compositor_create_surface(connection.compositor());
    output.width = c.width;
    output.height = c.height;
    RoleRecorder roles;
    followFractionalScale(connection.fractionalScaleManager(), connection.viewporter(), output, roles);
    ASSERT_TRUE(connection.roundtrip());
    applyBufferScale(output);
    wl_surface_commit(output.surface);
    ASSERT_TRUE(connection.roundtrip());

    EXPECT_EQ(output.bufferWidth(), c.bufferWidth);
    EXPECT_EQ(output.bufferHeight(), c.bufferHeight);
    EXPECT_EQ(compositor.destinationWidth, c.destinationWidth);
    EXPECT_EQ(compositor.destinationHeight, c.destinationHeight);
    EXPECT_EQ(compositor.bufferScale, c.bufferScale);
    EXPECT_EQ(roles.scaleChanges, c.destinationWidth > 0 ? 1 : 0);
    dropRole(output);
    wl_surface_destroy(output.surface);
    output.surface = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandScaleTest,
    ::testing::Values(
        // 1.5 through a viewport: the buffer rounds half up, the surface keeps its size.
        ScaleCase{"Fractional", true, true, 180, 2, 801, 601, 1202, 902, 801, 601, 1},
        ScaleCase{"FractionalBelowTwo", true, true, 150, 1, 1000, 750, 1250, 938, 1000, 750, 1},
        // Without a viewport the buffer cannot be shown at another size: integer scale.
        ScaleCase{"FractionalWithoutViewport", false, true, 180, 2, 801, 601, 1602, 1202, -1, -1, 2},
        ScaleCase{"IntegerOnly", true, false, 0, 3, 640, 480, 1920, 1440, -1, -1, 3},
        ScaleCase{"ScaleOne", false, false, 0, 1, 640, 480, 640, 480, -1, -1, 1},
        // A preferred scale no output can have leaves the integer scale.
        ScaleCase{"PreferredZero", true, true, 0, 2, 801, 601, 1602, 1202, -1, -1, 2},
        ScaleCase{"PreferredHuge", true, true, 0xFFFFFFFFu, 2, 801, 601, 1602, 1202, -1, -1, 2},
        ScaleCase{"PreferredPastEight", true, true, 8 * 120 + 1, 1, 640, 480, 640, 480, -1, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct WindowCase {
    const char* name;
    int32_t givenWidth, givenHeight;  // what the compositor tells, 0: the window's choice
    int32_t outputScale;
    uint32_t width, height;  // the size the window takes, surface units
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.name; }

class WaylandFullScreenWindowTest : public ::testing::TestWithParam<WindowCase> {};

TEST_P(WaylandFullScreenWindowTest, TakesItsOutputWholeAndClosesWhenAsked) {
    const WindowCase& c = GetParam();
    FakeCompositor compositor({false, false, 2, true});
    compositor.outputScale = c.outputScale;
    compositor.fullScreenWidth = c.givenWidth;
    compositor.fullScreenHeight = c.givenHeight;
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_EQ(connection.layerShell(), nullptr);
    ASSERT_NE(connection.windowShell(), nullptr);
    WaylandOutput& output = *connection.outputs()[1];
    output.surface = wl_compositor_create_surface(connection.compositor());
    RoleRecorder roles;
    giveFullScreenRole(connection.windowShell(), output, roles);
    wl_surface_commit(output.surface);
    ASSERT_TRUE(connection.roundtrip());
    ASSERT_TRUE(connection.roundtrip());

    EXPECT_EQ(compositor.fullScreenOutput, wl_proxy_get_id(reinterpret_cast<wl_proxy*>(output.output)));
    EXPECT_EQ(compositor.ackedSerial, 7u);
    EXPECT_EQ(roles.width, c.width);
    EXPECT_EQ(roles.height, c.height);
    EXPECT_EQ(roles.closes, 0);
    compositor.closeWindows();
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(roles.closes, 1);
    dropRole(output);
    wl_surface_destroy(output.surface);
    output.surface = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaylandFullScreenWindowTest,
    ::testing::Values(WindowCase{"SizeTheCompositorGives", 800, 600, 1, 800, 600},
                      // None given: the output's mode in surface units.
                      WindowCase{"OutputsOwnSize", 0, 0, 2, 512, 384}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WaylandConnectionTest, AnOutputTakenAwayIsDroppedAndTheOthersStay) {
    FakeCompositor compositor({true, true, 3});
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_EQ(connection.outputs().size(), 3u);
    const uint32_t first = connection.outputs()[0]->globalName;
    const uint32_t second = connection.outputs()[1]->globalName;
    const uint32_t third = connection.outputs()[2]->globalName;
    OutputRecorder events;
    connection.setEvents(&events);

    compositor.removeOutput(1);
    ASSERT_TRUE(connection.roundtrip());
    ASSERT_EQ(connection.outputs().size(), 2u);
    EXPECT_EQ(connection.outputs()[0]->globalName, first);
    EXPECT_EQ(connection.outputs()[1]->globalName, third);
    // Told before it goes, so its surface can go first.
    EXPECT_EQ(events.said, (std::vector<std::string>{"removing " + std::to_string(second), "changed"}));

    // Another global going leaves the outputs as they are.
    events.said.clear();
    compositor.removeGlobal(wp_viewporter_interface);
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(connection.outputs().size(), 2u);
    EXPECT_TRUE(events.said.empty());

    // The last ones can go too.
    compositor.removeOutput(0);
    compositor.removeOutput(0);
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_TRUE(connection.outputs().empty());
    connection.setEvents(nullptr);
}

TEST(WaylandConnectionTest, AnOutputsScaleCountsFromItsDoneAndAnUnpluggedOutputIsReleased) {
    FakeCompositor compositor({true, true, 2});
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_EQ(compositor.liveOutputs(), 2);
    // A description is complete only at its done.
    compositor.tellScale(3, false);
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(connection.outputs()[0]->scale, 1);
    compositor.tellScale(3, true);
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(connection.outputs()[0]->scale, 3);
    // An output unplugged leaves nothing of it behind in the compositor.
    compositor.removeOutput(0);
    ASSERT_TRUE(connection.roundtrip());
    ASSERT_TRUE(connection.roundtrip());  // the release goes out with the next request
    EXPECT_EQ(connection.outputs().size(), 1u);
    EXPECT_EQ(compositor.liveOutputs(), 1);
}

} // namespace
} // namespace vantolux
