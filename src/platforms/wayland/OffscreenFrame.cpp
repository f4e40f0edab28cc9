/*
 * Keeps one framebuffer object with a colour and a combined depth and stencil renderbuffer, and
 * copies rectangles of it to whatever surface is current. load fills a table of entry points
 * shared by the whole process, and bind refuses to work before that. bind creates the buffers on
 * first use and gives them new storage when the size changes; copyTo and release do nothing until
 * then. Apart from the size getters, the calls need the context current that owns the buffers.
 */
#include "platforms/wayland/OffscreenFrame.h"

#include <EGL/egl.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace vantolux {

namespace {

// Core since OpenGL 3.0 and offered by Mesa's compatibility contexts; looked
// up once per process.
struct FramebufferCalls {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
};

FramebufferCalls gl;

template <class Proc>
bool lookUp(Proc& proc, const char* name) {
    // eglGetProcAddress returns a generic function pointer, so it is cast to the type of the table
    // entry it fills.
    proc = reinterpret_cast<Proc>(eglGetProcAddress(name));
    return proc != nullptr;
}

} // namespace

bool OffscreenFrame::load() {
    return lookUp(gl.genFramebuffers, "glGenFramebuffers") &&
           lookUp(gl.deleteFramebuffers, "glDeleteFramebuffers") &&
           lookUp(gl.bindFramebuffer, "glBindFramebuffer") && lookUp(gl.genRenderbuffers, "glGenRenderbuffers") &&
           lookUp(gl.deleteRenderbuffers, "glDeleteRenderbuffers") &&
           lookUp(gl.bindRenderbuffer, "glBindRenderbuffer") &&
           lookUp(gl.renderbufferStorage, "glRenderbufferStorage") &&
           lookUp(gl.framebufferRenderbuffer, "glFramebufferRenderbuffer") &&
           lookUp(gl.checkFramebufferStatus, "glCheckFramebufferStatus") &&
           lookUp(gl.blitFramebuffer, "glBlitFramebuffer");
}

bool OffscreenFrame::bind(uint32_t width, uint32_t height) {
    if (!gl.bindFramebuffer) return false;
    // A zero side would leave the framebuffer incomplete, so it becomes 1: 0 × 600 is made as 1 ×
    // 600.
    width = width ? width : 1;
    height = height ? height : 1;
    // With the size unchanged, binding is enough and the picture stays. A new size goes on to new
    // storage, whose contents are undefined until drawn.
    if (framebuffer_ && width == width_ && height == height_) {
        gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        return true;
    }
    GLint largest = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
    // Refused before anything is touched, so an existing frame keeps its buffers and size.
    if (largest > 0 && (width > uint32_t(largest) || height > uint32_t(largest))) return false;
    if (!framebuffer_) {
        gl.genFramebuffers(1, &framebuffer_);
        gl.genRenderbuffers(1, &colour_);
        gl.genRenderbuffers(1, &depthStencil_);
    }
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, colour_);
    // The renderbuffer names are kept on a resize; new storage simply replaces the old under the
    // same name.
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, GLsizei(width), GLsizei(height));
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(width), GLsizei(height));
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    gl.bindRenderbuffer(GL_RENDERBUFFER, 0);
    width_ = width;
    height_ = height;
    return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void OffscreenFrame::copyTo(const MonitorRect& part, uint32_t width, uint32_t height) {
    if (!framebuffer_) return;
    // The copy obeys the scissor; the frame's own state is left as it was.
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    // Framebuffer 0 is the current surface's own buffer, so the surface must have been made
    // current before this.
    gl.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // OpenGL counts rows from the bottom.
    const GLint top = GLint(height_) - part.y;
    // With a frame 1000 rows high, a part at y 100 with height 300 gives top 900 and bottom 600,
    // the same rows counted from below. If the target size differs from the part's, the blit
    // scales by picking the nearest pixel.
    const GLint bottom = top - GLint(part.height);
    gl.blitFramebuffer(part.x, bottom, part.x + GLint(part.width), top, 0, 0, GLint(width), GLint(height),
                       GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // GL_FRAMEBUFFER sets the read and the draw target together, undoing both bindings above.
    gl.bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void OffscreenFrame::release() {
    if (!framebuffer_) return;
    gl.bindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.deleteRenderbuffers(1, &colour_);
    gl.deleteRenderbuffers(1, &depthStencil_);
    gl.deleteFramebuffers(1, &framebuffer_);
    // Zero names make a second release do nothing and the next bind create new buffers.
    framebuffer_ = colour_ = depthStencil_ = 0;
    width_ = height_ = 0;
}

} // namespace vantolux
