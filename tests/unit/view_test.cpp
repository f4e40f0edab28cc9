// vantolux-view: when a change reloads, what a load reads and says, and how
// a swap keeps the last good scene on screen.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "base/WindowsMessages.h"
#include "pack/PackCommand.h"
#include "platforms/x11/X11EventMessages.h"
#include "support/GltfBuilder.h"
#include "support/HeadlessContext.h"
#include "themes/Theme.h"
#include "support/TestSupport.h"
#include "support/ViewFixtures.h"
#include "view/FreeCamera.h"
#include "view/ReloadSchedule.h"
#include "view/Reloader.h"
#include "view/ViewOptions.h"
#include "view/ViewScene.h"
#include "view/ViewSession.h"
#include "view/ViewWindow.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace vantolux {
namespace {

using namespace std::chrono_literals;
using view::FolderEvent;
using view::ReloadSchedule;
using test::boxScene;
using test::saveByRename;
using test::ScriptedWatch;
using test::waitFor;
using test::writeText;

// --- when to reload -------------------------------------------------------

struct ScheduleStep {
    // An empty name reports the folder itself, as when it is removed or renamed away.
    const char* name;          // the folder's file, or "" for the folder itself
    bool finished;
    // Counted from the start of the case, not from the step before.
    int at;                    // milliseconds from the start
};
struct ScheduleCase {
    const char* title;
    std::vector<ScheduleStep> steps;
    // The first millisecond at which the reload is due; one millisecond earlier it must not be.
    int dueAt;  // -1: nothing pending
};

// Adds nothing to the base class; TEST_P needs a named fixture to tie the cases to the test.
class ReloadScheduleCases : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(ReloadScheduleCases, ReloadsWhenTheChangeSettles) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "view-schedule";
    // The first time is the quiet spell after an unfinished write, the second the shorter one
    // after a finished change.
    ReloadSchedule schedule(150ms, 15ms);
    schedule.follow({folder / "scene.json", folder / "model.bin", folder / "images" / "a.png"});
    // The clock is read once and each time is an offset from it, so the cases run without sleeping
    // and do not depend on the machine's speed.
    const auto start = ReloadSchedule::Clock::now();
    for (const ScheduleStep& step : GetParam().steps)
        schedule.note(FolderEvent{folder, step.name, step.finished}, start + std::chrono::milliseconds(step.at));
    if (GetParam().dueAt < 0) {
        EXPECT_FALSE(schedule.pending());
        return;
    }
    EXPECT_FALSE(schedule.due(start + std::chrono::milliseconds(GetParam().dueAt - 1)));
    EXPECT_TRUE(schedule.due(start + std::chrono::milliseconds(GetParam().dueAt)));
}

// Each file has its own due time, its latest event plus 150 if unfinished or 15 if finished, and
// the reload waits for the latest of them. Writes at 0 and 100 give 100 + 150 = 250; a close at 20
// replaces 150 with 35. With scene.json written at 0 and model.bin renamed at 20, the times are
// 150 and 35, so 150 wins. A temporary file's name matches no followed file and leaves nothing
// pending.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReloadScheduleCases,
    ::testing::Values(ScheduleCase{"RenamedIntoPlace", {{"scene.json", true, 0}}, 15},
                      ScheduleCase{"WrittenInPlaceWaitsForQuiet", {{"scene.json", false, 0}, {"scene.json", false, 100}}, 250},
                      ScheduleCase{"ClosedAfterWritingBringsItForward", {{"scene.json", false, 0}, {"scene.json", true, 20}}, 35},
                      ScheduleCase{"AWriteAfterARenamePushesBack", {{"scene.json", true, 0}, {"scene.json", false, 10}}, 160},
                      ScheduleCase{"ARenameDoesNotCutShortAnotherFileStillBeingWritten",
                                   {{"scene.json", false, 0}, {"model.bin", true, 20}}, 150},
                      ScheduleCase{"EachFileSettlesOnItsOwn",
                                   {{"model.bin", true, 0}, {"scene.json", false, 10}, {"scene.json", true, 30}}, 45},
                      ScheduleCase{"OtherNamesAreIgnored", {{"other.json", true, 0}, {".scene.json.tmp", false, 0}}, -1},
                      ScheduleCase{"FolderGoneReloads", {{"", false, 0}}, 150}),
    [](const auto& info) { return std::string(info.param.title); });

TEST(ReloadSchedule, FollowsFilesInEveryFolderTheyLieIn) {
    ReloadSchedule schedule(150ms, 15ms);
    // The second path has a detour through .. that must come out as /a/images, or events naming
    // that folder would not match.
    schedule.follow({"/a/scene.json", "/a/images/../images/b.png", "/c/model.bin"});
    EXPECT_EQ(schedule.folders(), (std::set<std::filesystem::path>{"/a", "/a/images", "/c"}));
    const auto now = ReloadSchedule::Clock::now();
    // note tells whether the event concerns a followed file. Folder and name must both match:
    // b.png is followed in /a/images, so the same name in /a is refused.
    EXPECT_TRUE(schedule.note(FolderEvent{"/a/images", "b.png", true}, now));
    EXPECT_FALSE(schedule.note(FolderEvent{"/a", "b.png", true}, now));
    // Starting a load clears what was noted so far; a change noted afterwards would count towards
    // the next load.
    schedule.start();
    EXPECT_FALSE(schedule.pending());
    // A request by hand skips both waiting times and is due at the very moment it is made.
    schedule.requestNow(now);
    EXPECT_TRUE(schedule.due(now));
}

// The kernel, not the text, decides which folder `link/..` is: the parent of
// the link's target.
TEST(ReloadSchedule, ResolvesFoldersAsTheKernelDoes) {
    test::TempFile place("unused");
    // The schedule reports resolved folders, so the expected paths must be free of links too, even
    // if the temporary directory is reached through one.
    const std::filesystem::path base = std::filesystem::canonical(std::filesystem::path(place.path()).parent_path());
    std::filesystem::create_directories(base / "real" / "deep");
    std::filesystem::create_directories(base / "real" / "x");
    // link leads to real/deep, so link/.. is real and the scene lies in real/x. Shortening the
    // text instead would give base/x, which the last check refuses.
    std::filesystem::create_symlink(base / "real" / "deep", base / "link");
    ReloadSchedule schedule(150ms, 15ms);
    schedule.follow({base / "link" / ".." / "x" / "scene.json"});
    EXPECT_EQ(schedule.folders(), std::set<std::filesystem::path>{base / "real" / "x"});
    EXPECT_TRUE(schedule.note(FolderEvent{base / "real" / "x", "scene.json", true}, ReloadSchedule::Clock::now()));
    EXPECT_FALSE(schedule.note(FolderEvent{base / "x", "scene.json", true}, ReloadSchedule::Clock::now()));
}

// --- the reload thread over a scripted watch --------------------------------

TEST(Reloader, OneBurstOfChangesIsOneLoadAndFailedLoadsStillNameTheirFiles) {
    ScriptedWatch watch;
    // Atomic because the loader counts on the reload thread while the test reads the number here.
    std::atomic<int> loads{0};
    const std::filesystem::path folder = "/work/scene";
    // Each load fails, having no tables, but still lists its files. The number in the error tells
    // the test which load a result came from.
    view::Reloader reloader(watch, [&] {
        view::LoadedScene loaded;
        loaded.error = "load " + std::to_string(++loads);
        loaded.files = {folder / "scene.json", folder / "images" / "new.png"};
        return loaded;
    }, {folder / "scene.json"}, 30ms, 5ms);
    // The folder of the files passed in is watched as soon as the constructor returns, so events
    // sent from here on are not missed.
    EXPECT_EQ(watch.folders(), std::set<std::filesystem::path>{folder});

    // Two of the four names are not followed. The unfinished write after the finished one puts
    // scene.json back to the 30ms wait, and the whole batch ends in one load.
    watch.send({{folder, ".scene.json.tmp", false}, {folder, "scene.json", true}, {folder, "scene.json", false},
                {folder, "unrelated.txt", true}});
    ASSERT_TRUE(waitFor([&] { return reloader.loadsFinished() == 1; }));
    // Twice the 30ms quiet time, so a second load owed to the same burst would have shown by now.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(loads, 1);
    const std::optional<view::LoadedScene> first = reloader.take();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->error, "load 1");
    // A result is handed over once; until another load finishes there is nothing to take.
    EXPECT_FALSE(reloader.take());
    // The failed load's image is followed now, in its own folder.
    ASSERT_TRUE(waitFor([&] { return watch.folders().count(folder / "images") == 1; }));
    watch.send({{folder / "images", "new.png", true}});
    ASSERT_TRUE(waitFor([&] { return reloader.loadsFinished() == 2; }));
    reloader.requestReload();
    ASSERT_TRUE(waitFor([&] { return reloader.loadsFinished() == 3; }));
    EXPECT_EQ(reloader.take()->error, "load 3");  // the latest; the one before is dropped
}

// --- what a load reads and says ----------------------------------------------

// vantolux-pack's message for the same file, as it prints it.
std::string packMessage(const std::string& file) {
    // Runs the packer in this process and returns what it wrote to its error stream. Callers pass
    // files that cannot be packed, so the exit code and the normal output are not looked at.
    std::ostringstream out, err;
    pack::runPack({file, "-o", file + ".out"}, out, err);
    return err.str();
}

TEST(ViewScene, ABrokenFileGivesVantoluxPacksMessage) {
    test::TempFile place("scene.json");
    // Three ways to fail: JSON that lacks its closing brace, a texture whose image does not exist,
    // and a colour given as text. Each must match the packer's message to the letter.
    for (const std::string& text : {std::string("{\"materials\": [{\"diffuse\": 7}]"),
                                    boxScene("[1, 0, 0]", R"(, "textures": [{"image": "missing.png"}])"),
                                    boxScene("[\"red\"]")}) {
        writeText(place.path(), text);
        const view::LoadedScene loaded = view::loadViewScene(place.path(), {});
        EXPECT_FALSE(loaded.tables);
        EXPECT_FALSE(loaded.error.empty());
        EXPECT_EQ(loaded.error, packMessage(place.path()));
    }
    const std::string absent = place.path() + ".none.json";
    const view::LoadedScene missing = view::loadViewScene(absent, {});
    EXPECT_EQ(missing.error, packMessage(absent));
    // A file that does not exist is still listed, so that its folder can be watched and the scene
    // loads once the file appears.
    EXPECT_EQ(missing.files, std::vector<std::filesystem::path>{absent});
}

TEST(ViewScene, NamesEveryFileTheSceneReads) {
    test::TempFile place("scene.json");
    const std::filesystem::path folder = std::filesystem::path(place.path()).parent_path();
    std::filesystem::create_directories(folder / "images");
    // Twelve bytes are 2 x 2 pixels of three bytes each.
    const std::vector<uint8_t> png = test::encodePng(2, 2, 2, std::vector<uint8_t>(12, 200));
    // The temporary stream is closed at the end of the statement, so the image is complete on disk
    // before the load reads it.
    std::ofstream(folder / "images" / "wall.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    writeText(place.path(), boxScene("[1, 0, 0]", R"(, "textures": [{"image": "images/wall.png"}])"));
    const view::LoadedScene loaded = view::loadViewScene(place.path(), {});
    ASSERT_TRUE(loaded.tables) << loaded.error;
    // Asserted rather than expected, because the lines below index both entries. The scene file
    // comes first, then what it refers to.
    ASSERT_EQ(loaded.files.size(), 2u);
    EXPECT_EQ(loaded.files[0], place.path());
    EXPECT_EQ(loaded.files[1].filename(), "wall.png");
    EXPECT_EQ(loaded.tables->textures.size(), 1u);
}

TEST(ViewScene, ReadsPackagesAndFinishedSaversAsTheRuntimeDoes) {
    const view::LoadedScene loaded = view::loadViewScene(VANTOLUX_SAMPLES_DIR "/logo.vtx", {});
    ASSERT_TRUE(loaded.tables) << loaded.error;
    EXPECT_FALSE(loaded.tables->renderableModels.empty());
    // The damage is done to a copy, so the sample itself stays as it is for other tests.
    test::TempFile damaged("damaged.vtx");
    std::ifstream in(VANTOLUX_SAMPLES_DIR "/logo.vtx", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // XOR with a value other than zero changes every byte it touches, here those from 100 to 299;
    // the second condition stops at the end of a shorter file.
    for (size_t i = 100; i < 300 && i < bytes.size(); ++i) bytes[i] ^= 0x5A;
    damaged.write(bytes);
    const view::LoadedScene broken = view::loadViewScene(damaged.path(), {});
    EXPECT_FALSE(broken.tables);
    EXPECT_NE(broken.error.find("damaged package"), std::string::npos) << broken.error;
}

// --- the session: swaps, kept state, the last good scene ----------------------

TEST(ViewSession, ABrokenFileKeepsTheLastSceneAndTheNextGoodOneShows) {
    // Declared first and so destroyed last, after the session and the context that work with the
    // global scene.
    test::SceneGuard guard;
    test::TempFile place("scene.json");
    test::HeadlessContext context(64, 48);
    ASSERT_TRUE(context.initialised());
    view::ViewOptions options;
    options.file = place.path();
    std::ostringstream out, err;
    view::ViewSession session(options, out, err);
    // Takes the same path as a reload: write, load, present, draw. It draws even when present
    // refuses the scene, so the pixel checks see a fresh picture of whatever scene the session
    // kept.
    const auto show = [&](const std::string& text) {
        writeText(place.path(), text);
        const bool swapped = session.present(view::loadViewScene(place.path(), {}));
        session.draw();
        return swapped;
    };
    ASSERT_TRUE(show(boxScene("[1, 0, 0]")));
    test::Rgba centre = context.pixel(32, 24);
    // Bounds rather than exact values leave room for shading; they need only tell red from the
    // blue that comes later.
    EXPECT_GT(centre.r, 150);
    EXPECT_LT(centre.g, 60);
    EXPECT_EQ(context.pixel(1, 1).r, 0);  // background around the box

    // Keep the camera and the time across swaps.
    session.press(view::ViewKey::kNextCamera, 64, 48);
    session.advance(450.0);
    EXPECT_EQ(session.frame(), 4u);

    // The text breaks off inside the list, so the load has no tables and present must return false
    // without touching the scene on screen.
    EXPECT_FALSE(show("{\"materials\": ["));
    EXPECT_NE(session.problem().find("not valid JSON"), std::string::npos);
    // An exact match of the whole stream, so the good load before it must have printed nothing.
    EXPECT_EQ(err.str(), packMessage(place.path()));
    EXPECT_NE(session.title(30).find("not valid JSON"), std::string::npos) << session.title(30);
    centre = context.pixel(32, 24);
    EXPECT_GT(centre.r, 150);

    ASSERT_TRUE(show(boxScene("[0, 0, 1]")));
    centre = context.pixel(32, 24);
    EXPECT_LT(centre.r, 60);
    EXPECT_GT(centre.b, 150);
    EXPECT_TRUE(session.problem().empty());
    // The new scene replaced the old one, yet the camera chosen by key before the swap is still
    // current.
    EXPECT_EQ(scene().currentCamera, 1);
    EXPECT_EQ(session.frame(), 4u);
    const std::string title = session.title(30);
    // The 30 is the rate passed to title, and the 12 triangles are the box's six sides at two
    // each.
    EXPECT_NE(title.find("scene.json - frame 4/20 - 30 fps - 12 triangles"), std::string::npos) << title;
    session.release();
}

TEST(ViewSession, StepsPausesAndFramesEverythingWithTheFreeCamera) {
    test::SceneGuard guard;
    test::TempFile place("scene.json");
    test::HeadlessContext context(64, 48);
    view::ViewOptions options;
    options.file = place.path();
    std::ostringstream out, err;
    view::ViewSession session(options, out, err);
    writeText(place.path(), boxScene("[0, 1, 0]"));
    ASSERT_TRUE(session.present(view::loadViewScene(place.path(), {})));
    // Stepping also pauses. From frame 0 of 20 a step back lands on 19, and a step forward from
    // there returns to 0.
    session.press(view::ViewKey::kStepBack, 64, 48);
    EXPECT_TRUE(session.paused());
    EXPECT_EQ(session.frame(), 19u);  // wraps to the last frame
    // A whole second passes without effect, because time does not move the frame while paused.
    session.advance(1000.0);
    EXPECT_EQ(session.frame(), 19u);
    session.press(view::ViewKey::kStepForward, 64, 48);
    EXPECT_EQ(session.frame(), 0u);

    session.press(view::ViewKey::kFreeCamera, 64, 48);
    ASSERT_TRUE(session.freeCamera());
    // A negative amount moves the camera away, so the pixel near the left edge at mid height shows
    // background.
    session.zoom(-30);  // far away: the box is small
    session.draw();
    EXPECT_EQ(context.pixel(4, 24).g, 0);
    session.frameAll();
    // A drag without movement must leave the view as frameAll set it, with the box in the centre.
    session.drag(0, 0, 48);
    session.draw();
    EXPECT_GT(context.pixel(32, 24).g, 20);
    // The orbit survives a reload.
    ASSERT_TRUE(session.present(view::loadViewScene(place.path(), {})));
    EXPECT_TRUE(session.freeCamera());
    // The free camera is an extra entry at the end of the scene's cameras. Each swap brings a new
    // list, so the session has to add it again; switching it off leaves the scene's own two.
    EXPECT_EQ(scene().cameras.back()->name, "free camera");
    session.press(view::ViewKey::kFreeCamera, 64, 48);
    EXPECT_EQ(scene().cameras.size(), 2u);

    // T plays the package's theme (the Movie theme JSON scenes name by
    // default) with its setting defaults under the package's settings, and
    // stops it again; a reload keeps it playing.
    session.press(view::ViewKey::kTheme, 64, 48);
    ASSERT_TRUE(session.theme());
    ASSERT_NE(currentTheme(), nullptr);
    EXPECT_NE(settingsRoot().find("Theme"), nullptr);
    session.draw();
    // The reload replaces the scene while the theme is playing, so the session must set the theme
    // up again; the draw after it exercises the two together.
    ASSERT_TRUE(session.present(view::loadViewScene(place.path(), {})));
    EXPECT_NE(currentTheme(), nullptr);
    session.draw();
    session.press(view::ViewKey::kTheme, 64, 48);
    EXPECT_EQ(currentTheme(), nullptr);
    EXPECT_EQ(settingsRoot().find("Theme"), nullptr);  // the theme's defaults went with it
    session.release();
}

// A glTF file's animations, one after the other: each load is told the next
// with --animation, and the title names the one playing.
TEST(ViewSession, TheNextAnimationKeyCyclesThroughTheFilesAnimations) {
    test::SceneGuard guard;
    test::TempFile place("clips.glb");
    test::GltfBuilder b;
    const int mesh = b.addSquareMesh();
    b.addNode({{"mesh", mesh}});
    // Two keys, at 0 and 1 second, move the node from (0, 0, 0) to (1, 0, 0).
    b.addChannel(0, "translation", {0, 1}, {0, 0, 0, 1, 0, 0});
    // A copy, not a reference, so erasing the name below leaves the first animation's name in
    // place.
    nlohmann::json unnamed = b.doc["animations"][0];
    unnamed.erase("name");
    b.doc["animations"].push_back(unnamed);
    test::writeFile(place.path(), b.glb());
    test::HeadlessContext context(64, 48);
    view::ViewOptions options;
    options.file = place.path();
    std::ostringstream out, err;
    view::ViewSession session(options, out, err);
    // One load object serves the whole test, because setAnimation changes what its later calls
    // read.
    view::ViewLoad load(place.path(), {});
    ASSERT_TRUE(session.present(load()));
    EXPECT_EQ(session.title(30).find(" - animation"), std::string::npos);
    // Each pair is the index given to the next load and the name the title then shows. The second
    // animation has no name, so its index 1 is shown, and after it the cycle returns to 0.
    const std::pair<const char*, const char*> steps[] = {{"0", "Take"}, {"1", "1"}, {"0", "Take"}};
    for (const auto& [next, name] : steps) {
        // nextAnimation just names the choice; the scene changes when the caller passes it to the
        // load and presents the result.
        ASSERT_EQ(session.nextAnimation(), std::optional<std::string>(next));
        load.setAnimation(next);
        ASSERT_TRUE(session.present(load())) << err.str();
        EXPECT_NE(session.title(30).find(std::string(" - animation ") + name), std::string::npos) << session.title(30);
    }
    // A scene without animations to choose from: the key does nothing.
    test::TempFile json("scene.json");
    writeText(json.path(), boxScene("[1, 0, 0]"));
    ASSERT_TRUE(session.present(view::loadViewScene(json.path(), {})));
    EXPECT_FALSE(session.nextAnimation());
    session.release();
}

// --- keys and pointer -----------------------------------------------------------

TEST(ViewKeys, XKeysBecomeTheViewsActions) {
    // The last two keys have no action in the view and must come out empty.
    const std::pair<unsigned long, std::optional<view::ViewKey>> cases[] = {
        {XK_space, view::ViewKey::kPause},     {XK_Left, view::ViewKey::kStepBack},
        {XK_Right, view::ViewKey::kStepForward}, {XK_c, view::ViewKey::kNextCamera},
        {XK_f, view::ViewKey::kFreeCamera},    {XK_t, view::ViewKey::kTheme},
        {XK_s, view::ViewKey::kSave},          {XK_r, view::ViewKey::kReload},
        {XK_q, view::ViewKey::kQuit},          {XK_Escape, view::ViewKey::kQuit},
        {XK_x, std::nullopt},                  {XK_F1, std::nullopt}};
    // Two steps are checked together: the X key symbol becomes a virtual key in wParam, and that
    // becomes the view's action. Keys without an action still arrive as key-down messages; it is
    // the second step that drops them.
    for (const auto& [keysym, key] : cases) {
        X11Input input;
        input.type = KeyPress;
        input.keysym = keysym;
        const TranslatedMessage message = translateX11Input(input);
        EXPECT_EQ(message.message, kWmKeyDown);
        EXPECT_EQ(view::viewKeyForVirtualKey(uint32_t(message.wParam)), key) << keysym;
    }
}

TEST(ViewKeys, ThePointerReportsDragsReleasesAndTheWheel) {
    // X reports the wheel as button presses, Button4 for up and Button5 for down.
    X11Input wheelUp{ButtonPress, Button4, 10, 20};
    TranslatedMessage m = translateX11PointerInput(wheelUp);
    EXPECT_EQ(m.message, view::kWmMouseWheel);
    // The wheel's movement is a signed number in the upper 16 bits of wParam. Narrowing to 16 bits
    // before the signed cast restores the sign: 0xFF88 reads as -120.
    EXPECT_EQ(int16_t(uint16_t(m.wParam >> 16)), 120);
    m = translateX11PointerInput(X11Input{ButtonPress, Button5});
    EXPECT_EQ(int16_t(uint16_t(m.wParam >> 16)), -120);
    m = translateX11PointerInput(X11Input{ButtonRelease, Button1, 5, 6});
    EXPECT_EQ(m.message, view::kWmLButtonUp);
    EXPECT_EQ(m.lParam, makePointParam(5, 6));
    X11Input drag{MotionNotify, 0, 7, 8};
    // A motion event carries no button of its own; that the left one is held shows in the state
    // mask and must reach wParam, or a drag would look like a plain move.
    drag.state = Button1Mask;
    m = translateX11PointerInput(drag);
    EXPECT_EQ(m.message, kWmMouseMove);
    EXPECT_EQ(m.wParam, view::kMkLButton);
    // A screen saver's window still hears no wheel and no release.
    EXPECT_EQ(translateX11Input(wheelUp).message, kWmNull);
    EXPECT_EQ(translateX11Input(X11Input{ButtonRelease, Button1}).message, kWmNull);
}

TEST(ViewOptions, ReadsTheViewsAndVantoluxPacksOptions) {
    std::string error;
    // --theme appears twice on purpose. Followed by another option it is the view's own switch;
    // followed by a value it is the packer's option and is kept with that value in gltfOptions.
    const auto options = view::parseViewArguments(
        {"model.glb", "--size", "320x200", "--camera", "2", "--theme", "--theme", "movie", "--fps", "24",
         "--set", "Renderer/Shadows=0"}, error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->width, 320u);
    EXPECT_EQ(options->height, 200u);
    EXPECT_EQ(options->camera, 2);
    EXPECT_TRUE(options->theme);
    // The packer's options stay as text, in the order given.
    EXPECT_EQ(options->gltfOptions, (view::GltfOptionList{{"--theme", "movie"}, {"--fps", "24"}}));
    EXPECT_EQ(options->settings.size(), 1u);
    // In turn: no file, two files, a width of zero, an unknown option, and an option whose value
    // is missing.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {}, {"a.json", "b.json"}, {"a.json", "--size", "0x5"}, {"a.json", "--fast"}, {"a.json", "--camera"}}) {
        EXPECT_FALSE(view::parseViewArguments(bad, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
} // namespace vantolux
