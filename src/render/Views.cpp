/*
 * Keeps the view list and the wanted parts in function-local statics, and points OpenGL's viewport
 * and scissor at one view at a time. A frame blanks the window, then brackets its drawing with
 * beginView and endViews, which leaves the first view's viewport in place.
 */
#include "render/Views.h"

#include "render/GLHeaders.h"
#include "render/OpenGL.h"

namespace vantolux {

namespace {

std::vector<ViewRect>& viewList() {
    static std::vector<ViewRect> list;
    return list;
}

std::vector<ViewRect>& wantedList() {
    static std::vector<ViewRect> list;
    return list;
}

// Edges are half-open: views at x = 0 and x = 1920, both 1920 wide, only touch and do not meet.
// The 64-bit sums cannot wrap.
bool meet(const ViewRect& a, const ViewRect& b) {
    return int64_t(a.x) < int64_t(b.x) + b.width && int64_t(b.x) < int64_t(a.x) + a.width &&
           int64_t(a.y) < int64_t(b.y) + b.height && int64_t(b.y) < int64_t(a.y) + a.height;
}

void viewport(const ViewRect& view) {
    // The viewport only maps coordinates; the scissor also confines clears to the view.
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

void setWantedParts(const std::vector<ViewRect>& parts) { wantedList().assign(parts.begin(), parts.end()); }

bool viewWanted(const ViewRect& view) {
    const std::vector<ViewRect>& wanted = wantedList();
    if (wanted.empty()) return true;
    for (const ViewRect& part : wanted)
        if (meet(view, part)) return true;
    return false;
}

void blankOutsideViews() {
    if (viewList().empty()) return;
    // glClear obeys the scissor, so it must be off for the clear to reach the whole window.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void beginView(const ViewRect& view) {
    viewport(view);
    glEnable(GL_SCISSOR_TEST);
}

void endViews() {
    // The scissor rectangle is reset below too, but has no effect until the test is enabled again.
    glDisable(GL_SCISSOR_TEST);
    // The viewport between frames is the primary's, even when it was not drawn.
    if (!viewList().empty()) viewport(viewList().front());
}

} // namespace vantolux
