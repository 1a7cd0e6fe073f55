// d3d9_device.cpp - the Direct3D-9-shaped device over OpenGL 3.3 core: its
// set-up, the frame, copies between surfaces, the states, and the draw calls
// (d3d9_draw.cpp draws them).
//
// States are kept as Direct3D values and turned into OpenGL state and
// uniforms only when a draw needs them and they have changed (dirty groups,
// d3d9_program.cpp). Vertices of each draw go through one streaming buffer.
//
// Orientation: OpenGL's window y runs up, its framebuffer rows bottom-first.
// Because surfaces are stored top row first, a Direct3D screen position
// (x, y) is simply OpenGL window position (x, y): viewport and scissor take
// Direct3D's numbers unchanged, the transformed path negates clip y, and a
// triangle clockwise on the Direct3D screen is counter-clockwise in OpenGL's
// terms, its default front face. Present flips rows into the window.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"
#include "engine/platform/window/window_host.h"


#include <algorithm>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

using namespace d3d9gl;

namespace {

// Carries out Direct3D 9 calls in OpenGL. Indexed triangle lists may wait in a batch, so calls
// that would change how the waiting triangles look, or that copy, clear or show surfaces, flush it
// first. Setters then store the new value, and most mark a dirty group for the next draw to apply.
// Copies and clears set OpenGL state directly and afterwards mark the groups they disturbed, or
// the next draw would run with their scissor, masks or framebuffer. Present shows the back buffer
// and reports a lost context, and TestCooperativeLevel tells the caller whether to wait or to make
// the device anew.
uint32_t VertexCount(D3DPrimitiveType type, uint32_t primitives)
{
    switch (type) {
    case kPtPointList: return primitives;
    case kPtLineList: return primitives * 2;
    case kPtLineStrip: return primitives + 1;
    case kPtTriangleList: return primitives * 3;
    case kPtTriangleStrip:
    case kPtTriangleFan: return primitives + 2;
    default: return 0;
    }
}

// Triangle lists take the default branch. An unknown type does not get this far: VertexCount gives
// 0 for it and both draw calls return on that.
GLenum PrimitiveMode(D3DPrimitiveType type)
{
    switch (type) {
    case kPtPointList: return GL_POINTS;
    case kPtLineList: return GL_LINES;
    case kPtLineStrip: return GL_LINE_STRIP;
    case kPtTriangleStrip: return GL_TRIANGLE_STRIP;
    case kPtTriangleFan: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
    }
}

}  // namespace

// ---- Set-up ----------------------------------------------------------------

bool D3D9Device::Backend::Initialize(const D3DPresentParameters& parameters)
{
    // Must come first: the back buffer, the swap interval and the rest of the set-up need a
    // current context.
    if (!StartOpenGl()) return false;
    device.caps_ = FixedFunctionCaps();
    D3D9Surface* back = nullptr;
    if (device.CreateRenderTarget(parameters.backBufferWidth, parameters.backBufferHeight, parameters.backBufferFormat,
                                  parameters.multiSampleType, 0,
                           true, &back) != kD3DOk) {
        return false;
    }
    // The device owns the back buffer; renderTarget_ merely points at it, as it points at any
    // surface set later.
    device.backBuffer_.reset(back);
    gl_->presented = false;   // a new back buffer has shown nothing yet
    renderTarget_ = back;
    SetDefaultStates(parameters);
    device.presentInterval_ = parameters.presentationInterval;
    device.SetPresentInterval(device.presentInterval_);
    // Nothing has been sent to this context yet, so the first draw has to set every group.
    gl_->dirty = kDirtyAll;
    return true;
}

// The context on the window, the first program built, the buffers,
// framebuffers and samplers the device draws with.
bool D3D9Device::Backend::StartOpenGl()
{
    gl_ = std::make_unique<D3D9GlState>();
    gl_->window = static_cast<SDL_Window*>(device.window_);
    gl_->context = SDL_GL_CreateContext(gl_->window);
    if (!gl_->context) return false;
    // The context must be current before the version and extension questions below, which epoxy
    // answers from the current context.
    if (!gl_->MakeCurrent()) return false;
    gl_->dialect.es = !epoxy_is_desktop_gl();
    // epoxy gives the version as major * 10 + minor, so 30 is OpenGL ES 3.0 and 33 is OpenGL 3.3.
    if (epoxy_gl_version() < (gl_->dialect.es ? 30 : 33)) return false;
    // Clip control is core from 4.5. Without it OpenGL clips depth to -w .. w, and Direct3D's 0 ..
    // w would fill only the far half of the depth range; clipZeroToOne goes to BuildProgram with
    // the dialect, so it must be settled before the first program is built.
    if (!gl_->dialect.es && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"))) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);   // Direct3D's clip depth 0 .. w
        gl_->dialect.clipZeroToOne = true;
    }
    gl_->s3tc = !gl_->dialect.es || epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc") ||
                epoxy_has_gl_extension("GL_WEBGL_compressed_texture_s3tc");
    HostPrepareGraphicsProcess();
    std::string log;
    D3D9Program first;
    // Building the program of the default key here makes a driver that cannot compile it fail the
    // set-up, not some later draw. The result goes into the program cache and is not wasted.
    if (!BuildProgram(ProgramKey{}, gl_->dialect, first, log)) {
        std::fprintf(stderr, "vaduvadoz: the fixed-function program does not build: %s\n", log.c_str());
        return false;
    }
    gl_->programs.emplace(ProgramKey{}, first);
    gl_->anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    // Remembers whether the reset status may be asked for at all; ContextLost and
    // TestCooperativeLevel test this flag before they call glGetGraphicsResetStatus.
    gl_->resetStatus = !gl_->dialect.es && (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_KHR_robustness") ||
                                            epoxy_has_gl_extension("GL_ARB_robustness"));
    HostForgetContextLoss();   // whatever was lost, this context is new
    const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SwiftShader"}) {
        // A substring is looked for because the renderer string usually carries more than the
        // name, such as versions and processor details.
        if (renderer && std::strstr(renderer, software)) gl_->softwareRenderer = true;
    }
    // A core profile refuses to draw without a vertex array object bound, so one is made and bound
    // for the device's draws.
    glGenVertexArrays(1, &gl_->vao);
    glBindVertexArray(gl_->vao);
    glGenBuffers(1, &gl_->vertexBuffer);
    glGenBuffers(1, &gl_->indexBuffer);
    glGenFramebuffers(1, &gl_->drawFramebuffer);
    glGenFramebuffers(1, &gl_->readFramebuffer);
    glGenFramebuffers(1, &gl_->copyFramebuffer);
    glGenSamplers(kMaxSamplers, gl_->samplers);
    glFrontFace(GL_CCW);
    return true;
}

// Direct3D 9's documented defaults of the render, sampler and stage states,
// the transforms, the viewport and the scissor.
void D3D9Device::Backend::SetDefaultStates(const D3DPresentParameters& parameters)
{
    // Only states whose default differs from what the arrays already hold need a line here; a
    // state not named keeps its starting value. Depth testing starts on only when a depth buffer
    // was asked for with the device.
    renderStates_[kRsZEnable] = parameters.enableAutoDepthStencil ? 1 : 0;
    renderStates_[kRsFillMode] = kFillSolid;
    renderStates_[kRsShadeMode] = kShadeGouraud;
    renderStates_[kRsZWriteEnable] = 1;
    renderStates_[kRsSrcBlend] = kBlendOne;
    renderStates_[kRsDestBlend] = kBlendZero;
    renderStates_[kRsCullMode] = kCullCcw;
    renderStates_[kRsZFunc] = kCmpLessEqual;
    renderStates_[kRsAlphaFunc] = kCmpAlways;
    renderStates_[kRsLighting] = 1;
    renderStates_[kRsColorVertex] = 1;
    renderStates_[kRsLocalViewer] = 1;
    renderStates_[kRsDiffuseMaterialSource] = kMcsColor1;
    renderStates_[kRsSpecularMaterialSource] = kMcsColor2;
    renderStates_[kRsColorWriteEnable] = 0xF;
    renderStates_[kRsBlendOp] = kBlendOpAdd;
    renderStates_[kRsTextureFactor] = 0xFFFFFFFFu;
    float one = 1.0f;
    // Float states travel as their bit pattern in a 32-bit value: 1.0 is stored as 0x3F800000,
    // where a plain assignment would store the integer 1.
    std::memcpy(&renderStates_[kRsFogEnd], &one, sizeof one);
    std::memcpy(&renderStates_[kRsFogDensity], &one, sizeof one);
    for (uint32_t s = 0; s < kMaxSamplers; ++s) {
        samplerStates_[s][kSampAddressU] = samplerStates_[s][kSampAddressV] = kTaddressWrap;
        samplerStates_[s][kSampMagFilter] = samplerStates_[s][kSampMinFilter] = kTexfPoint;
        samplerStates_[s][kSampMipFilter] = kTexfNone;
        samplerStates_[s][kSampMaxAnisotropy] = 1;
        // Stage 0 multiplies the texture by the current colour, which at the first stage is the
        // diffuse colour. The stages after it are disabled, and the first disabled stage ends the
        // chain.
        stageStates_[s][kTssColorOp] = s == 0 ? kTopModulate : kTopDisable;
        stageStates_[s][kTssColorArg1] = kTaTexture;
        stageStates_[s][kTssColorArg2] = kTaCurrent;
        stageStates_[s][kTssAlphaOp] = s == 0 ? kTopSelectArg1 : kTopDisable;
        stageStates_[s][kTssAlphaArg1] = kTaTexture;
        stageStates_[s][kTssAlphaArg2] = kTaCurrent;
        // Stage s reads texture coordinate set s until told otherwise.
        stageStates_[s][kTssTexCoordIndex] = s;
    }
    world_ = view_ = projection_ = Identity();
    viewport_ = D3DViewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
    scissor_ = D3DRect{0, 0, static_cast<int32_t>(parameters.backBufferWidth),
                       static_cast<int32_t>(parameters.backBufferHeight)};
}

D3D9Device::~D3D9Device()
{
    // There is no OpenGL state if Initialize was never reached. After a set-up that failed
    // half-way the state exists but its context may be null, which the next test covers.
    if (!s_->gl_) return;
    if (s_->gl_->context && s_->gl_->MakeCurrent()) {
        // Released by hand while the context is current. Left to the member's own destruction, it
        // would go after the context had been deleted.
        backBuffer_.reset();
        for (const auto& entry : s_->gl_->programs) {
            if (entry.second.id) glDeleteProgram(entry.second.id);
        }
        glDeleteVertexArrays(1, &s_->gl_->vao);
        // Names still 0, from a set-up that stopped early or a texture never needed, are ignored
        // by the glDelete calls.
        glDeleteBuffers(1, &s_->gl_->vertexBuffer);
        glDeleteBuffers(1, &s_->gl_->indexBuffer);
        glDeleteFramebuffers(1, &s_->gl_->drawFramebuffer);
        glDeleteFramebuffers(1, &s_->gl_->readFramebuffer);
        glDeleteFramebuffers(1, &s_->gl_->copyFramebuffer);
        glDeleteSamplers(kMaxSamplers, s_->gl_->samplers);
        glDeleteTextures(1, &s_->gl_->readbackTexture);
        glDeleteTextures(1, &s_->gl_->frontCopy);
        for (const D3D9GlState::DepthStandIn& d : s_->gl_->depthStandIns) glDeleteRenderbuffers(1, &d.renderbuffer);
    }
    // Last, because the deletions above need the context.
    if (s_->gl_->context) SDL_GL_DeleteContext(s_->gl_->context);
}

void D3D9Device::SetPresentInterval(uint32_t interval)
{
    presentInterval_ = interval;
    // Every interval but the immediate one becomes a swap interval of 1, so a request to wait two
    // refreshes waits for one. presentInterval_ keeps the value asked for.
    if (s_->gl_ && s_->gl_->MakeCurrent()) SDL_GL_SetSwapInterval(interval == kPresentIntervalImmediate ? 0 : 1);
}

// ---- Frame and copies ------------------------------------------------------

D3DResult D3D9Device::GetBackBuffer(D3D9Surface** surface)
{
    *surface = backBuffer_.get();
    // The surface stays the device's: no reference is added and the caller must not delete it.
    return backBuffer_ ? kD3DOk : kD3DErrInvalidCall;
}

D3DResult D3D9Device::ColorFill(D3D9Surface* surface, const D3DRect* rect, D3DColor color)
{
    // Triangles still in the batch were drawn before the fill, so they have to reach their surface
    // first.
    s_->FlushBatch();
    if (!surface || !surface->s_->glTexture_ || surface->depth_ || !s_->gl_->MakeCurrent()) return kD3DErrInvalidCall;
    const D3DRect whole{0, 0, static_cast<int32_t>(surface->width_), static_cast<int32_t>(surface->height_)};
    // A surface may hold more or fewer pixels than its stated size. Rectangles arrive in stated
    // units and are turned into real pixels before they reach OpenGL.
    const D3DRect r = Backend::ToPixels(surface, rect ? *rect : whole);
    // A multisampled surface is drawn in its renderbuffer, and its texture is only the resolved
    // copy. The fill goes to the renderbuffer, and unresolved_ records that the texture is now out
    // of date.
    if (surface->s_->samples_) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s_->gl_->copyFramebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->s_->glRenderbuffer_);
        surface->s_->unresolved_ = true;
    } else {
        AttachColour(s_->gl_->copyFramebuffer, GL_DRAW_FRAMEBUFFER, surface->s_->glTexture_);
    }
    // glClear obeys the scissor and the colour mask but not the viewport: the scissor confines the
    // fill to the rectangle, and the mask must be open or a channel switched off by a render state
    // would keep its old value.
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const D3DColorValue c = ColorOf(color);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    s_->gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::StretchRect(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                  const D3DRect* destRect, D3DTextureFilter filter)
{
    s_->FlushBatch();
    // A multisampled destination would need its samples drawn, not copied.
    if (!source || !dest || !source->s_->glTexture_ || !dest->s_->glTexture_ || source->depth_ || dest->depth_ ||
        dest->s_->samples_ || !s_->gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    // The copy reads the source's texture, which for a multisampled surface lags behind until its
    // samples are resolved.
    s_->Resolve(source);
    const D3DRect s = Backend::ToPixels(source, sourceRect ? *sourceRect
                                                           : D3DRect{0, 0, static_cast<int32_t>(source->width_),
                                                                     static_cast<int32_t>(source->height_)});
    const D3DRect d = Backend::ToPixels(dest, destRect ? *destRect
                                                       : D3DRect{0, 0, static_cast<int32_t>(dest->width_),
                                                                 static_cast<int32_t>(dest->height_)});
    AttachColour(s_->gl_->readFramebuffer, GL_READ_FRAMEBUFFER, source->s_->glTexture_);
    AttachColour(s_->gl_->copyFramebuffer, GL_DRAW_FRAMEBUFFER, dest->s_->glTexture_);
    // A blit is cut by the scissor test, so one left on by an earlier draw would clip the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Compared in real pixels, after ToPixels. A 640x480 surface held at 1280x960 and copied whole
    // to an unscaled 640x480 one is thus not the same size, and is filtered linearly even when
    // point filtering was asked for. Between two unscaled surfaces the caller's filter stands.
    const bool sameSize = s.right - s.left == d.right - d.left && s.bottom - s.top == d.bottom - d.top;
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      filter == kTexfLinear || (!sameSize && (Backend::IsScaled(source) || Backend::IsScaled(dest)))
                          ? GL_LINEAR
                          : GL_NEAREST);
    s_->gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::UpdateSurface(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                    const int32_t* destPoint)
{
    s_->FlushBatch();
    // The source must have its pixels in memory and the destination must be a texture of the same
    // format, as nothing is converted. Compressed formats are refused because the start address
    // below counts whole pixels, not blocks.
    if (!source || !dest || source->s_->memory_.empty() || !dest->s_->glTexture_ || source->format_ != dest->format_ ||
        D3DFormatIsCompressed(source->format_) || !s_->gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    const D3DRect s = sourceRect ? *sourceRect
                                 : D3DRect{0, 0, static_cast<int32_t>(source->width_), static_cast<int32_t>(source->height_)};
    const int32_t x = destPoint ? destPoint[0] : 0;
    const int32_t y = destPoint ? destPoint[1] : 0;
    const D3DRect d{x, y, x + (s.right - s.left), y + (s.bottom - s.top)};
    // Nothing is clipped: either rectangle reaching outside its surface fails the call. The test
    // must precede the address computed below, which would otherwise point outside the source's
    // memory.
    if (!RectInside(s, source->width_, source->height_) || !RectInside(d, dest->width_, dest->height_)) {
        return kD3DErrInvalidCall;
    }
    const uint32_t pitch = RowPitch(source->format_, source->width_);
    // Example: 4 bytes a pixel, a pitch of 1024, top 2 and left 10 give 2 * 1024 + 10 * 4 = byte
    // 2088.
    const uint8_t* start = source->s_->memory_.data() + static_cast<size_t>(s.top) * pitch +
                           static_cast<size_t>(s.left) * D3DFormatBytesPerPixel(source->format_);
    // The pitch is that of the whole source row, not of the rectangle, so each uploaded row starts
    // below the one before it.
    UploadPixels(s_->gl_->dialect.es, dest->s_->glTexture_, dest->level_, source->format_, x, y,
                 static_cast<uint32_t>(s.right - s.left), static_cast<uint32_t>(s.bottom - s.top), start, pitch);
    s_->gl_->dirty |= kDirtyTexture;   // the upload bound `dest` in the draws' place
    return kD3DOk;
}

D3DResult D3D9Device::GetRenderTargetData(D3D9Surface* renderTarget, D3D9Surface* systemMemory)
{
    s_->FlushBatch();
    // The sizes must match in stated units, and the memory surface must have 4 bytes a pixel,
    // since glReadPixels writes that many straight into it.
    if (!renderTarget || !systemMemory || !renderTarget->s_->glTexture_ || systemMemory->s_->memory_.empty() ||
        renderTarget->width_ != systemMemory->width_ || renderTarget->height_ != systemMemory->height_ ||
        (systemMemory->format_ != kFmtX8R8G8B8 && systemMemory->format_ != kFmtA8R8G8B8) || !s_->gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    D3D9GlState& gl = *s_->gl_;
    s_->Resolve(renderTarget);
    AttachColour(gl.readFramebuffer, GL_READ_FRAMEBUFFER, renderTarget->s_->glTexture_);
    const GLsizei width = static_cast<GLsizei>(renderTarget->width_), height = static_cast<GLsizei>(renderTarget->height_);
    if (Backend::IsScaled(renderTarget)) {
        // Drawn at other pixels: read back at its own size, filtered.
        if (!gl.readbackTexture || gl.readbackWidth != renderTarget->width_ || gl.readbackHeight != renderTarget->height_) {
            // The texture is kept for later calls and given new storage only when the size
            // changes, so reading the same target each frame allocates once.
            if (!gl.readbackTexture) glGenTextures(1, &gl.readbackTexture);
            glBindTexture(GL_TEXTURE_2D, gl.readbackTexture);
            gl.dirty |= kDirtyTexture;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.readbackWidth = renderTarget->width_;
            gl.readbackHeight = renderTarget->height_;
        }
        AttachColour(gl.copyFramebuffer, GL_DRAW_FRAMEBUFFER, gl.readbackTexture);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glBlitFramebuffer(0, 0, static_cast<GLint>(Backend::PixelWidth(renderTarget)),
                          static_cast<GLint>(Backend::PixelHeight(renderTarget)), 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          GL_LINEAR);
        // From here the filtered copy is what gets read, so the one glReadPixels step below serves
        // scaled and unscaled targets alike.
        AttachColour(gl.readFramebuffer, GL_READ_FRAMEBUFFER, gl.readbackTexture);
        gl.dirty |= kDirtyFixed;
    }
    // Packs the rows without padding. An alignment of 8, for instance, would pad a row of 3 pixels
    // from 12 bytes to 16. The rows need no flip here, as surfaces are stored top row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // OpenGL ES does not promise reading in blue, green, red order, so red and blue are swapped
    // afterwards; the memory surface holds blue first.
    if (gl.dialect.es) {
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, systemMemory->s_->memory_.data());
        SwapRedBlue(systemMemory->s_->memory_.data(), static_cast<size_t>(width) * height);
    } else {
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, systemMemory->s_->memory_.data());
    }
    s_->gl_->dirty |= kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::GetFrontBufferData(D3D9Surface* systemMemory)
{
    s_->FlushBatch();
    if (!systemMemory || systemMemory->s_->memory_.empty() || systemMemory->format_ != kFmtA8R8G8B8 || !s_->gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(s_->gl_->window, &width, &height);
    // The picture is the window's, so the memory surface must have exactly the drawable's size in
    // pixels, which need not be the back buffer's.
    if (static_cast<uint32_t>(width) != systemMemory->width_ || static_cast<uint32_t>(height) != systemMemory->height_) {
        return kD3DErrInvalidCall;
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read into a separate block first, because the rows have to be turned over on their way to
    // the surface.
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    D3D9GlState& gl = *s_->gl_;
    if (gl.dialect.es) {
        // OpenGL ES cannot read the front buffer, so the last Present is repeated into a texture
        // from the back buffer as it is now. Before the first Present there are no rectangles to
        // repeat.
        if (!gl.presented || !backBuffer_) return kD3DErrInvalidCall;
        if (!gl.frontCopy || gl.frontWidth != width || gl.frontHeight != height) {
            if (!gl.frontCopy) glGenTextures(1, &gl.frontCopy);
            glBindTexture(GL_TEXTURE_2D, gl.frontCopy);
            gl.dirty |= kDirtyTexture;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            gl.frontWidth = width;
            gl.frontHeight = height;
        }
        s_->Resolve(backBuffer_.get());
        AttachColour(gl.copyFramebuffer, GL_DRAW_FRAMEBUFFER, gl.frontCopy);
        // BlitPresented writes to whichever framebuffer is bound for drawing, here the texture
        // attached just above. It turns the picture bottom-up as it does for the window, so the
        // flip at the end suits both branches.
        s_->BlitPresented(height);
        gl.dirty |= kDirtyFixed;
        AttachColour(gl.readFramebuffer, GL_READ_FRAMEBUFFER, gl.frontCopy);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        SwapRedBlue(rows.data(), static_cast<size_t>(width) * height);
    } else {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glReadBuffer(GL_FRONT);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
        // Back to the default read buffer, so that a later read of the window does not come from
        // the front.
        glReadBuffer(GL_BACK);
    }
    // The window's rows run bottom-up; the surface's top-down.
    const size_t pitch = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        // With a height of 480, surface row 0 comes from row 479 of the block and row 479 from row
        // 0.
        std::memcpy(systemMemory->s_->memory_.data() + y * pitch, rows.data() + (height - 1 - y) * pitch, pitch);
    }
    s_->gl_->dirty |= kDirtyFramebuffer;
    return glGetError() == GL_NO_ERROR ? kD3DOk : kD3DErrInvalidCall;
}

D3DResult D3D9Device::BeginScene()
{
    // Scenes do not nest: a second BeginScene without an EndScene fails, as does an EndScene
    // without a BeginScene.
    if (s_->inScene_) return kD3DErrInvalidCall;
    s_->inScene_ = true;
    return kD3DOk;
}

D3DResult D3D9Device::EndScene()
{
    // Triangles held in the batch belong to this scene and are drawn before it closes.
    s_->FlushBatch();
    if (!s_->inScene_) return kD3DErrInvalidCall;
    s_->inScene_ = false;
    return kD3DOk;
}

D3DResult D3D9Device::Clear(uint32_t count, const D3DRect* rects, uint32_t flags, D3DColor color, float z, uint32_t)
{
    s_->FlushBatch();
    if (!s_->gl_->MakeCurrent()) return kD3DErrDeviceLost;
    s_->BindDrawFramebuffer();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        const D3DColorValue c = ColorOf(color);
        glClearColor(c.r, c.g, c.b, c.a);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    // A depth clear with no depth surface set is dropped without an error, and the colour part
    // still runs.
    if ((flags & kClearZBuffer) && s_->depthSurface_) {
        if (s_->gl_->dialect.es) {
            glClearDepthf(z);
        } else {
            glClearDepth(z);
        }
        // glClear obeys the depth mask: with depth writes switched off by a render state, the
        // buffer would stay as it was.
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask) return kD3DOk;
    glEnable(GL_SCISSOR_TEST);
    // Direct3D confines a clear to the viewport, whereas glClear knows only the scissor, so each
    // rectangle is first cut to the viewport. Example: a viewport from x 100 of width 200 and a
    // rectangle from 50 to 150 clear 100 to 150. A rectangle wholly outside leaves nothing and is
    // skipped.
    auto clearArea = [&](const D3DRect& r) {
        const int32_t left = std::max<int32_t>(r.left, static_cast<int32_t>(s_->viewport_.x));
        const int32_t top = std::max<int32_t>(r.top, static_cast<int32_t>(s_->viewport_.y));
        const int32_t right = std::min<int32_t>(r.right, static_cast<int32_t>(s_->viewport_.x + s_->viewport_.width));
        const int32_t bottom = std::min<int32_t>(r.bottom, static_cast<int32_t>(s_->viewport_.y + s_->viewport_.height));
        if (right <= left || bottom <= top) return;
        // Converted after the cut, because rectangle and viewport are both in the target's stated
        // units.
        const D3DRect p = Backend::ToPixels(s_->renderTarget_, D3DRect{left, top, right, bottom});
        glScissor(p.left, p.top, p.right - p.left, p.bottom - p.top);
        glClear(mask);
    };
    if (count == 0 || !rects) {
        clearArea(D3DRect{static_cast<int32_t>(s_->viewport_.x), static_cast<int32_t>(s_->viewport_.y),
                          static_cast<int32_t>(s_->viewport_.x + s_->viewport_.width),
                          static_cast<int32_t>(s_->viewport_.y + s_->viewport_.height)});
    } else {
        for (uint32_t i = 0; i < count; ++i) clearArea(rects[i]);
    }
    // The scissor and the masks were overwritten, so the next draw must set them from the render
    // states again.
    s_->gl_->dirty |= kDirtyFixed;
    return kD3DOk;
}

void D3D9Device::Submit()
{
    s_->FlushBatch();
    // Starts the GPU on the commands sent so far, without waiting for them and without showing
    // anything.
    if (s_->gl_->MakeCurrent()) glFlush();
}

D3DResult D3D9Device::Present(const D3DRect* sourceRect, const D3DRect* destRect)
{
    s_->FlushBatch();
    if (lostForTest_ || !s_->gl_->MakeCurrent() || !backBuffer_) return kD3DErrDeviceLost;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(s_->gl_->window, &windowWidth, &windowHeight);
    // A minimised window has no pixels to show. It is reported as a lost device, which
    // TestCooperativeLevel repeats until the window has a size again.
    if (windowWidth <= 0 || windowHeight <= 0) return kD3DErrDeviceLost;
    D3D9GlState& gl = *s_->gl_;
    // Both rectangles are kept in the state, not passed along, so that GetFrontBufferData can
    // repeat this blit later. The source is in the back buffer's real pixels, the destination in
    // window pixels counted from the top.
    gl.presentedSource = Backend::ToPixels(backBuffer_.get(),
                                           sourceRect ? *sourceRect
                                                      : D3DRect{0, 0, static_cast<int32_t>(backBuffer_->width_),
                                                                static_cast<int32_t>(backBuffer_->height_)});
    gl.presentedDest = destRect ? *destRect : D3DRect{0, 0, windowWidth, windowHeight};
    gl.presented = true;
    s_->Resolve(backBuffer_.get());
    // Framebuffer 0 is the window. It has to be bound when BlitPresented runs, as that function
    // does not choose its own target.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    s_->BlitPresented(windowHeight);
    SDL_GL_SwapWindow(gl.window);
    gl.dirty |= kDirtyFixed | kDirtyFramebuffer;
    // A lost context fails every call: that is the device lost. Any other
    // error is the program's or the driver's, and is told as such. In the
    // browser glGetError waits for the GPU process to run every command sent
    // before it (the whole frame, 10-20 ms on a software renderer): the
    // browser names WebGL's errors on the console itself, and the page's
    // lost context is the host's to tell.
#ifdef __EMSCRIPTEN__
    const GLenum error = GL_NO_ERROR;
#else
    const GLenum error = glGetError();
#endif
    // Asked before the error is looked at, so that errors caused by a lost context come back as a
    // lost device and not as a driver error.
    if (s_->ContextLost()) return kD3DErrDeviceLost;
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "vaduvadoz: OpenGL error 0x%04X while presenting\n", error);
        return kD3DErrDriverInternalError;
    }
    return kD3DOk;
}

bool D3D9Device::Backend::ContextLost() const
{
    if (HostGraphicsContext() != HostContextState::Kept) return true;
    // The flag must be tested first: without it the driver may not have this function at all.
    return gl_->resetStatus && glGetGraphicsResetStatus() != GL_NO_ERROR;
}

void D3D9Device::Backend::BlitPresented(int windowHeight)
{
    const D3DRect& s = gl_->presentedSource;
    // The destination counts from the top and OpenGL from the bottom. In a window 600 high, top 50
    // and bottom 530 become 550 and 70; the reversed pair makes the blit turn the picture over.
    const D3DRect& d = gl_->presentedDest;
    AttachColour(gl_->readFramebuffer, GL_READ_FRAMEBUFFER, device.backBuffer_->s_->glTexture_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The whole target is blackened first, so that a destination smaller than the window is framed
    // in black and not in remains of older frames. This needs the scissor test off and the colour
    // mask open.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool stretched = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    // The window's rows run bottom-up: its row for the top of the picture is the last.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, windowHeight - d.top, d.right, windowHeight - d.bottom,
                      GL_COLOR_BUFFER_BIT, stretched ? GL_LINEAR : GL_NEAREST);
}

// An OpenGL context is lost as a Direct3D device is only when the page's
// browser takes it away or a robust context says it was reset; the window
// without a drawable (minimised) is the other wait, and the test seam asks
// for the device to be made anew.
D3DResult D3D9Device::TestCooperativeLevel()
{
    // "Not reset" tells the caller to make the device anew, while "lost" tells it to wait and ask
    // again.
    if (lostForTest_) return kD3DErrDeviceNotReset;
    // A page's context comes back empty, a desktop's reset one is gone for
    // good: either way the device is made anew, once the page has it back.
    const HostContextState host = HostGraphicsContext();
    if (host == HostContextState::Lost) return kD3DErrDeviceLost;
    if (host == HostContextState::GivenBack) return kD3DErrDeviceNotReset;
    if (s_->gl_->resetStatus && glGetGraphicsResetStatus() != GL_NO_ERROR) return kD3DErrDeviceNotReset;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(s_->gl_->window, &windowWidth, &windowHeight);
    // A window that gets its size back goes from lost straight to OK: its context was never gone,
    // so the device carries on as it is.
    return windowWidth > 0 && windowHeight > 0 ? kD3DOk : kD3DErrDeviceLost;
}

D3DResult D3D9Device::SetRenderTarget(uint32_t index, D3D9Surface* surface)
{
    s_->FlushBatch();
    // There is a single render target, at index 0, and it cannot be unset: null is refused.
    if (index != 0 || !surface || !surface->renderTarget_) return kD3DErrInvalidCall;
    // The pointer is borrowed, so the surface must outlive its time as the target.
    s_->renderTarget_ = surface;
    // As in Direct3D, a new target resets the viewport and scissor to its full size. A caller
    // wanting a smaller viewport must set it after the target, not before.
    s_->viewport_ = D3DViewport{0, 0, surface->width_, surface->height_, 0.0f, 1.0f};
    s_->scissor_ = D3DRect{0, 0, static_cast<int32_t>(surface->width_), static_cast<int32_t>(surface->height_)};
    s_->gl_->dirty |= kDirtyFramebuffer | kDirtyViewport | kDirtyFixed | kDirtySamplers;
    return kD3DOk;
}

D3DResult D3D9Device::SetDepthStencilSurface(D3D9Surface* surface)
{
    s_->FlushBatch();
    // Null is allowed and means no depth buffer; Clear then skips its depth part.
    if (surface && !surface->depth_) return kD3DErrInvalidCall;
    s_->depthSurface_ = surface;
    s_->gl_->dirty |= kDirtyFramebuffer | kDirtyFixed;
    return kD3DOk;
}

D3DResult D3D9Device::SetViewport(const D3DViewport& viewport)
{
    s_->FlushBatch();
    // The viewport must lie wholly inside the current target: one that sticks out is refused, not
    // cut to fit.
    if (!s_->renderTarget_ || viewport.x + viewport.width > s_->renderTarget_->width_ ||
        viewport.y + viewport.height > s_->renderTarget_->height_ || viewport.minZ > viewport.maxZ) {
        return kD3DErrInvalidCall;
    }
    s_->viewport_ = viewport;
    s_->gl_->dirty |= kDirtyViewport;
    return kD3DOk;
}

D3DResult D3D9Device::GetViewport(D3DViewport& viewport) const
{
    viewport = s_->viewport_;
    return kD3DOk;
}

D3DResult D3D9Device::SetScissorRect(const D3DRect& rect)
{
    s_->FlushBatch();
    // Stored as given, without the check against the target that SetViewport makes.
    s_->scissor_ = rect;
    s_->gl_->dirty |= kDirtyFixed;
    return kD3DOk;
}

D3DResult D3D9Device::SetRenderState(D3DRenderState state, uint32_t value)
{
    // The flush has to come before the new value is stored, or the waiting triangles would be
    // drawn with it. Setting a value already in force leaves the batch whole, so repeated settings
    // do not break it up.
    if (state < kRsCount && s_->renderStates_[state] != value) s_->FlushBatch();
    if (state >= kRsCount) return kD3DErrInvalidCall;
    s_->renderStates_[state] = value;
    statistics_.stateChanges += 1;
    s_->gl_->dirty |= kDirtyFixed | kDirtyConstants;
    return kD3DOk;
}

uint32_t D3D9Device::GetRenderState(D3DRenderState state) const
{
    // An unknown state reads as 0, which cannot be told from a state that is set to 0.
    return state < kRsCount ? s_->renderStates_[state] : 0;
}

D3DResult D3D9Device::SetSamplerState(uint32_t sampler, D3DSamplerState state, uint32_t value)
{
    if (sampler >= kMaxSamplers || state >= kSampCount) return kD3DErrInvalidCall;
    // As with render states, only a real change ends the batch, and it does so before the store.
    if (s_->samplerStates_[sampler][state] != value) s_->FlushBatch();
    s_->samplerStates_[sampler][state] = value;
    statistics_.stateChanges += 1;
    s_->gl_->dirty |= kDirtySamplers;
    return kD3DOk;
}

D3DResult D3D9Device::SetTextureStageState(uint32_t stage, D3DTextureStageState state, uint32_t value)
{
    if (stage >= kMaxSamplers || state >= kTssCount) return kD3DErrInvalidCall;
    if (s_->stageStates_[stage][state] != value) s_->FlushBatch();
    s_->stageStates_[stage][state] = value;   // read by the next draw's program key
    statistics_.stateChanges += 1;
    return kD3DOk;
}

D3DResult D3D9Device::SetTexture(uint32_t stage, D3D9Texture* texture)
{
    if (stage >= kMaxSamplers) return kD3DErrInvalidCall;
    if (s_->textures_[stage] != texture) s_->FlushBatch();
    // Null leaves the stage without a texture. The pointer is borrowed: the texture must stay
    // alive while it is set here.
    s_->textures_[stage] = texture;
    s_->gl_->dirty |= kDirtyTexture;
    return kD3DOk;
}

D3DResult D3D9Device::SetFVF(uint32_t fvf)
{
    if (fvf != s_->fvf_) s_->FlushBatch();
    // No dirty group is marked: the draw calls read the vertex format themselves each time.
    s_->fvf_ = fvf;
    return kD3DOk;
}

D3DResult D3D9Device::SetTransform(D3DTransformState state, const D3DMatrix& matrix)
{
    if (state != kTsWorld) s_->FlushBatch();   // draws held in the batch carry their world transform already
    switch (state) {
    case kTsWorld: s_->world_ = matrix; break;
    // Direct3D gives lights in world space but lights vertices in camera space, so a new view
    // matrix makes the light values stale along with the transforms.
    case kTsView: s_->view_ = matrix; s_->gl_->dirty |= kDirtyLights; break;
    case kTsProjection: s_->projection_ = matrix; break;
    // Returns before the transforms are marked: nothing was stored for an unknown matrix.
    default: return kD3DErrInvalidCall;
    }
    s_->gl_->dirty |= kDirtyTransforms;
    return kD3DOk;
}

D3DResult D3D9Device::SetLight(uint32_t index, const D3DLight& light)
{
    // Unlike the material, lights are not compared with what is set, so each call ends the batch
    // even when nothing changes.
    s_->FlushBatch();
    if (index >= kMaxLights) return kD3DErrInvalidCall;
    s_->lights_[index] = light;
    s_->gl_->dirty |= kDirtyLights;
    return kD3DOk;
}

D3DResult D3D9Device::LightEnable(uint32_t index, bool enable)
{
    s_->FlushBatch();
    if (index >= kMaxLights) return kD3DErrInvalidCall;
    s_->lightEnabled_[index] = enable;
    s_->gl_->dirty |= kDirtyLights;
    return kD3DOk;
}

D3DResult D3D9Device::SetMaterial(const D3DMaterial& material)
{
    // Setting the same material again is common between draws, and leaving here keeps the batch
    // together. The bytes are compared, so a difference without meaning costs just a needless
    // flush.
    if (std::memcmp(&s_->material_, &material, sizeof material) == 0) return kD3DOk;
    s_->FlushBatch();
    s_->material_ = material;
    s_->gl_->dirty |= kDirtyMaterial;
    return kD3DOk;
}

// ---- Draws -----------------------------------------------------------------

D3DResult D3D9Device::DrawPrimitiveUP(D3DPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    // This draw is never batched, so the triangles waiting from earlier calls go first to keep the
    // drawing order.
    s_->FlushBatch();
    const uint32_t count = VertexCount(type, primitiveCount);
    // The count is 0 for an unknown type and for a list of no primitives.
    if (count == 0 || stride == 0) return kD3DErrInvalidCall;
    if (!s_->PrepareDraw(s_->fvf_, stride, vertices, count)) return kD3DErrInvalidCall;
    glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(count));
    statistics_.drawCalls += 1;
    statistics_.primitives += primitiveCount;
    return kD3DOk;
}

D3DResult D3D9Device::DrawIndexedPrimitiveUP(D3DPrimitiveType type, uint32_t minIndex, uint32_t vertexCount,
                                             uint32_t primitiveCount, const uint16_t* indices, const void* vertices,
                                             uint32_t stride)
{
    const uint32_t count = VertexCount(type, primitiveCount);
    // A refused call returns before any flush, so the batch stays as it was.
    if (count == 0 || stride == 0 || !indices || !vertices) return kD3DErrInvalidCall;
    // Indices count from the start of `vertices`, not from minIndex, so the vertices before
    // minIndex are sent too. With minIndex 10 and 4 vertices, 14 are sent and the indices 10 to 13
    // need no shifting.
    const uint32_t used = minIndex + vertexCount;
    // Only triangle lists can be joined end to end; strips and fans would connect to their
    // neighbours. The position must be untransformed, with its three floats (12 bytes) in the
    // stride, since batched draws carry their world transform with them.
    if (type == kPtTriangleList && (s_->fvf_ & kFvfPositionMask) == kFvfXyz && stride >= 12) {
        s_->AppendToBatch(count, indices, vertices, used, stride);
        // Only the primitives are counted here: no draw call has been made for them yet.
        statistics_.primitives += primitiveCount;
        return kD3DOk;
    }
    s_->FlushBatch();
    if (!s_->PrepareDraw(s_->fvf_, stride, vertices, used)) return kD3DErrInvalidCall;
    // Bound after PrepareDraw, as the index buffer binding belongs to the vertex array object in
    // use at the time.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, s_->gl_->indexBuffer);
    // An index takes 2 bytes: two triangles of a list are 6 indices, 12 bytes.
    s_->StreamInto(GL_ELEMENT_ARRAY_BUFFER, s_->gl_->indexCapacity, indices, static_cast<GLsizeiptr>(count) * 2);
    // With an index buffer bound, the last argument is an offset into it, so null means its start.
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    statistics_.drawCalls += 1;
    statistics_.primitives += primitiveCount;
    return kD3DOk;
}

