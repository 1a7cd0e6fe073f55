// d3d9_draw.cpp - the device's draws: the framebuffer bound for the render
// target, the vertex and index data streamed to the driver, the program and
// its states chosen, and the held batch of world-space triangles that one
// draw call sends at once.
//
// The held batch: indexed triangle lists of untransformed vertices are not
// drawn at once. Each one's positions and normals are moved by its world
// transform on the CPU and appended to one batch, which is drawn as a single
// draw with an identity world transform as soon as any other state changes
// (or a surface is locked, copied or presented). One driver draw per model
// instance would cost more than the drawing itself on a software rasteriser.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"

#include <algorithm>
#include <cmath>

using namespace d3d9gl;

void D3D9Device::Backend::BindDrawFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->drawFramebuffer);
    // Whatever binds the framebuffer draws or clears into the target.
    if (renderTarget_ && renderTarget_->s_->samples_) renderTarget_->s_->unresolved_ = true;
    if (!(gl_->dirty & kDirtyFramebuffer)) return;
    // A multisampled target draws into its renderbuffer, with the depth
    // surface's renderbuffer of the same samples (none when they differ).
    const uint32_t samples = renderTarget_ ? renderTarget_->s_->samples_ : 0;
    if (samples) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderTarget_->s_->glRenderbuffer_);
    } else {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                               renderTarget_ ? renderTarget_->s_->glTexture_ : 0,
                               renderTarget_ ? static_cast<GLint>(renderTarget_->level_) : 0);
    }
    const bool depthSamplesMatch = depthSurface_ && depthSurface_->s_->samples_ == samples;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (depthSurface_ && renderTarget_ && gl_->dialect.es && (!samples || depthSamplesMatch)) {
        const uint32_t width = std::max(1u, PixelWidth(renderTarget_) >> renderTarget_->level_);
        const uint32_t height = std::max(1u, PixelHeight(renderTarget_) >> renderTarget_->level_);
        if (width != PixelWidth(depthSurface_) || height != PixelHeight(depthSurface_)) {
            const GLenum format = depthSurface_->format_ == kFmtD16   ? GL_DEPTH_COMPONENT16
                                  : depthSurface_->format_ == kFmtD32 ? GL_DEPTH_COMPONENT32F
                                                                      : GL_DEPTH_COMPONENT24;
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                      DepthStandIn(width, height, samples, format));
            gl_->dirty &= ~kDirtyFramebuffer;
            return;
        }
    }
    if (depthSurface_ && samples && depthSamplesMatch) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthSurface_->s_->glRenderbuffer_);
    } else if (depthSurface_ && !samples) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthSurface_->s_->glTexture_, 0);
    }
    gl_->dirty &= ~kDirtyFramebuffer;
}

GLuint D3D9Device::Backend::DepthStandIn(uint32_t width, uint32_t height, uint32_t samples, GLenum format)
{
    for (const D3D9GlState::DepthStandIn& d : gl_->depthStandIns) {
        if (d.width == width && d.height == height && d.samples == samples && d.format == format) return d.renderbuffer;
    }
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), format, static_cast<GLsizei>(width),
                                     static_cast<GLsizei>(height));
    gl_->depthStandIns.push_back({width, height, samples, format, renderbuffer});
    return renderbuffer;
}

// A draw's vertices or indices into the bound buffer. Desktop OpenGL gets a
// fresh store each draw (the driver need not wait for the last draw's). WebGL
// clears every fresh store and checks it, which costs milliseconds a draw:
// there the store is kept, grown when a draw needs more, and overwritten.
void D3D9Device::Backend::StreamInto(GLenum target, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes)
{
    if (!gl_->dialect.es) {
        glBufferData(target, bytes, data, GL_STREAM_DRAW);
        return;
    }
    if (bytes > capacity) {
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        glBufferData(target, capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    // (WebGL reads a length of 0 as "to the end of the source": the whole heap.)
    if (bytes > 0) glBufferSubData(target, 0, bytes, data);
}

bool D3D9Device::Backend::PrepareDraw(uint32_t fvf, uint32_t stride, const void* vertices, uint32_t vertexCount)
{
    if (!gl_->MakeCurrent() || !renderTarget_ || !vertices || vertexCount == 0) return false;
    BindDrawFramebuffer();
    if (!SelectProgram(fvf)) return false;
    glBindVertexArray(gl_->vao);
    ApplyPipelineState();

    glBindBuffer(GL_ARRAY_BUFFER, gl_->vertexBuffer);
    StreamInto(GL_ARRAY_BUFFER, gl_->vertexCapacity, vertices, static_cast<GLsizeiptr>(stride) * vertexCount);

    // Attribute layout of the flexible vertex format.
    uintptr_t offset = 0;
    const bool rhw = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, rhw ? 4 : 3, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride), reinterpret_cast<void*>(offset));
    offset += rhw ? 16 : 12;
    auto optional = [&](GLuint index, bool present, GLint size, GLenum type, GLboolean normalized, uint32_t bytesUsed) {
        if (present) {
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, type, normalized, static_cast<GLsizei>(stride), reinterpret_cast<void*>(offset));
            offset += bytesUsed;
        } else {
            glDisableVertexAttribArray(index);
        }
    };
    optional(1, fvf & kFvfNormal, 3, GL_FLOAT, GL_FALSE, 12);
    // Direct3D's colours are B, G, R, A bytes: desktop OpenGL reads them so
    // itself; OpenGL ES reads R, G, B, A and the program swaps them back.
    const GLint colourSize = gl_->dialect.es ? 4 : GL_BGRA;
    optional(2, fvf & kFvfDiffuse, colourSize, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    optional(3, fvf & kFvfSpecular, colourSize, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    const uint32_t texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    optional(4, texCount >= 1, 2, GL_FLOAT, GL_FALSE, 8);
    optional(5, texCount >= 2, 2, GL_FLOAT, GL_FALSE, 8);
    return true;
}

// Appends a draw to the held batch (see above): positions and
// normals moved by the world transform exactly as the vertex program would.
void D3D9Device::Backend::AppendToBatch(uint32_t count, const uint16_t* indices, const void* vertices, uint32_t vertexCount, uint32_t stride)
{
    if (batch_.active && (batch_.fvf != fvf_ || batch_.stride != stride || batch_.vertices.size() / stride + vertexCount > (1u << 20))) {
        FlushBatch();
    }
    batch_.active = true;
    batch_.fvf = fvf_;
    batch_.stride = stride;
    const size_t base = batch_.vertices.size() / stride;
    const size_t at = batch_.vertices.size();
    const auto* from = static_cast<const uint8_t*>(vertices);
    batch_.vertices.insert(batch_.vertices.end(), from, from + static_cast<size_t>(vertexCount) * stride);
    const float (*w)[4] = world_.m;
    const bool normals = (fvf_ & kFvfNormal) != 0;
    for (uint32_t v = 0; v < vertexCount; ++v) {
        float* p = reinterpret_cast<float*>(batch_.vertices.data() + at + static_cast<size_t>(v) * stride);
        const float x = p[0], y = p[1], z = p[2];
        p[0] = x * w[0][0] + y * w[1][0] + z * w[2][0] + w[3][0];
        p[1] = x * w[0][1] + y * w[1][1] + z * w[2][1] + w[3][1];
        p[2] = x * w[0][2] + y * w[1][2] + z * w[2][2] + w[3][2];
        if (normals) {
            const float nx = p[3], ny = p[4], nz = p[5];
            p[3] = nx * w[0][0] + ny * w[1][0] + nz * w[2][0];
            p[4] = nx * w[0][1] + ny * w[1][1] + nz * w[2][1];
            p[5] = nx * w[0][2] + ny * w[1][2] + nz * w[2][2];
        }
    }
    // Triangles that clearly face away from the eye under a perspective
    // projection are culled here, as the driver would cull them after shading
    // their vertices (a triangle near edge-on is left to the driver).
    const uint32_t cull = renderStates_[kRsCullMode];
    const bool perspective = projection_.m[2][3] != 0 && projection_.m[3][3] == 0;
    if (!perspective || (cull != kCullCcw && cull != kCullCw)) {
        for (uint32_t i = 0; i < count; ++i) batch_.indices.push_back(static_cast<uint32_t>(base + indices[i]));
        return;
    }
    // The eye in world space: the view matrix is a rotation R then a move t (row vectors), so eye = -t R^T.
    const float (*v)[4] = view_.m;
    float eye[3];
    for (int j = 0; j < 3; ++j) eye[j] = -(v[3][0] * v[j][0] + v[3][1] * v[j][1] + v[3][2] * v[j][2]);
    // Clockwise on screen is the front: (b - a) x (c - a) then points away from the eye.
    const float drop = cull == kCullCcw ? -1.0f : 1.0f;
    const uint8_t* vb = batch_.vertices.data() + at;
    auto pos = [&](uint16_t k) { return reinterpret_cast<const float*>(vb + static_cast<size_t>(k) * stride); };
    for (uint32_t i = 0; i + 2 < count; i += 3) {
        const float* a = pos(indices[i]);
        const float* b = pos(indices[i + 1]);
        const float* c = pos(indices[i + 2]);
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const float t[3] = {eye[0] - a[0], eye[1] - a[1], eye[2] - a[2]};
        const float d = n[0] * t[0] + n[1] * t[1] + n[2] * t[2];
        const float scale = std::sqrt((n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) * (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]));
        if (d * drop > 1e-3f * scale) continue;   // clearly facing away
        for (uint32_t k = 0; k < 3; ++k) batch_.indices.push_back(static_cast<uint32_t>(base + indices[i + k]));
    }
}

void D3D9Device::Backend::FlushBatch()
{
    if (!batch_.active) return;
    batch_.active = false;
    const uint32_t vertexCount = static_cast<uint32_t>(batch_.vertices.size() / batch_.stride);
    const D3DMatrix world = world_;
    world_ = Identity();
    gl_->dirty |= kDirtyTransforms;
    if (PrepareDraw(batch_.fvf, batch_.stride, batch_.vertices.data(), vertexCount)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->indexBuffer);
        StreamInto(GL_ELEMENT_ARRAY_BUFFER, gl_->indexCapacity, batch_.indices.data(),
                   static_cast<GLsizeiptr>(batch_.indices.size() * 4));
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.indices.size()), GL_UNSIGNED_INT, nullptr);
        device.statistics_.drawCalls += 1;
    }
    world_ = world;
    gl_->dirty |= kDirtyTransforms;
    batch_.vertices.clear();
    batch_.indices.clear();
}
