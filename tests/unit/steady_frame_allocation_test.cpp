// A steady frame allocates nothing: once a scene with shadows and a skinned
// mesh has been drawn a few times, drawing another frame (in one view or in
// several) performs no heap allocation. The global allocation functions of this test program are
// replaced by ones that count, on the thread that asks, while a flag is on.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "render/OpenGL.h"
#include "render/Renderer.h"
#include "render/Views.h"
#include "settings/SettingsNode.h"
#include "support/HeadlessContext.h"
#include "support/RenderScene.h"
#include "support/ShadowEdges.h"
#include "support/TestSupport.h"

namespace {

std::atomic<size_t> countedAllocations{0};
// Per thread: the renderer's own thread is the one measured, not the
// rasteriser's worker threads.
thread_local bool countingAllocations = false;

void* allocate(std::size_t size) noexcept {
    if (countingAllocations) countedAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size != 0 ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    if (countingAllocations) countedAllocations.fetch_add(1, std::memory_order_relaxed);
    const auto align = static_cast<std::size_t>(alignment);
    // aligned_alloc wants a size that is a multiple of the alignment.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}

void* orThrow(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

} // namespace

// Every form is replaced, deletes included, so allocation and release always
// pair up as malloc and free (which the address sanitizer checks).
void* operator new(std::size_t size) { return orThrow(allocate(size)); }
void* operator new[](std::size_t size) { return orThrow(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return orThrow(allocateAligned(size, a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace vantolux {
namespace {

using test::RenderScene;
using test::translation;

// Allocations made by this thread while the object lives.
class AllocationCount {
public:
    AllocationCount() : start_(countedAllocations.load()) { countingAllocations = true; }
    ~AllocationCount() { countingAllocations = false; }
    size_t count() const { return countedAllocations.load() - start_; }

private:
    size_t start_;
};

// Kept out of the optimiser's reach, so the allocation below really happens.
std::vector<int>* volatile escaped = nullptr;

TEST(SteadyFrameAllocation, CountingSeesAnAllocation) {
    size_t counted = 0;
    {
        AllocationCount allocations;
        escaped = new std::vector<int>(16);
        counted = allocations.count();
    }
    delete escaped;
    EXPECT_GE(counted, 2u);  // the vector and its elements
}

// Ground and occluders, one of them skinned to a bone, under a casting point
// light and a casting directional light, with a blended receiver too.
void buildShadowedSkinnedScene(RenderScene& s) {
    s.addCamera(test::perspectiveView(Vec3(0, -4, 9), normalise(Vec3(0, 4, -9))));
    const uint32_t white = s.addMaterial(Colour(1, 1, 1, 1), Colour(1, 1, 1, 1));
    const uint32_t red = s.addMaterial(Colour(1, 0, 0, 1), Colour(1, 0, 0, 1));
    const std::vector<uint8_t> glass(4 * 4 * 4, 128);
    const uint32_t clear = s.addMaterial(Colour(1, 1, 1, 1), Colour(1, 1, 1, 1),
                                         int32_t(s.addTexture(4, 4, kRGBA, glass, false)));
    s.addLight(Light::kPoint, Vec4(3, 1, 6, 1));
    s.addLight(Light::kDirectional, Vec4(-1, 0.5f, 1, 0), Colour(0.3f, 0.3f, 0.3f, 1));
    for (auto& light : s.tables().lights) light->castsShadows = true;

    s.addModel(int32_t(s.addGrid(5, 4)), white).receivesShadows = true;
    Model& pane = s.addModel(int32_t(s.addSquare(1)), clear, translation(2, 2, 0.5f));
    pane.receivesShadows = true;
    const uint32_t box = s.addBox(0.5f);
    test::addEdges(box);
    s.addModel(int32_t(box), red, translation(-1, 0, 1.5f)).castsShadows = true;

    const uint32_t skinnedGeometry = s.addBox(0.6f);
    test::addEdges(skinnedGeometry);
    const auto bone = int32_t(s.tables().models.size());
    s.addModel(-1, red, translation(0.5f, 0.5f, 0));
    Model& skinned = s.addModel(int32_t(skinnedGeometry), red, translation(1, -1, 2));
    skinned.castsShadows = true;
    skinned.receivesShadows = true;
    Mesh& mesh = *s.tables().geometries[skinnedGeometry]->meshFrames[0].mesh;
    mesh.skinned = true;
    for (SubMesh& sub : mesh.subMeshes) sub.weights.assign(sub.vertices.size(), {{bone, -1, -1, -1}, {1, 0, 0, 0}});
    s.finish();
}

class SteadyFrame : public ::testing::Test {
protected:
    test::HeadlessContext context{64, 64};
    test::SceneGuard guard;

    void SetUp() override {
        ASSERT_TRUE(context.initialised());
        writeSetting(settingsRoot(), "Renderer/Shadows", 1);
    }
    void TearDown() override {
        setViews({}, 64, 64);
        writeSetting(settingsRoot(), "Renderer/Shadows", 0);
        scene().showShadowVolumes = false;
    }

    // Warm-up frames fill every list, buffer and cache; each frame is a new
    // scene frame, so the skinned mesh is skinned again every time.
    size_t allocationsOfASteadyFrame() {
        for (uint32_t frame = 0; frame < 4; ++frame) renderScene(frame);
        glFinish();
        AllocationCount allocations;
        renderScene(4);
        glFinish();
        return allocations.count();
    }
};

TEST_F(SteadyFrame, ShadowedSceneWithSkinningAllocatesNothing) {
    RenderScene s;
    buildShadowedSkinnedScene(s);
    ASSERT_EQ(choosePath(*scene().cameras[0]), RenderPath::kShadowed);
    EXPECT_EQ(allocationsOfASteadyFrame(), 0u);
}

TEST_F(SteadyFrame, DebugViewAllocatesNothingEither) {
    RenderScene s;
    buildShadowedSkinnedScene(s);
    scene().showShadowVolumes = true;
    EXPECT_EQ(allocationsOfASteadyFrame(), 0u);
}

TEST_F(SteadyFrame, PlainPathAllocatesNothing) {
    RenderScene s;
    buildShadowedSkinnedScene(s);
    writeSetting(settingsRoot(), "Renderer/Shadows", 0);
    EXPECT_EQ(allocationsOfASteadyFrame(), 0u);
}

// A window over two monitors draws the scene twice a frame, still without allocating.
TEST_F(SteadyFrame, TwoViewsAllocateNothing) {
    RenderScene s;
    buildShadowedSkinnedScene(s);
    setViews({{0, 0, 40, 64}, {40, 16, 24, 32}}, 64, 64);
    EXPECT_EQ(allocationsOfASteadyFrame(), 0u);
}

} // namespace
} // namespace vantolux
