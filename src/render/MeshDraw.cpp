// Handing a sub-mesh to OpenGL: buffer objects for static meshes when they are
// allowed, else client memory, locked around the draw when compiled vertex
// arrays are allowed. Drawing allocates nothing.
#include <cstddef>
#include <cstdint>

#include "render/GLHeaders.h"
#include "render/Mesh.h"
#include "render/OpenGL.h"

namespace vantolux {

namespace {

constexpr GLsizei kStride = sizeof(Vertex);

// A field's address relative to `base`; with a bound buffer `base` is 0 and
// the "pointer" is an offset into the buffer. Added as integers: offsetting a
// null pointer is undefined.
const void* fieldAt(uintptr_t base, size_t offset) { return reinterpret_cast<const void*>(base + offset); }

// The four interleaved pointers, relative to `base` (0 for a bound buffer).
void setVertexPointers(uintptr_t base, bool useVertexColours) {
    glVertexPointer(3, GL_FLOAT, kStride, fieldAt(base, offsetof(Vertex, position)));
    glNormalPointer(GL_FLOAT, kStride, fieldAt(base, offsetof(Vertex, normal)));
    if (useVertexColours) glColorPointer(4, GL_UNSIGNED_BYTE, kStride, fieldAt(base, offsetof(Vertex, colour)));
    glTexCoordPointer(2, GL_FLOAT, kStride, fieldAt(base, offsetof(Vertex, texCoord)));
}

bool usesBufferObjects(const Mesh& mesh) { return OpenGL::enabled().ARB_vertex_buffer_object && !mesh.skinned; }

} // namespace

void Mesh::draw(const SubMesh& subMesh, bool useVertexColours) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    if (useVertexColours) glEnableClientState(GL_COLOR_ARRAY);

    const GLsizei indexCount = GLsizei(subMesh.indices.size());
    if (usesBufferObjects(*this)) {
        if (!buffersUploaded) uploadBuffers();
        const GLEntryPoints& gl = OpenGL::entryPoints();
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, subMesh.vertexBuffer);
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, subMesh.indexBuffer);
        setVertexPointers(0, useVertexColours);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    } else {
        const std::vector<Vertex>& vertices = shownVertices(subMesh);
        setVertexPointers(reinterpret_cast<uintptr_t>(vertices.data()), useVertexColours);
        // Both arrays have the static vertex count, so that is the lock range;
        // an empty range is an error to OpenGL and has nothing to lock.
        const bool lock = OpenGL::enabled().EXT_compiled_vertex_array && !subMesh.vertices.empty();
        if (lock) OpenGL::entryPoints().LockArraysEXT(0, GLsizei(subMesh.vertices.size()));
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, subMesh.indices.data());
        if (lock) OpenGL::entryPoints().UnlockArraysEXT();
    }

    if (useVertexColours) glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void Mesh::uploadBuffers() {
    // Uploading twice would leak the first names; the flag is what the
    // first draw checks too.
    if (!usesBufferObjects(*this) || buffersUploaded) return;
    const GLEntryPoints& gl = OpenGL::entryPoints();
    for (SubMesh& subMesh : subMeshes) {
        gl.GenBuffersARB(1, &subMesh.vertexBuffer);
        gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, subMesh.vertexBuffer);
        gl.BufferDataARB(GL_ARRAY_BUFFER_ARB, GLsizeiptrARB(subMesh.vertices.size() * sizeof(Vertex)),
                         subMesh.vertices.data(), GL_STATIC_DRAW_ARB);
        gl.GenBuffersARB(1, &subMesh.indexBuffer);
        gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, subMesh.indexBuffer);
        gl.BufferDataARB(GL_ELEMENT_ARRAY_BUFFER_ARB, GLsizeiptrARB(subMesh.indices.size() * sizeof(uint16_t)),
                         subMesh.indices.data(), GL_STATIC_DRAW_ARB);
    }
    gl.BindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
    gl.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    buffersUploaded = true;
}

void Mesh::releaseBuffers() {
    // What was uploaded goes whatever the current setting: buffer objects
    // switched off since (the driver dialog) must not leave names behind
    // that a later context, with them on again, would bind without having made.
    if (!buffersUploaded) return;
    const GLEntryPoints& gl = OpenGL::entryPoints();
    for (SubMesh& subMesh : subMeshes) {
        if (gl.DeleteBuffersARB) {
            gl.DeleteBuffersARB(1, &subMesh.vertexBuffer);
            gl.DeleteBuffersARB(1, &subMesh.indexBuffer);
        }
        subMesh.vertexBuffer = subMesh.indexBuffer = 0;
    }
    buffersUploaded = false;
}

} // namespace vantolux
