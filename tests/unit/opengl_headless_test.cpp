// The context on the headless platform: what OpenGL::Initialise leaves set,
// what Resize does, and the fixture the other rendering tests stand on.
#include <gtest/gtest.h>

#include <GL/osmesa.h>

#include <stdexcept>

#include "platforms/headless/OSMesaPixelFormatDriver.h"
#include "platforms/headless/OffscreenWindow.h"
#include "render/OpenGL.h"
#include "support/HeadlessContext.h"
#include "support/TestSupport.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::Rgba;

// The tests draw with fixed-function OpenGL into an off-screen buffer and read back colours,
// depth, stencil and state. Constructing a HeadlessContext creates the window and initialises
// OpenGL, and its destruction ends the context, so one context exists at a time, for the scope of
// the object. drawRect() marks known pixels for the checks that follow. Rows run two ways:
// drawRect(), depthAt() and stencilAt() count y from the bottom, while pixel() and pixelIn() count
// from the top.
constexpr Rgba kBlack{0, 0, 0, 0};
// Initialise leaves the current colour at four ones, so quads drawn without a glColor call come
// out in this value.
constexpr Rgba kWhite{255, 255, 255, 255};

// Fills the rectangle, given in pixels from the bottom left, at depth z
// (-1 near to 1 far), writing `stencil` where it lands.
void drawRect(const HeadlessContext& context, int x0, int y0, int x1, int y1, float z = 0.0f, int stencil = 0) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit is one pixel. With near -1 and far 1 the projection negates z, which is why the
    // vertices pass -z: z = 0 lands at window depth (0 + 1) / 2 = 0.5.
    glOrtho(0, context.width(), 0, context.height(), -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, stencil, 0xFF);
    // Replacing in all three outcomes writes the stencil value even where the depth test rejects
    // the pixel.
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glBegin(GL_QUADS);
    // The corners run anti-clockwise as seen on screen. Initialise turns face culling on, so the
    // reverse order would draw nothing.
    glVertex3f(float(x0), float(y0), -z);
    glVertex3f(float(x1), float(y0), -z);
    glVertex3f(float(x1), float(y1), -z);
    glVertex3f(float(x0), float(y1), -z);
    glEnd();
    glDisable(GL_STENCIL_TEST);
}

float depthAt(int x, int y) {
    // Depth values lie between 0 and 1, so -1 shows that the read delivered nothing.
    float depth = -1.0f;
    glReadPixels(x, y, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    return depth;
}

int stencilAt(int x, int y) {
    GLint stencil = -1;
    glReadPixels(x, y, 1, 1, GL_STENCIL_INDEX, GL_INT, &stencil);
    return stencil;
}

TEST(OpenGLHeadless, InitialiseLeavesTheDefaultStates) {
    HeadlessContext context(16, 16);
    ASSERT_TRUE(context.initialised());
    ASSERT_TRUE(OpenGL::hasContext());

    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));

    GLint value = 0;
    glGetIntegerv(GL_SHADE_MODEL, &value);
    EXPECT_EQ(value, GL_SMOOTH);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_LEQUAL);
    glGetIntegerv(GL_PERSPECTIVE_CORRECTION_HINT, &value);
    EXPECT_EQ(value, GL_NICEST);

    // Starts at ones so that a query that wrote nothing would fail the check. `colour` starts at
    // zeros for the same reason.
    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);

    // The clear colour has alpha 0 too, so a cleared pixel is four zeros.
    EXPECT_EQ(context.pixel(8, 8), kBlack);
    EXPECT_EQ(depthAt(8, 8), 1.0f);
    EXPECT_EQ(stencilAt(8, 8), 0);
}

TEST(OpenGLHeadless, DescribesWhatOSMesaReallyGives) {
    // Comes before the context, because the constructor writes the lines compared below.
    test::LogCapture log;
    HeadlessContext context(8, 8);
    const PixelFormatDescriptor& described = OpenGL::describedPixelFormat();
    EXPECT_EQ(described.colourBits, 32);
    EXPECT_EQ(described.alphaBits, 8);
    EXPECT_EQ(described.depthBits, 24);
    EXPECT_EQ(described.stencilBits, 8);
    // Neither generic flag set means a full hardware driver to the code under test, hence the
    // "Hardware accelerated ICD" line in the log.
    EXPECT_EQ(described.flags & (kPfdGenericFormat | kPfdGenericAccelerated), 0u);

    // The window handle is known only at run time, so the first line is put together here.
    const std::string header = "OpenGL::Initialise(" + std::to_string(context.windowHandle()) + ")";
    const std::vector<std::string> expected = {header, "\tHardware accelerated ICD", "\tInitialising OpenGL extensions",
                                               "\tSetting default states", "OpenGL::Resize(8, 8)"};
    EXPECT_EQ(log.lines(), expected);
}

TEST(OpenGLHeadless, DetectsTheDriversExtensionsWithWorkingEntryPoints) {
    HeadlessContext context(4, 4);
    const GLCapabilities& supported = OpenGL::supported();
    ASSERT_TRUE(supported.ARB_multitexture);
    GLint units = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
    EXPECT_GE(supported.textureUnits, 2u);
    EXPECT_EQ(supported.textureUnits, uint32_t(units));
    EXPECT_EQ(OpenGL::enabled().textureUnits, supported.textureUnits);
    EXPECT_TRUE(OpenGL::hasExtension("GL_ARB_multitexture"));

    ASSERT_TRUE(OpenGL::enabled().ARB_vertex_buffer_object);
    const GLEntryPoints& gl = OpenGL::entryPoints();
    GLuint buffer = 0;
    // The calls go through the loaded pointers, which proves that they work and are not merely
    // non-null.
    gl.GenBuffersARB(1, &buffer);
    // A name from GenBuffersARB becomes a buffer object when it is first bound. Without this call
    // IsBufferARB would return false.
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    const float data[3] = {1, 2, 3};
    gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, sizeof data, data, GL_STATIC_DRAW_ARB);
    EXPECT_TRUE(gl.IsBufferARB(buffer));
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.DeleteBuffersARB(1, &buffer);
    EXPECT_FALSE(gl.IsBufferARB(buffer));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(OpenGLHeadless, SettingsGivenToTheFixtureSwitchExtensionsOff) {
    // The context is handed a pointer to this tree, so the tree is declared first and outlives it.
    SettingsNode settings;
    writeSetting(settings, "OpenGL/Extensions/ARB_vertex_buffer_object", 0);
    HeadlessContext context(4, 4, &settings);
    EXPECT_TRUE(OpenGL::supported().ARB_vertex_buffer_object);
    EXPECT_FALSE(OpenGL::enabled().ARB_vertex_buffer_object);
    // The default switches are written into the caller's own tree.
    EXPECT_EQ(readSetting(settings, "OpenGL/Extensions/ARB_multitexture"), 1);
}

TEST(OpenGLHeadless, ResizeSetsViewportAndScissor) {
    HeadlessContext context(32, 24);
    // Starts after the context is built, so the log holds the one line from the Resize below.
    test::LogCapture log;
    // Differs from the 32 by 24 window, so values left from initialisation cannot pass.
    OpenGL::Resize(20, 10);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"OpenGL::Resize(20, 10)"});

    GLint box[4] = {};
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 20, 10}));
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(std::vector<GLint>(box, box + 4), (std::vector<GLint>{0, 0, 20, 10}));
}

TEST(OpenGLHeadless, ResizeClearsColourDepthAndStencil) {
    HeadlessContext context(16, 16);
    // Puts a known value in all three buffers. The assertions below confirm this first, since
    // otherwise finding cleared values after Resize would prove nothing.
    drawRect(context, 0, 0, 16, 16, 0.0f, 1);
    ASSERT_EQ(context.pixel(8, 8), kWhite);
    ASSERT_NEAR(depthAt(8, 8), 0.5f, 0.01f);
    ASSERT_EQ(stencilAt(8, 8), 1);

    // The size is the same as before, so the clearing must not depend on a change of size.
    OpenGL::Resize(16, 16);
    EXPECT_EQ(context.pixel(8, 8), kBlack);
    EXPECT_EQ(depthAt(8, 8), 1.0f);
    EXPECT_EQ(stencilAt(8, 8), 0);
}

TEST(OpenGLHeadlessFixture, PixelsStartWithTheTopRow) {
    HeadlessContext context(6, 4);
    // y from 2 to 4 counted from the bottom of a window 4 high covers rows 0 and 1 counted from
    // the top.
    drawRect(context, 0, 2, 6, 4);  // the upper half

    const std::vector<uint8_t> pixels = context.pixels();
    ASSERT_EQ(pixels.size(), 6u * 4u * 4u);
    EXPECT_EQ(context.pixelIn(pixels, 0, 0), kWhite);
    EXPECT_EQ(context.pixelIn(pixels, 5, 1), kWhite);
    EXPECT_EQ(context.pixelIn(pixels, 0, 2), kBlack);
    EXPECT_EQ(context.pixelIn(pixels, 5, 3), kBlack);
    EXPECT_EQ(context.pixel(3, 0), kWhite);
    EXPECT_EQ(context.pixel(3, 3), kBlack);
    // Column 6 and, in the next check, row 4 are one past the end of a 6 by 4 image.
    EXPECT_THROW(context.pixel(6, 0), std::out_of_range);
    EXPECT_THROW(context.pixelIn(pixels, 0, 4), std::out_of_range);
}

TEST(OpenGLHeadlessFixture, ContextsFollowOneAnother) {
    uintptr_t first = 0;
    {
        HeadlessContext context(8, 8);
        ASSERT_TRUE(context.initialised());
        first = context.windowHandle();
        drawRect(context, 0, 0, 8, 8);
        EXPECT_EQ(context.pixel(4, 4), kWhite);
        // A second context is refused with an exception while the first is alive. It does not take
        // the first one's place.
        EXPECT_THROW(HeadlessContext(2, 2), std::logic_error);
    }
    EXPECT_FALSE(OpenGL::hasContext());
    HeadlessContext second(12, 6);
    ASSERT_TRUE(second.initialised());
    EXPECT_NE(second.windowHandle(), first);
    // Must be black although the first context was painted white: the new window starts with a
    // cleared buffer of its own.
    EXPECT_EQ(second.pixel(11, 5), kBlack);
    drawRect(second, 6, 0, 12, 6);
    EXPECT_EQ(second.pixel(11, 5), kWhite);
    EXPECT_EQ(second.pixel(0, 0), kBlack);
}

TEST(OpenGLHeadlessFixture, GluReachesTheHeadlessContext) {
    HeadlessContext context(4, 4);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(90.0, 1.0, 1.0, 3.0);
    // OpenGL returns matrices column by column, so m[10] and m[11] are the z and w rows of the
    // third column. With near 1 and far 3, m[10] is 4 / -2 = -2.
    GLfloat m[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_FLOAT_EQ(m[0], 1.0f);   // cot(45°) / aspect
    EXPECT_FLOAT_EQ(m[10], -2.0f); // (far + near) / (near - far)
    EXPECT_FLOAT_EQ(m[11], -1.0f);
}

TEST(OpenGLHeadlessDriver, DescribingLeavesTheCurrentContextCurrent) {
    HeadlessContext context(8, 8);
    OSMesaContext current = OSMesaGetCurrentContext();
    ASSERT_NE(current, nullptr);

    OffscreenWindow other(2, 2);
    OSMesaPixelFormatDriver driver;
    PixelFormatDescriptor described;
    ASSERT_EQ(driver.choosePixelFormat(other.handle(), OpenGL::pixelFormatRequest()), 1);
    ASSERT_TRUE(driver.describePixelFormat(other.handle(), 1, described));
    EXPECT_EQ(described.stencilBits, 8);

    EXPECT_EQ(OSMesaGetCurrentContext(), current);
    // An unchanged context pointer does not prove that drawing still reaches the first window, so
    // a pixel is drawn and read back as well.
    drawRect(context, 0, 0, 8, 8);
    EXPECT_EQ(context.pixel(0, 7), kWhite);
}

TEST(OpenGLHeadlessDriver, RefusesUnknownWindowsAndSecondFormats) {
    OSMesaPixelFormatDriver driver;
    PixelFormatDescriptor described;
    // Handle 0 belongs to no window, and the driver answers with 0 or false.
    EXPECT_EQ(driver.deviceForWindow(0), 0u);
    EXPECT_EQ(driver.choosePixelFormat(0, OpenGL::pixelFormatRequest()), 0);
    EXPECT_FALSE(driver.describePixelFormat(0, 1, described));

    OffscreenWindow window(2, 2);
    const uintptr_t device = driver.deviceForWindow(window.handle());
    ASSERT_NE(device, 0u);
    // The driver has the single format 1, so 2 is refused both here and when it is set below.
    EXPECT_FALSE(driver.describePixelFormat(device, 2, described));
    // The order matters: a context can be created only after setPixelFormat has succeeded for the
    // device.
    EXPECT_EQ(driver.createContext(device), 0u);  // no format set yet
    EXPECT_TRUE(driver.setPixelFormat(device, 1, described));
    EXPECT_FALSE(driver.setPixelFormat(device, 2, described));
}

TEST(OpenGLHeadlessFixture, EmptyWindowGetsNoContextAndNothingBreaks) {
    // The constructor does not throw for an empty window, so failure is seen through
    // initialised(). pixels() then returns an empty vector.
    HeadlessContext context(0, 0);
    EXPECT_FALSE(context.initialised());
    EXPECT_FALSE(OpenGL::hasContext());
    EXPECT_TRUE(context.pixels().empty());
}

} // namespace
} // namespace vantolux
