// d3d9_internal.h - what the device's parts share, private to this folder.
//
// The device is written in four parts: formats (d3d9_formats.cpp: sizes,
// layouts and pixel uploads), the fixed-function program (d3d9_program.cpp:
// the program key, building, and the OpenGL state and uniforms a draw needs),
// resources and adapter (d3d9_resources.cpp: surfaces, textures, the adapter
// object and the device's Create calls), and the device itself
// (d3d9_device.cpp: set-up, frame, copies, states, draws and the held batch).
// The Backend of each class (its OpenGL objects and Direct3D state, and the
// device's steps of work) is defined at the end of this file.
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/d3d9/d3d9_device.h"
#include "engine/platform/d3d9/d3d9_types.h"

namespace d3d9gl {

// ---- Formats (d3d9_formats.cpp) --------------------------------------------

bool IsColourFormat(D3DFormat format);
bool IsDepthFormat(D3DFormat format);
// Bytes of one row of a level (compressed formats: one row of 4 x 4 blocks).
uint32_t RowPitch(D3DFormat format, uint32_t width);
uint32_t RowCount(D3DFormat format, uint32_t height);
GLenum CompressedFormat(D3DFormat format);
// Where a locked rectangle starts in a level's bytes (compressed formats: its block).
size_t LockOffset(D3DFormat format, uint32_t pitch, const D3DRect& rect);
// A rectangle of at least one pixel lying wholly inside a width x height surface.
bool RectInside(const D3DRect& rect, uint32_t width, uint32_t height);
// Uploads Direct3D-format pixels into (a region of) an RGBA8 texture level:
// as BGRA bytes on desktop OpenGL, converted to RGBA bytes on OpenGL ES (es).
void UploadPixels(bool es, GLuint texture, uint32_t level, D3DFormat format, int x, int y, uint32_t width,
                  uint32_t height, const uint8_t* bytes, uint32_t pitch);
// Swaps the red and blue bytes of RGBA rows in place (a read-back on OpenGL ES, which reads only RGBA).
void SwapRedBlue(uint8_t* pixels, size_t count);

D3DColorValue ColorOf(D3DColor color);
D3DMatrix Identity();
// What the adapter and the device report: the fixed-function path only.
D3DCaps FixedFunctionCaps();

// ---- The fixed-function program (d3d9_program.cpp) -------------------------

// Groups of state turned into OpenGL state or uniforms when a draw needs them.
enum Dirty : uint32_t {
    kDirtyFixed = 1u << 0,       // blend, depth, cull, scissor test, colour mask
    kDirtyConstants = 1u << 1,   // texture factor, alpha reference, fog range and colour, global ambient
    kDirtyTransforms = 1u << 2,
    kDirtyLights = 1u << 3,
    kDirtyMaterial = 1u << 4,
    kDirtyViewport = 1u << 5,
    kDirtySamplers = 1u << 6,
    kDirtyTexture = 1u << 7,
    kDirtyFramebuffer = 1u << 8,
    kDirtyAll = 0xFFFFFFFFu,
    // Everything a program keeps of its own: set again after a program change.
    kDirtyProgram = kDirtyViewport | kDirtyTransforms | kDirtyConstants | kDirtyMaterial | kDirtyLights |
                    kDirtySamplers | kDirtyTexture,
};

// The choices a fixed-function program is built for, one byte each (the K_
// constants of the shader texts): the one description of what a draw's
// pipeline decides. Choices that cannot matter are left 0, so that draws
// differing only in them share a program.
struct ProgramKey {
    enum Field {
        kPretransformed, kHasNormal, kHasDiffuse, kHasSpecular, kLighting, kSpecularEnable, kFog,
        kDiffuseSource, kSpecularSource, kAmbientSource, kEmissiveSource, kLightCount, kLightTypes,
        kHasTexture0 = kLightTypes + 8, kColorOp, kColorArg1, kColorArg2, kAlphaOp, kAlphaArg1, kAlphaArg2,
        kAlphaTest, kAlphaFunc, kSpecularAdd, kFieldCount
    };
    std::array<uint8_t, kFieldCount> v{};
    // (The browser's C++ library has no <=> for arrays yet.)
    bool operator<(const ProgramKey& other) const { return v < other.v; }
    bool operator==(const ProgramKey&) const = default;
};

// The values a program takes at draw time; everything else is in its key.
struct D3D9Program {
    GLuint id = 0;
    struct Uniforms {
        GLint viewport, depthRange, world, view, projection;
        GLint globalAmbient, textureFactor, alphaRef, fogRange, fogColor;
        GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower;
        GLint lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection, lightAttenuation, lightSpot;
        GLint texture0;
    } u{};
};

// What the context's shading language and pipeline differ in: OpenGL ES 3.0
// (and WebGL 2) takes "#version 300 es", no BGRA vertex colours and no
// clip control; desktop OpenGL 3.3 takes "#version 330 core".
struct ShaderDialect {
    bool es = false;
    bool clipZeroToOne = false;   // the clip depth runs 0 .. w (clip control), not -w .. w
};

// Builds the program for a key; on failure the driver's log is in `log`.
bool BuildProgram(const ProgramKey& key, const ShaderDialect& dialect, D3D9Program& program, std::string& log);

void AttachColour(GLuint framebuffer, GLenum target, GLuint texture);

}  // namespace d3d9gl

// The OpenGL objects of a device.
struct D3D9GlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::map<d3d9gl::ProgramKey, d3d9gl::D3D9Program> programs;   // built on first use, kept until the device goes
    const d3d9gl::D3D9Program* program = nullptr;          // the one in use
    d3d9gl::ProgramKey programKey;
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLsizeiptr vertexCapacity = 0, indexCapacity = 0;   // their stores' sizes (OpenGL ES)
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint copyFramebuffer = 0;
    GLuint readbackTexture = 0;       // a scaled render target read back at its own size
    uint32_t readbackWidth = 0, readbackHeight = 0;
    // OpenGL ES reads no front buffer: asked for the window's picture,
    // GetFrontBufferData makes it again here (rows bottom-up, as the
    // window's) from the back buffer and the last present's rectangles, as
    // the Windows device does; a present copies nothing.
    GLuint frontCopy = 0;
    int frontWidth = 0, frontHeight = 0;
    D3DRect presentedSource{}, presentedDest{};   // in the back buffer's pixels, in the window's
    bool presented = false;
    bool softwareRenderer = false;
    // WebGL takes a framebuffer only when its attachments are all one size;
    // Direct3D (and OpenGL) draw into a target smaller than the depth surface.
    // There a target of another size is given a depth renderbuffer of its own
    // size (by width, height and samples), made on first use.
    struct DepthStandIn {
        uint32_t width, height, samples;
        GLenum format;
        GLuint renderbuffer;
    };
    std::vector<DepthStandIn> depthStandIns;
    GLuint samplers[kMaxSamplers] = {};
    bool anisotropy = false;
    bool resetStatus = false;         // the context tells its losses (robustness)
    bool s3tc = false;                // DXT textures can be made
    d3d9gl::ShaderDialect dialect;
    uint32_t dirty = d3d9gl::kDirtyAll;

    bool MakeCurrent() const { return SDL_GL_MakeCurrent(window, context) == 0; }
};

// ---- The OpenGL back-end's state of each class (d3d9_device.h) --------------

struct D3D9Surface::Backend {
    uint32_t dirtyTop_ = 0, dirtyBottom_ = 0xFFFFFFFFu;   // texture levels: the rows to send at the unlock
    std::vector<uint8_t> memory_;    // the Direct3D-format bytes of lockable surfaces
    uint32_t glTexture_ = 0;         // colour storage (RGBA8) or depth texture
    // The storage's pixels when they differ from the surface's own size (the
    // back buffer drawn at the window's pixels, a depth surface grown with
    // it); 0: its own size.
    uint32_t pixelWidth_ = 0, pixelHeight_ = 0;
    // A multisampled surface draws into a multisampled renderbuffer; its
    // texture receives the resolved picture before anything reads it (a
    // multisampled depth surface keeps its texture for single-sampled targets).
    uint32_t samples_ = 0;
    uint32_t glRenderbuffer_ = 0;
    bool unresolved_ = false;    // drawn into since the last resolve
};

struct D3D9Texture::Backend {
    uint32_t glTexture_ = 0;
    // Sends the level's locked rows (a compressed level whole) to the texture.
    static void UploadLevel(D3D9Texture& texture, uint32_t level);
};

struct D3D9Object::Backend {};

// The device's OpenGL objects, its Direct3D states as last set, and the steps
// of its work. `device` is the device it belongs to.
struct D3D9Device::Backend {
    explicit Backend(D3D9Device& owner) : device(owner) {}
    D3D9Device& device;

    bool Initialize(const D3DPresentParameters& parameters);
    bool StartOpenGl();
    void SetDefaultStates(const D3DPresentParameters& parameters);
    D3D9Surface* NewSurface(uint32_t width, uint32_t height, D3DFormat format);
    D3D9Surface* NewTextureSurface(uint32_t width, uint32_t height, D3DFormat format);
    void BindDrawFramebuffer();
    GLuint DepthStandIn(uint32_t width, uint32_t height, uint32_t samples, GLenum format);
    void StreamInto(GLenum target, GLsizeiptr& capacity, const void* data, GLsizeiptr bytes);
    // The fixed-function program and its state (d3d9_program.cpp).
    d3d9gl::ProgramKey DescribeProgram(uint32_t fvf) const;
    bool SelectProgram(uint32_t fvf);
    void ApplyPipelineState();
    void ApplyFixedState();
    void UploadViewport();
    void UploadTransforms();
    void UploadConstants();
    void UploadMaterial();
    void UploadLights();
    void BindTexture0();
    bool PrepareDraw(uint32_t fvf, uint32_t stride, const void* vertices, uint32_t vertexCount);
    void ForgetSurface(D3D9Surface* surface);
    // A surface's own units to its storage's pixels (edges rounded), and
    // whether it is stored at another size.
    static D3DRect ToPixels(const D3D9Surface* surface, const D3DRect& rect);
    static bool IsScaled(const D3D9Surface* surface);
    static uint32_t PixelWidth(const D3D9Surface* surface);
    static uint32_t PixelHeight(const D3D9Surface* surface);
    bool ResizeStorage(D3D9Surface* surface, uint32_t width, uint32_t height);
    void Resolve(D3D9Surface* surface);   // a multisampled surface's picture into its texture
    // The back buffer's picture as the last present showed it, into the bound
    // draw framebuffer of the window's size (the window, or the front copy).
    void BlitPresented(int windowHeight);
    bool ContextLost() const;   // the host took the context away, or the context says it was reset
    void ForgetTexture(D3D9Texture* texture);
    void AppendToBatch(uint32_t count, const uint16_t* indices, const void* vertices, uint32_t vertexCount, uint32_t stride);
    void FlushBatch();

    // Indexed triangle lists held back to be drawn together (world transform applied).
    struct HeldBatch {
        bool active = false;
        uint32_t fvf = 0, stride = 0;
        std::vector<uint8_t> vertices;
        std::vector<uint32_t> indices;
    };
    HeldBatch batch_;

    std::unique_ptr<D3D9GlState> gl_;
    D3D9Surface* renderTarget_ = nullptr;
    D3D9Surface* depthSurface_ = nullptr;
    std::vector<D3D9Surface*> depthSurfaces_;   // every one made: they grow with the back buffer's pixels
    D3D9Texture* textures_[kMaxSamplers] = {};
    D3DViewport viewport_{};
    D3DRect scissor_{};
    uint32_t renderStates_[kRsCount] = {};
    uint32_t samplerStates_[kMaxSamplers][kSampCount] = {};
    uint32_t stageStates_[kMaxSamplers][kTssCount] = {};
    uint32_t fvf_ = 0;
    D3DMatrix world_{}, view_{}, projection_{};
    D3DLight lights_[kMaxLights] = {};
    bool lightEnabled_[kMaxLights] = {};
    D3DMaterial material_{};
    bool inScene_ = false;
};
