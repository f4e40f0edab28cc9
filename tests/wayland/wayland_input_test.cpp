// The Wayland platform's seats and what it holds of the compositor's, against
// the compositor in the test's own thread: touch screens, several seats and
// seats that go and come back, and the outputs' power left to other clients.
#include <gtest/gtest.h>
#include <wayland-client.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platforms/wayland/WaylandConnection.h"
#include "wayland/FakeCompositor.h"
#include "wayland/OutputPowerClient.h"

namespace vantolux {
namespace {

using test::FakeCompositor;

struct InputRecorder : WaylandEvents {
    std::vector<std::string> said;
    void outputsChanged() override {}
    void outputRemoving(WaylandOutput&) override {}
    void pointerEntered(wl_pointer*, wl_surface*, uint32_t, double, double) override { said.push_back("enter"); }
    void pointerGone(wl_pointer*) override { said.push_back("pointer gone"); }
    void pointerMoved(double, double) override {}
    void buttonPressed(uint32_t) override { said.push_back("button"); }
    void buttonReleased(uint32_t) override {}
    void wheelTurned(int) override {}
    void keyPressed(uint32_t) override { said.push_back("key"); }
    void touchDown(wl_surface*, double x, double y) override {
        said.push_back("touch " + std::to_string(int(x)) + "," + std::to_string(int(y)));
    }
    void touchUp() override { said.push_back("lift"); }
    size_t count(const std::string& what) const { return size_t(std::count(said.begin(), said.end(), what)); }
};

FakeCompositor::Offer offerWith(int seats, bool outputPower) {
    FakeCompositor::Offer offer;
    offer.seats = seats;
    offer.outputPower = outputPower;
    return offer;
}

::testing::AssertionResult connect(FakeCompositor& compositor, WaylandConnection& connection) {
    compositor.handToNextClient();
    std::string why;
    if (connection.open(why)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << why;
}

TEST(WaylandOutputPowerTest, TheSaverLeavesEveryOutputsPowerToOtherClients) {
    // The compositor allows one power object per output across all clients:
    // an idle daemon's "switch the screens off" must get them all while the
    // saver (or the wallpaper) runs.
    FakeCompositor compositor(offerWith(1, true));
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(compositor.livePowerObjects(), 0);

    wl_display* other = wl_display_connect_to_fd(compositor.connectAnotherClient());
    ASSERT_NE(other, nullptr);
    const test::OutputPowerResult result = test::takeOutputPower(other, true);
    wl_display_disconnect(other);
    EXPECT_TRUE(result.offered);
    EXPECT_EQ(result.outputs, 2);
    EXPECT_EQ(result.taken, 2) << result.said();
    EXPECT_EQ(result.failed, 0) << result.said();
    ASSERT_TRUE(connection.roundtrip());
}

TEST(WaylandSeatTest, ATouchIsAPressOnEverySeatAndSeatsThatComeBackAreFollowed) {
    FakeCompositor compositor(offerWith(2, false));
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    InputRecorder events;
    connection.setEvents(&events);
    ASSERT_EQ(connection.seats().size(), 2u);
    // The touch lands on a surface of the client's.
    wl_surface* surface = wl_compositor_create_surface(connection.compositor());
    ASSERT_TRUE(connection.roundtrip());
    EXPECT_EQ(compositor.liveDevices(), 6) << "a pointer, a keyboard and a touch screen per seat";

    struct Step {
        const char* what;
        void (FakeCompositor::*change)(size_t);  // null: none
        void (FakeCompositor::*add)();           // null: none
        size_t seats, devices, taps;
        int released;
    };
    const Step steps[] = {
        {"both seats", nullptr, nullptr, 2, 6, 2, 0},
        // The first seat goes: its devices are released, the other one still counts.
        {"one seat taken away", &FakeCompositor::removeSeat, nullptr, 1, 3, 1, 3},
        // The seat comes back: it is bound again, with all its devices.
        {"the seat back", nullptr, &FakeCompositor::addSeat, 2, 6, 2, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.change) (compositor.*step.change)(0);
        if (step.add) (compositor.*step.add)();
        // The global, the seat bound and its capabilities, the devices asked for.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(connection.roundtrip());
        EXPECT_EQ(connection.seats().size(), step.seats);
        EXPECT_EQ(compositor.liveDevices(), int(step.devices));
        EXPECT_EQ(compositor.releasedDevices(), step.released) << "released, not only destroyed";
        events.said.clear();
        compositor.tap();
        ASSERT_TRUE(connection.roundtrip());
        EXPECT_EQ(events.count("touch 10,20"), step.taps);
        EXPECT_EQ(events.count("lift"), step.taps);
    }
    wl_surface_destroy(surface);
    connection.setEvents(nullptr);
}

bool neverStop() { return false; }
bool stopNow() { return true; }

TEST(WaylandOutputWaitTest, WithoutOutputsAtTheStartTheConnectionWaitsForOneForAsLongAsAsked) {
    FakeCompositor::Offer none;
    none.outputs = 0;
    FakeCompositor compositor(none);
    WaylandConnection connection;
    ASSERT_TRUE(connect(compositor, connection));
    ASSERT_TRUE(connection.outputs().empty());
    using Wait = WaylandConnection::OutputWait;
    using std::chrono::milliseconds;
    // Bounded: the saver gives up; a signal stops the wait at once.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(connection.waitForOutputs(milliseconds(300), neverStop), Wait::kTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_EQ(connection.waitForOutputs(milliseconds(-1), stopNow), Wait::kStopped);
    // An output that comes (a lid opened) ends the wait, even an unbounded one.
    std::thread plug([&] {
        std::this_thread::sleep_for(milliseconds(200));
        compositor.addOutput();
    });
    EXPECT_EQ(connection.waitForOutputs(milliseconds(-1), neverStop), Wait::kReady);
    plug.join();
    EXPECT_EQ(connection.outputs().size(), 1u);
}

} // namespace
} // namespace vantolux
