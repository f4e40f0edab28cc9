// The context on the headless platform: what OpenGL::Initialise leaves set,
// what Resize does, and the fixture other rendering tests stand on.
#include <gtest/gtest.h>

#include "render/OpenGL.h"
#include "support/HeadlessContext.h"

namespace vantolux {
namespace {

using test::HeadlessContext;
using test::Rgba;

TEST(OpenGLHeadless, InitialiseLeavesTheDefaultStates) {
    HeadlessContext context(16, 16);
    ASSERT_TRUE(context.initialised());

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

    GLfloat clear[4] = {1, 1, 1, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLfloat colour[4] = {};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f);

    EXPECT_EQ(context.pixel(0, 0), (Rgba{0, 0, 0, 0}));
}

} // namespace
} // namespace vantolux
