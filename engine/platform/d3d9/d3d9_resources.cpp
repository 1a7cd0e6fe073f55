// d3d9_resources.cpp - surfaces, textures, and the device's calls that make
// and forget them.
//
// Every colour surface is an RGBA8 texture whose first row is the surface's
// top row; lockable surfaces and managed texture levels also keep their
// bytes in the Direct3D format and upload them (converted) on unlock, only
// the rows the lock covered. DXT levels are uploaded as S3TC. Depth surfaces
// are depth textures, which may be larger than the render target, as
// Direct3D allows.
#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace d3d9gl;

// ---- Surface ---------------------------------------------------------------

D3D9Surface::D3D9Surface() : s_(std::make_unique<Backend>()) {}

D3D9Surface::~D3D9Surface()
{
    // A level surface carries its texture's GL name, copied in CreateTexture, so deleting it here
    // would destroy storage the other levels still use. Only a surface without an owner deletes
    // its GL objects.
    if (owner_) return;   // texture levels share the texture's storage
    if (s_->glTexture_) glDeleteTextures(1, &s_->glTexture_);
    if (s_->glRenderbuffer_) glDeleteRenderbuffers(1, &s_->glRenderbuffer_);
}

// The lock hands out a pointer straight into memory_, with no copy made, and one lock may be open
// at a time. The flush comes first because held draws must run before the caller changes any
// bytes.
D3DResult D3D9Surface::LockRect(D3DLockedRect& locked, const D3DRect* rect, uint32_t)
{
    if (device_) device_->s_->FlushBatch();
    // Level surfaces pass the call on, so locking through the surface or through the texture sets
    // the same locked_ flag and the same dirty rows.
    if (owner_) return owner_->LockRect(level_, locked, rect, 0);
    if (locked_ || s_->memory_.empty()) return kD3DErrInvalidCall;
    const uint32_t pitch = RowPitch(format_, width_);
    size_t offset = 0;
    if (rect) {
        if (!RectInside(*rect, width_, height_)) return kD3DErrInvalidCall;
        offset = LockOffset(format_, pitch, *rect);
    }
    // The pitch is that of the whole surface even when only a rectangle is locked, so the caller
    // steps from row to row by pitch and not by the rectangle's width.
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = s_->memory_.data() + offset;
    locked_ = true;
    return kD3DOk;
}

D3DResult D3D9Surface::UnlockRect()
{
    if (owner_) return owner_->UnlockRect(level_);
    if (!locked_) return kD3DErrInvalidCall;
    locked_ = false;
    // A surface without a GL texture, such as an offscreen plain one, is finished here, since its
    // bytes live only in memory_. Otherwise the whole surface is uploaded, as this path keeps no
    // range of dirty rows.
    if (s_->glTexture_ && device_ && device_->s_->gl_->MakeCurrent()) {
        UploadPixels(device_->s_->gl_->dialect.es, s_->glTexture_, 0, format_, 0, 0, width_, height_, s_->memory_.data(), RowPitch(format_, width_));
        device_->s_->gl_->dirty |= kDirtyTexture;
    }
    return kD3DOk;
}

void D3D9Surface::Release()
{
    // The texture's levels_ owns its level surfaces through unique_ptr, so releasing one does
    // nothing; a delete here would free it a second time when the texture goes.
    if (owner_) return;
    // This must come before the delete: it drops the device's pointers to the surface and asks for
    // the context to be current, which the destructor's GL deletes need.
    if (device_) device_->s_->ForgetSurface(this);
    delete this;
}

// ---- Texture ---------------------------------------------------------------

D3D9Texture::D3D9Texture() : s_(std::make_unique<Backend>()) {}

D3D9Texture::~D3D9Texture()
{
    if (s_->glTexture_) glDeleteTextures(1, &s_->glTexture_);
}

D3DResult D3D9Texture::LockRect(uint32_t level, D3DLockedRect& locked, const D3DRect* rect, uint32_t)
{
    if (device_) device_->s_->FlushBatch();   // held draws sample the texture as it is now
    // Render target textures are refused because CreateTexture gives their levels no memory_ to
    // point into.
    if (level >= levels_.size() || renderTarget_) return kD3DErrInvalidCall;
    D3D9Surface& surface = *levels_[level];
    if (surface.locked_) return kD3DErrInvalidCall;
    const uint32_t pitch = RowPitch(format_, surface.width_);
    size_t offset = 0;
    if (rect) {
        if (!RectInside(*rect, surface.width_, surface.height_)) return kD3DErrInvalidCall;
        offset = LockOffset(format_, pitch, *rect);
    }
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = surface.s_->memory_.data() + offset;
    surface.locked_ = true;
    // The rows the lock covers are sent again at the unlock (whole blocks of 4 for DXT).
    surface.s_->dirtyTop_ = rect ? static_cast<uint32_t>(rect->top) : 0;
    // Bottom is exclusive. A lock of rows 8 to 24 on a 64-row level stores 8 and 24, and
    // UploadLevel then sends 16 rows starting 8 * pitch bytes into memory_.
    surface.s_->dirtyBottom_ = rect ? static_cast<uint32_t>(rect->bottom) : surface.height_;
    return kD3DOk;
}

D3DResult D3D9Texture::UnlockRect(uint32_t level)
{
    if (level >= levels_.size() || !levels_[level]->locked_) return kD3DErrInvalidCall;
    levels_[level]->locked_ = false;
    Backend::UploadLevel(*this, level);
    return kD3DOk;
}

// Sends a level's memory_ to its GL storage. CreateTexture calls it for the first fill and
// UnlockRect after each lock; the level must already be in levels_.
void D3D9Texture::Backend::UploadLevel(D3D9Texture& texture, uint32_t level)
{
    if (!texture.device_ || !texture.device_->s_->gl_->MakeCurrent()) return;
    texture.device_->s_->gl_->dirty |= kDirtyTexture;   // the upload binds the texture in the draws' place
    D3D9Surface& surface = *texture.levels_[level];
    // A compressed level is sent whole whatever rows were locked, so the dirty range is neither
    // read nor reset on this path.
    if (D3DFormatIsCompressed(texture.format_)) {
        glBindTexture(GL_TEXTURE_2D, texture.s_->glTexture_);
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(surface.width_),
                                  static_cast<GLsizei>(surface.height_), CompressedFormat(texture.format_),
                                  static_cast<GLsizei>(surface.s_->memory_.size()), surface.s_->memory_.data());
        return;
    }
    const uint32_t pitch = RowPitch(texture.format_, surface.width_);
    // Limiting top to the height first keeps the lower bound of the clamp below from exceeding its
    // upper bound, which std::clamp requires. An empty range then shows as top == bottom.
    const uint32_t top = std::min(surface.s_->dirtyTop_, surface.height_);
    const uint32_t bottom = std::clamp(surface.s_->dirtyBottom_, top, surface.height_);
    if (top == bottom) return;
    UploadPixels(texture.device_->s_->gl_->dialect.es, texture.s_->glTexture_, level, texture.format_, 0,
                 static_cast<int>(top), surface.width_, bottom - top,
                 surface.s_->memory_.data() + static_cast<size_t>(top) * pitch, pitch);
    // The range goes back to the full level, so an upload that no lock has narrowed sends every
    // row.
    surface.s_->dirtyTop_ = 0;
    surface.s_->dirtyBottom_ = surface.height_;
}

// The pointer is borrowed: it stays valid only as long as the texture does, and an index past the
// last level gives null.
D3D9Surface* D3D9Texture::GetSurfaceLevel(uint32_t level)
{
    return level < levels_.size() ? levels_[level].get() : nullptr;
}

void D3D9Texture::Release()
{
    if (device_) device_->s_->ForgetTexture(this);
    delete this;
}

// ---- The device's resources ------------------------------------------------

D3D9Device::D3D9Device() : s_(std::make_unique<Backend>(*this)) {}

// Called while the surface is still alive. Held draws are flushed first since they may still
// target it; then each device pointer to it is replaced. A lost render target falls back to the
// back buffer, a lost depth surface to none.
void D3D9Device::Backend::ForgetSurface(D3D9Surface* surface)
{
    FlushBatch();
    std::erase(depthSurfaces_, surface);
    if (renderTarget_ == surface) renderTarget_ = device.backBuffer_.get();
    if (depthSurface_ == surface) depthSurface_ = nullptr;
    gl_->dirty |= kDirtyFramebuffer;
    gl_->MakeCurrent();
}

void D3D9Device::Backend::ForgetTexture(D3D9Texture* texture)
{
    FlushBatch();
    // The reference to the pointer lets the loop clear the slot itself. It runs through all the
    // slots because one texture can be bound in several.
    for (D3D9Texture*& bound : textures_) {
        if (bound == texture) bound = nullptr;
    }
    // The render target may be a level surface of this texture, which is destroyed along with it,
    // so the test compares the owner and not the surface.
    if (renderTarget_ && renderTarget_->owner_ == texture) renderTarget_ = device.backBuffer_.get();
    gl_->dirty |= kDirtyTexture | kDirtyFramebuffer;
    gl_->MakeCurrent();
}

D3DResult D3D9Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                    D3DFormat format, D3DPool pool, D3D9Texture** texture)
{
    *texture = nullptr;
    if (width == 0 || height == 0 || width > caps_.maxTextureWidth || height > caps_.maxTextureHeight) {
        return kD3DErrInvalidCall;
    }
    const bool renderTarget = (usage & kUsageRenderTarget) != 0;
    if (!IsColourFormat(format) && !D3DFormatIsCompressed(format)) return kD3DErrInvalidCall;
    // Render target textures must be in the default pool and uncompressed; they are also cut to a
    // single level below.
    if (renderTarget && (pool != kPoolDefault || D3DFormatIsCompressed(format))) return kD3DErrInvalidCall;
    if (D3DFormatIsCompressed(format) && !s_->gl_->s3tc) return kD3DErrNotAvailable;   // a context without S3TC
    if (!s_->gl_->MakeCurrent()) return kD3DErrDeviceLost;
    uint32_t maxLevels = 1;
    // Counts the levels down to 1x1, each side halving and stopping at 1. For 256x64 the loop runs
    // 8 times and gives 9 levels; for 100x30 the widths go 100, 50, 25, 12, 6, 3, 1, which is 7
    // levels.
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++maxLevels;
    // Zero asks for the full chain, and a count beyond it is cut down: 12 levels for a 256x64
    // texture become 9.
    if (levels == 0 || levels > maxLevels) levels = maxLevels;
    if (renderTarget) levels = 1;

    auto* created = new D3D9Texture();
    created->device_ = this;
    created->width_ = width;
    created->height_ = height;
    created->format_ = format;
    created->pool_ = pool;
    created->renderTarget_ = renderTarget;
    glGenTextures(1, &created->s_->glTexture_);
    glBindTexture(GL_TEXTURE_2D, created->s_->glTexture_);
    s_->gl_->dirty |= kDirtyTexture;   // bound in the draws' place: the next draw binds its own again
    // GL otherwise expects mipmaps down to 1x1, and a texture with a shorter chain would be
    // incomplete when sampled with a mipmap filter.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    for (uint32_t level = 0, w = width, h = height; level < levels;
         ++level, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        auto surface = std::unique_ptr<D3D9Surface>(new D3D9Surface());
        surface->device_ = this;
        surface->owner_ = created;
        surface->level_ = level;
        surface->width_ = w;
        surface->height_ = h;
        surface->format_ = format;
        surface->pool_ = pool;
        surface->renderTarget_ = renderTarget;
        // Shares the name without owning it; owner_, set above, is what keeps the surface's
        // destructor from deleting it.
        surface->s_->glTexture_ = created->s_->glTexture_;
        // Rows times pitch covers both pixel rows and rows of DXT blocks. The zeroes also serve as
        // the first contents of a compressed level, uploaded just below.
        if (!renderTarget) surface->s_->memory_.assign(static_cast<size_t>(RowPitch(format, w)) * RowCount(format, h), 0);
        if (D3DFormatIsCompressed(format)) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), CompressedFormat(format),
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                                   static_cast<GLsizei>(surface->s_->memory_.size()), surface->s_->memory_.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        }
        created->levels_.push_back(std::move(surface));
    }
    // Uncompressed storage was defined above without data, so its contents are undefined until
    // this upload. It waits for the loop to end because UploadLevel finds its surface through
    // levels_.
    if (!D3DFormatIsCompressed(format)) {
        for (uint32_t level = 0; level < levels && !renderTarget; ++level) D3D9Texture::Backend::UploadLevel(*created, level);
    }
    if (glGetError() != GL_NO_ERROR) {
        // A plain delete is enough: the new texture has not been handed out or put in any of the
        // device's slots, and its destructor frees the GL texture. The caller's pointer is still
        // null.
        delete created;
        return kD3DErrOutOfVideoMemory;
    }
    *texture = created;
    return kD3DOk;
}

// Makes a bare surface with no GL object and no memory_. The caller owns it until it is handed
// out, after which Release deletes it.
D3D9Surface* D3D9Device::Backend::NewSurface(uint32_t width, uint32_t height, D3DFormat format)
{
    auto* created = new D3D9Surface();
    created->device_ = &device;
    created->width_ = width;
    created->height_ = height;
    created->format_ = format;
    return created;
}

// A surface with a single-level texture of its own, bound for its storage to be defined.
D3D9Surface* D3D9Device::Backend::NewTextureSurface(uint32_t width, uint32_t height, D3DFormat format)
{
    D3D9Surface* created = NewSurface(width, height, format);
    glGenTextures(1, &created->s_->glTexture_);
    glBindTexture(GL_TEXTURE_2D, created->s_->glTexture_);
    gl_->dirty |= kDirtyTexture;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return created;
}

D3DResult D3D9Device::CreateRenderTarget(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                         uint32_t, bool lockable, D3D9Surface** surface)
{
    *surface = nullptr;
    // Only 0, 2 or 4 samples are accepted, and 0 means that no multisampled renderbuffer is made.
    if (width == 0 || height == 0 || (multiSample != 0 && multiSample != 2 && multiSample != 4) || !IsColourFormat(format)) {
        return kD3DErrInvalidCall;
    }
    if (!s_->gl_->MakeCurrent()) return kD3DErrDeviceLost;
    (void)lockable;   // every render target can be read back
    D3D9Surface* created = s_->NewTextureSurface(width, height, format);
    created->renderTarget_ = true;
    // The sample count has to be set before ResizeStorage, which reads it to decide whether to
    // allocate a renderbuffer beside the texture.
    created->s_->samples_ = multiSample;
    if (!s_->ResizeStorage(created, width, height)) {
        delete created;
        return kD3DErrOutOfVideoMemory;
    }
    *surface = created;
    return kD3DOk;
}

D3DResult D3D9Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFormat format,
                                                uint32_t multiSample, uint32_t, bool, D3D9Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0 || (multiSample != 0 && multiSample != 2 && multiSample != 4) || !IsDepthFormat(format)) {
        return kD3DErrInvalidCall;
    }
    if (!s_->gl_->MakeCurrent()) return kD3DErrDeviceLost;
    D3D9Surface* created = s_->NewTextureSurface(width, height, format);
    // ResizeStorage picks a depth or a colour format by this flag, so it must be set before that
    // call.
    created->depth_ = true;
    created->s_->samples_ = multiSample;
    // Large enough for the back buffer's pixels when it is drawn at another size.
    const D3D9Surface* back = backBuffer_.get();
    // Scales the depth size by the back buffer's ratio of pixels to nominal width, rounding up. A
    // 641-wide depth surface with an 800-wide back buffer drawn at 1000 gets (641000 + 799) / 800
    // = 802 pixels. The max keeps it from falling below its own width when the back buffer is
    // drawn smaller.
    const uint32_t pixelWidth = back && Backend::IsScaled(back)
                                    ? std::max(width, (width * Backend::PixelWidth(back) + back->width_ - 1) / back->width_)
                                    : width;
    const uint32_t pixelHeight = back && Backend::IsScaled(back)
                                     ? std::max(height, (height * Backend::PixelHeight(back) + back->height_ - 1) / back->height_)
                                     : height;
    if (!s_->ResizeStorage(created, pixelWidth, pixelHeight)) {
        delete created;
        return kD3DErrOutOfVideoMemory;
    }
    // The list does not own the surface. It lets SetBackBufferPixels resize every depth surface
    // along with the back buffer, and ForgetSurface takes the entry out before the surface is
    // deleted.
    s_->depthSurfaces_.push_back(created);
    *surface = created;
    return kD3DOk;
}

// Gives a render target or depth surface storage of width x height pixels
// (its own size: no scaling); what it held is lost.
bool D3D9Device::Backend::ResizeStorage(D3D9Surface* surface, uint32_t width, uint32_t height)
{
    const bool own = width == surface->width_ && height == surface->height_;
    // Zero stands for unscaled. An 800x600 surface given 1600x1200 stores those numbers, and given
    // 800x600 again it stores 0 and 0.
    surface->s_->pixelWidth_ = own ? 0 : width;
    surface->s_->pixelHeight_ = own ? 0 : height;
    glBindTexture(GL_TEXTURE_2D, surface->s_->glTexture_);
    gl_->dirty |= kDirtyTexture;
    const GLenum depthFormat = surface->format_ == kFmtD16 ? GL_DEPTH_COMPONENT16
                               : surface->format_ == kFmtD32 ? GL_DEPTH_COMPONENT32F
                                                             : GL_DEPTH_COMPONENT24;
    if (surface->depth_) {
        // OpenGL ES takes each depth format only with its own type.
        const GLenum depthType = depthFormat == GL_DEPTH_COMPONENT16 ? GL_UNSIGNED_SHORT
                                 : depthFormat == GL_DEPTH_COMPONENT32F ? GL_FLOAT
                                                                        : GL_UNSIGNED_INT;
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(depthFormat), static_cast<GLsizei>(width),
                     static_cast<GLsizei>(height), 0, GL_DEPTH_COMPONENT, depthType, nullptr);
    } else {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    if (surface->s_->samples_) {
        // The renderbuffer name is made once and kept; later calls only redefine its storage, at
        // the same pixel size as the texture so that Resolve can copy one to one.
        if (!surface->s_->glRenderbuffer_) glGenRenderbuffers(1, &surface->s_->glRenderbuffer_);
        glBindRenderbuffer(GL_RENDERBUFFER, surface->s_->glRenderbuffer_);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(surface->s_->samples_),
                                         surface->depth_ ? depthFormat : GL_RGBA8, static_cast<GLsizei>(width),
                                         static_cast<GLsizei>(height));
        // The old samples are gone with the old storage, so there is nothing left to resolve.
        surface->s_->unresolved_ = false;
    }
    gl_->dirty |= kDirtyFramebuffer | kDirtyViewport | kDirtyFixed | kDirtySamplers;
    return glGetError() == GL_NO_ERROR;
}

// Copies the multisampled renderbuffer into the surface's texture, where it can be sampled. It
// does nothing for a null, single-sampled, already resolved or depth surface, so it can be called
// freely before a read.
void D3D9Device::Backend::Resolve(D3D9Surface* surface)
{
    if (!surface || !surface->s_->samples_ || !surface->s_->unresolved_ || surface->depth_) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gl_->readFramebuffer);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface->s_->glRenderbuffer_);
    AttachColour(gl_->copyFramebuffer, GL_DRAW_FRAMEBUFFER, surface->s_->glTexture_);
    // The scissor rectangle also clips blits, so one left over from a draw would leave part of the
    // texture stale.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GLint w = static_cast<GLint>(PixelWidth(surface)), h = static_cast<GLint>(PixelHeight(surface));
    // Source and destination rectangles are identical because a multisample resolve cannot scale
    // on OpenGL ES.
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    surface->s_->unresolved_ = false;
    // The scissor, colour mask and framebuffer bindings were changed behind the draws' back and
    // have to be set again before the next one.
    gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
}

D3DResult D3D9Device::SetBackBufferPixels(uint32_t width, uint32_t height)
{
    // Held draws belong to the storage as it is now, so they run before it is replaced.
    s_->FlushBatch();
    D3D9Surface* back = backBuffer_.get();
    if (!back || width == 0 || height == 0 || width > 16384 || height > 16384) return kD3DErrInvalidCall;
    // Returning early for an unchanged size also preserves the picture, which ResizeStorage would
    // discard.
    if (width == Backend::PixelWidth(back) && height == Backend::PixelHeight(back)) return kD3DOk;
    if (!s_->gl_->MakeCurrent()) return kD3DErrDeviceLost;
    if (!s_->ResizeStorage(back, width, height)) return kD3DErrOutOfVideoMemory;
    // Depth surfaces follow the back buffer by the same rounded-up ratio as in
    // CreateDepthStencilSurface, so that they still cover its pixels. Their contents are lost too.
    for (D3D9Surface* depth : s_->depthSurfaces_) {
        const uint32_t w = std::max(depth->width_, (depth->width_ * width + back->width_ - 1) / back->width_);
        const uint32_t h = std::max(depth->height_, (depth->height_ * height + back->height_ - 1) / back->height_);
        if (!s_->ResizeStorage(depth, w, h)) return kD3DErrOutOfVideoMemory;
    }
    return kD3DOk;
}

bool D3D9Device::IsSoftwareRenderer() const
{
    return s_->gl_ && s_->gl_->softwareRenderer;
}

// Such a surface lives in memory_ alone. No GL call is made, so unlike the other create calls this
// one does not need a current context.
D3DResult D3D9Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFormat format, D3DPool pool,
                                                  D3D9Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0 || (!IsColourFormat(format) && !D3DFormatIsCompressed(format))) {
        return kD3DErrInvalidCall;
    }
    D3D9Surface* created = s_->NewSurface(width, height, format);
    created->pool_ = pool;
    created->s_->memory_.assign(static_cast<size_t>(RowPitch(format, width)) * RowCount(format, height), 0);
    *surface = created;
    return kD3DOk;
}
