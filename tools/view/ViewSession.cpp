/*
 * Holds the scene on show and turns keys, mouse moves and passing time into what draw() renders.
 * present() moves a finished load into the program's global scene(), and from then on the frame,
 * the cameras and the theme all work on that scene. The current frame is not stored but worked out
 * from elapsedMilliseconds_. The free camera is an extra camera at the end of the scene's list,
 * rebuilt from orbit_ at each change. Tearing down goes theme first, then cached objects, then the
 * scene's records, and the calls need the window's context current.
 */
#include "view/ViewSession.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "io/MemoryInputStream.h"
#include "base/Files.h"
#include "render/FramePng.h"
#include "render/GLHeaders.h"
#include "render/PackageScene.h"
#include "render/Renderer.h"
#include "settings/SettingsNode.h"
#include "themes/Theme.h"

namespace vantolux::view {

using render::cacheScene;
using render::uncacheScene;

namespace {

// Virtual-key codes of the keys the view answers.
constexpr uint32_t kVkEscape = 0x1B;
constexpr uint32_t kVkSpace = 0x20;
constexpr uint32_t kVkEnd = 0x23;
constexpr uint32_t kVkHome = 0x24;
constexpr uint32_t kVkLeft = 0x25;
constexpr uint32_t kVkRight = 0x27;
// With Num Lock off Windows reports these keys as End, Page Down and Home, so 1 and 7 then act as
// End and Home.
constexpr uint32_t kVkNumpad1 = 0x61;
constexpr uint32_t kVkNumpad3 = 0x63;
constexpr uint32_t kVkNumpad7 = 0x67;
constexpr uint32_t kVkF11 = 0x7A;

// A drawn model as a sphere where it stands now; false for one without a box.
bool modelSphere(const SceneTables& s, const Model& model, Vec3& centre, float& reach) {
    if (model.geometry < 0 || size_t(model.geometry) >= s.geometries.size()) return false;
    const Box& own = s.geometries[size_t(model.geometry)]->boundingBox;
    // Written as a negated <= so that NaN bounds count as no box, just as a minimum above the
    // maximum does.
    if (!(own.minimum.x <= own.maximum.x)) return false;
    const Vec3 middle = (own.minimum + own.maximum) * 0.5f;
    const Matrix& world = model.worldMatrix;
    // The longest of the three axes: a model scaled by 1, 2 and 3 gets its reach times 3, so
    // uneven scaling does not leave the sphere too small.
    const float scale = std::max({glm::length(Vec3(world[0])), glm::length(Vec3(world[1])), glm::length(Vec3(world[2]))});
    centre = transformPoint(world, middle);
    reach = glm::length(own.maximum - middle) * scale;
    return true;
}

// A sphere around what is drawn at `frame`: sceneBounds measures frame 0's
// pose, which an animation may have left far behind.
SceneBounds shownBounds(uint32_t frame) {
    // Poses the models first, as modelSphere reads their world matrices. Two passes follow: the
    // box around all spheres gives the centre, then the farthest sphere edge from it gives the
    // radius. Spheres of radius 1 at x = 0 and x = 10 make a box from -1 to 11, centre 5 and
    // radius 5 + 1 = 6.
    setSceneFrame(frame);
    const SceneTables& s = scene();
    Box box;
    Vec3 centre;
    float reach = 0.0f;
    for (const Model* model : s.renderableModels)
        if (modelSphere(s, *model, centre, reach)) {
            box.include(centre - Vec3(reach));
            box.include(centre + Vec3(reach));
        }
    // Still an empty box: no drawn model had bounds of its own.
    if (!(box.minimum.x <= box.maximum.x)) return sceneBounds();
    SceneBounds bounds{(box.minimum + box.maximum) * 0.5f, 0.0f};
    for (const Model* model : s.renderableModels)
        if (modelSphere(s, *model, centre, reach))
            bounds.radius = std::max(bounds.radius, glm::length(centre - bounds.centre) + reach);
    return bounds;
}

std::string firstLine(const std::string& text) {
    const size_t end = text.find('\n');
    return end == std::string::npos ? text : text.substr(0, end);
}

} // namespace

std::optional<ViewKey> viewKeyForVirtualKey(uint32_t virtualKey) {
    // A letter key's code is its capital ASCII letter, with or without Shift.
    switch (virtualKey) {
    case kVkSpace: return ViewKey::kPause;
    case kVkLeft: return ViewKey::kStepBack;
    case kVkRight: return ViewKey::kStepForward;
    case kVkHome: return ViewKey::kHome;
    case kVkEnd: return ViewKey::kEnd;
    case kVkNumpad1: return ViewKey::kFront;
    case kVkNumpad3: return ViewKey::kSide;
    case kVkNumpad7: return ViewKey::kTop;
    case kVkF11: return ViewKey::kFullScreen;
    case 'A': return ViewKey::kNextAnimation;
    case 'C': return ViewKey::kNextCamera;
    case 'F': return ViewKey::kFreeCamera;
    case 'T': return ViewKey::kTheme;
    case 'S': return ViewKey::kSave;
    case 'R': return ViewKey::kReload;
    case 'Q':
    case kVkEscape: return ViewKey::kQuit;
    default: return std::nullopt;
    }
}

// With --frame the session starts paused, but the seek has to wait in startFrame_ until present()
// brings a scene whose frames can be counted.
ViewSession::ViewSession(const ViewOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err), paused_(options.frame.has_value()), startFrame_(options.frame),
      camera_(options.camera.value_or(0)), themeOn_(options.theme) {}

// The OpenGL objects are let go in release(), while the context lives. After release() stopTheme()
// finds no started theme and returns at once.
ViewSession::~ViewSession() {
    stopTheme();
    clearScene();
}

// uncacheScene() works on the scene in place, so it comes before clearScene(). free_, themeOn_ and
// orbit_ are kept, and a later present() brings the free camera and the theme back from them.
void ViewSession::release() {
    stopTheme();
    if (hasScene()) uncacheScene();
    clearScene();
    freePlaced_ = false;
    shown_ = LoadedScene{};
}

bool ViewSession::present(LoadedScene&& loaded) {
    for (const std::string& warning : loaded.warnings) err_ << warning << "\n";
    // A file dropped onto the window is the one shown (or failing) from now on.
    if (!loaded.file.empty()) options_.file = loaded.file;
    // A failed load returns before the scene, the theme or the cameras are touched.
    if (!loaded.tables) {
        problem_ = loaded.error;
        err_ << loaded.error << std::flush;
        return false;
    }
    problem_.clear();
    const bool wasShown = hasScene();
    stopTheme();
    if (wasShown) uncacheScene();
    clearScene();
    // clearScene() took the free camera along with the others. Were this flag left set,
    // removeFreeCamera() could pop one of the new file's own cameras.
    freePlaced_ = false;
    shown_ = std::move(loaded);
    // The tables move into the program's scene whole: records stay where
    // they are, so the renderable list still points at them.
    scene() = std::move(*shown_.tables);
    shown_.tables = std::make_unique<SceneTables>();
    scene().currentCamera = camera_;
    applySettings(false);
    cacheScene();
    // Comes after currentCamera is set, since a first orbit starts from that camera. An orbit from
    // before the reload is used again.
    if (free_) placeFreeCamera();
    if (themeOn_) startTheme();
    // Reset after use, so a reload keeps the current time instead of jumping back to --frame.
    if (startFrame_) {
        seek(*startFrame_);
        startFrame_.reset();
    }
    if (wasShown) out_ << "Reloaded " << options_.file << "\n" << std::flush;
    return true;
}

// Rebuilds the settings tree from nothing each time, so turning the theme off also removes the
// defaults it wrote.
void ViewSession::applySettings(bool withTheme) {
    SettingsNode& root = settingsRoot();
    root.clear();
    // The runtime's order: the theme writes its defaults, the package's
    // settings come over them, then the command line's.
    if (withTheme) {
        // The data begins four bytes past the theme's offset: an offset of 100 reads from 104. An
        // offset beyond the package skips the read.
        const uint64_t data = shown_.layout.theme + 4;
        if (data <= shown_.package.size()) {
            MemoryInputStream stream(std::span<const uint8_t>(shown_.package).subspan(size_t(data)));
            readTheme(shown_.layout.themeSelector, stream);
        }
    }
    readPackageSettings(shown_, root);
    for (const auto& [path, value] : options_.settings) writeSetting(root, path, value);
}

// themeOn_ is the wish and themeStarted_ the fact. A theme that cannot start leaves the wish set,
// and the next good load tries again.
void ViewSession::startTheme() {
    if (!hasScene() || themeStarted_) return;
    try {
        applySettings(true);
    } catch (const std::exception& e) {
        err_ << options_.file << ": the theme cannot read its data: " << e.what() << "\n";
    }
    // Asked even after an exception above: what counts is whether a theme now exists.
    if (Theme* theme = currentTheme()) {
        theme->initialise();
        themeStarted_ = true;
    } else {
        err_ << options_.file << ": the package's theme selector names no theme\n";
        // Rebuilds the tree without the theme step just tried.
        applySettings(false);
    }
}

// Finalises the theme before releasing it, and does nothing if none was started. Callers that
// replace the scene call this first, while the old scene is still in place.
void ViewSession::stopTheme() {
    if (!themeStarted_) return;
    if (Theme* theme = currentTheme()) theme->finalise();
    releaseTheme();
    themeStarted_ = false;
    if (hasScene()) applySettings(false);
}

// Runs once in a session: orbitSet_ is not cleared again, so the orbit outlives reloads and
// switching the free camera off.
void ViewSession::startOrbit() {
    if (orbitSet_) return;
    // From where the picture on screen is seen, so turning on the free
    // camera changes nothing until it moves.
    const SceneBounds bounds = shownBounds(frame());
    const SceneTables& s = scene();
    // A current camera outside the list falls back to the first one. With no cameras at all, the
    // default orbit is fitted around what is drawn.
    const int32_t shown = s.currentCamera >= 0 && size_t(s.currentCamera) < s.cameras.size() ? s.currentCamera : 0;
    orbit_ = s.cameras.empty() ? frameSphere(bounds, Orbit{})
                               : orbitFromCamera(s.cameras[size_t(shown)]->stateAt(frame()), bounds);
    orbitSet_ = true;
}

// Expects no free camera in the list yet. startOrbit() goes first because it reads currentCamera,
// which changes below.
void ViewSession::placeFreeCamera() {
    SceneTables& s = scene();
    startOrbit();
    auto camera = std::make_unique<Camera>();
    camera->name = "free camera";
    CameraKey key{};
    key.firstFrame = 0;
    // One key over the whole range of frames holds the camera still while the animation plays.
    key.lastFrame = 0xFFFFFFFFu;
    key.value = orbitCamera(orbit_);
    camera->keys.setKeys({key});
    s.cameras.push_back(std::move(camera));
    // With three cameras of its own, the scene now shows index 3.
    s.currentCamera = int32_t(s.cameras.size() - 1);
    freePlaced_ = true;
}

// Pops the last camera only when it is the one placeFreeCamera() added, then goes back to the
// scene camera chosen before.
void ViewSession::removeFreeCamera() {
    SceneTables& s = scene();
    if (freePlaced_ && !s.cameras.empty()) s.cameras.pop_back();
    freePlaced_ = false;
    s.currentCamera = camera_;
}

// Replaces the free camera rather than adding another, so repeated drags do not lengthen the
// camera list.
void ViewSession::showOrbit() {
    if (!hasScene()) return;
    if (free_) removeFreeCamera();
    free_ = true;
    placeFreeCamera();
}

void ViewSession::drag(int dx, int dy, uint32_t height) {
    if (!free_) return;
    turnOrbit(orbit_, dx, dy, height);
    showOrbit();
}

void ViewSession::pan(int dx, int dy, uint32_t height) {
    if (!free_) return;
    panOrbit(orbit_, dx, dy, height);
    showOrbit();
}

void ViewSession::zoom(int steps) {
    if (!free_) return;
    zoomOrbit(orbit_, steps);
    showOrbit();
}

void ViewSession::frameAll() {
    if (!hasScene()) return;
    // Gives frameSphere the view on screen to start from, not a default Orbit, when the free
    // camera was never used.
    startOrbit();
    orbit_ = frameSphere(shownBounds(frame()), orbit_);
    showOrbit();
}

// Pauses even without a scene. A rate of 0 leaves the time alone, as it would be a divisor below.
// frameCount() is at least 1, so subtracting 1 cannot wrap.
void ViewSession::seek(uint32_t target) {
    paused_ = true;
    if (!hasScene() || scene().playback.framesPerSecond == 0) return;
    target = std::min(target, frameCount() - 1);
    // The middle of the frame's time, so rounding cannot miss it.
    elapsedMilliseconds_ = (double(target) + 0.5) * 1000.0 / double(scene().playback.framesPerSecond);
}

// Returns an index as text, which animationName() turns back into the name. After the last of
// three it wraps: (2 + 1) % 3 = 0. A playing animation not in the list, such as the empty default,
// leads to "0".
std::optional<std::string> ViewSession::nextAnimation() const {
    const std::vector<std::string>& names = shown_.animations;
    if (names.empty()) return std::nullopt;
    const auto playing = std::find(names.begin(), names.end(), shown_.animation);
    const size_t next = playing == names.end() ? 0 : size_t(playing - names.begin() + 1) % names.size();
    return std::to_string(next);
}

uint32_t ViewSession::frameCount() const { return hasScene() ? std::max(scene().playback.frameCount, 1u) : 1; }

uint32_t ViewSession::frame() const {
    if (!hasScene()) return 0;
    return frameAt(uint64_t(std::max(elapsedMilliseconds_, 0.0)), scene().playback);
}

void ViewSession::advance(double milliseconds) {
    // A running theme stops this clock too, so the animation goes on from the same time once the
    // theme is off.
    if (!paused_ && !themeStarted_) elapsedMilliseconds_ += milliseconds;
}

// Wraps at both ends, and pauses through seek(). Adding `count` keeps the unsigned sum right for a
// step back: with 100 frames, frame 0 and -1 give 99, and frame 99 and +1 give 200 % 100 = 0.
void ViewSession::step(int by) {
    const uint32_t count = frameCount();
    seek((frame() + count + uint32_t(by % int(count))) % count);
}

void ViewSession::press(ViewKey key, uint32_t, uint32_t) {
    switch (key) {
    case ViewKey::kPause: paused_ = !paused_; break;
    case ViewKey::kStepBack: step(-1); break;
    case ViewKey::kStepForward: step(1); break;
    case ViewKey::kNextCamera:
        if (!hasScene()) break;
        // The free camera must leave the list before the cameras are counted, or it would be one
        // of those stepped through.
        if (free_) {
            free_ = false;
            removeFreeCamera();
        }
        camera_ = scene().cameras.empty() ? 0 : int32_t((size_t(std::max(camera_, 0)) + 1) % scene().cameras.size());
        scene().currentCamera = camera_;
        break;
    case ViewKey::kFreeCamera:
        if (!hasScene()) break;
        // orbit_ is left as it is, so switching back on returns to the same view.
        free_ = !free_;
        if (free_) placeFreeCamera();
        else removeFreeCamera();
        break;
    case ViewKey::kTheme:
        themeOn_ = !themeOn_;
        if (themeOn_) startTheme();
        else stopTheme();
        break;
    case ViewKey::kHome:
        if (paused_) seek(0);
        else frameAll();
        break;
    case ViewKey::kEnd:
        if (paused_) seek(frameCount() - 1);
        break;
    case ViewKey::kFront:
    case ViewKey::kSide:
    case ViewKey::kTop:
        if (!hasScene()) break;
        // viewFrom() changes an existing orbit, so one fitted to the scene has to be there first.
        startOrbit();
        viewFrom(orbit_, key == ViewKey::kFront ? OrbitView::kFront
                         : key == ViewKey::kSide ? OrbitView::kSide
                                                 : OrbitView::kTop);
        showOrbit();
        break;
    // ViewWindow::key() answers these itself and does not pass them on.
    case ViewKey::kSave:
    case ViewKey::kReload:
    case ViewKey::kQuit:
    case ViewKey::kFullScreen:
    case ViewKey::kNextAnimation: break;
    }
}

// Without a scene the buffer is cleared to black. A started theme draws its own frame in place of
// renderScene(); themeStarted_ is set only where currentTheme() gave a theme, so no null test is
// needed here.
void ViewSession::draw() {
    if (!hasScene()) {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    if (themeStarted_) {
        currentTheme()->frame();
        return;
    }
    renderScene(frame());
}

// Counts per drawn model, not per geometry: one mesh of 36 indices used by two models counts as 24
// triangles. Models without a mesh at this frame add nothing.
uint64_t ViewSession::triangles() const {
    if (!hasScene()) return 0;
    uint64_t count = 0;
    const uint32_t shownFrame = frame();
    for (Model* model : scene().renderableModels) {
        if (model->geometry < 0 || size_t(model->geometry) >= scene().geometries.size()) continue;
        if (Mesh* mesh = scene().geometries[size_t(model->geometry)]->meshAt(shownFrame))
            for (const SubMesh& subMesh : mesh->subMeshes) count += subMesh.indices.size() / 3;
    }
    return count;
}

std::string ViewSession::title(double framesPerSecond) const {
    std::string text = pathText(utf8Path(options_.file).filename());
    // A title has one line, while a problem may have several.
    if (!problem_.empty()) text += " - " + firstLine(problem_);
    char numbers[160];
    std::snprintf(numbers, sizeof numbers, " - frame %u/%u - %.0f fps - %llu triangles", frame(), frameCount(),
                  framesPerSecond, static_cast<unsigned long long>(triangles()));
    text += numbers;
    if (!shown_.animation.empty()) text += " - animation " + shown_.animation;
    if (paused_) text += " - paused";
    if (free_) text += " - free camera";
    if (themeStarted_) text += " - theme";
    return text;
}

// Reads the back buffer, so it has to run after draw() and before the buffers are swapped. The
// size given must be the window's own.
std::string ViewSession::saveFrame(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rows(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads bottom row first; the PNG wants the top first.
    std::vector<uint8_t> image(rows.size());
    const size_t stride = size_t(width) * 4;
    // With a height of 3, image row 0 comes from GL's row 2.
    for (uint32_t y = 0; y < height; ++y)
        std::copy_n(rows.data() + size_t(height - 1 - y) * stride, stride, image.data() + size_t(y) * stride);

    // FILE and the frame's name are UTF-8 (C:\Users\José\scene.glb).
    const std::filesystem::path file = utf8Path(options_.file);
    char number[16];
    std::snprintf(number, sizeof number, "-%05u", frame());
    const std::string stem = pathText(file.stem()) + number;
    std::filesystem::path name = file.parent_path() / utf8Path(stem + ".png");
    // An earlier save of the same frame is kept: compare before and after an edit.
    std::error_code error;
    // Frame 42 of scene.glb becomes scene-00042.png, then scene-00042-2.png, and so on up to -999.
    // With an error code exists() reports failure as false instead of throwing, which ends the
    // search.
    for (int copy = 2; std::filesystem::exists(name, error) && copy < 1000; ++copy)
        name = file.parent_path() / utf8Path(stem + "-" + std::to_string(copy) + ".png");
    const std::string saved = pathText(name);
    std::string failure;
    if (!render::writeRgbPng(saved, width, height, image.data(), failure)) {
        err_ << "vantolux-view: cannot write " << failure << "\n";
        return {};
    }
    out_ << "Saved " << saved << "\n" << std::flush;
    return saved;
}

} // namespace vantolux::view
