#include "render/Views.h"

#include "render/GLHeaders.h"
#include "render/OpenGL.h"

namespace vantolux {

namespace {

std::vector<ViewRect>& viewList() {
    static std::vector<ViewRect> list;
    return list;
}

void viewport(const ViewRect& view) {
    glViewport(view.x, view.y, GLsizei(view.width), GLsizei(view.height));
    glScissor(view.x, view.y, GLsizei(view.width), GLsizei(view.height));
}

} // namespace

void setViews(const std::vector<ViewRect>& views, uint32_t windowWidth, uint32_t windowHeight) {
    std::vector<ViewRect>& list = viewList();
    list.assign(views.begin(), views.end());
    // Without a context (none could be made) there is nothing to set.
    if (!OpenGL::hasContext()) return;
    viewport(list.empty() ? ViewRect{0, 0, windowWidth, windowHeight} : list.front());
}

const std::vector<ViewRect>& views() { return viewList(); }

void blankOutsideViews() {
    if (viewList().empty()) return;
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void beginView(const ViewRect& view) {
    viewport(view);
    glEnable(GL_SCISSOR_TEST);
}

void endViews() { glDisable(GL_SCISSOR_TEST); }

} // namespace vantolux
