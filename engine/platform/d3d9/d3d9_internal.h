// d3d9_internal.h - what the device's parts share, private to this folder.
//
// The device is written in four parts: formats (d3d9_formats.cpp: sizes,
// layouts and pixel uploads), the fixed-function program (d3d9_program.cpp:
// the program key, building, and the OpenGL state and uniforms a draw needs),
// resources and adapter (d3d9_resources.cpp: surfaces, textures, the adapter
// object and the device's Create calls), and the device itself
// (d3d9_device.cpp: set-up, frame, copies, states, draws and the held batch).
#pragma once

#include <SDL.h>
#include <epoxy/gl.h>

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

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
// Uploads Direct3D-format pixels into (a region of) an RGBA8 texture level.
void UploadPixels(GLuint texture, uint32_t level, D3DFormat format, int x, int y, uint32_t width,
                  uint32_t height, const uint8_t* bytes, uint32_t pitch);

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
    auto operator<=>(const ProgramKey&) const = default;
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

// Builds the program for a key; on failure the driver's log is in `log`.
bool BuildProgram(const ProgramKey& key, D3D9Program& program, std::string& log);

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
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint copyFramebuffer = 0;
    GLuint samplers[kMaxSamplers] = {};
    bool anisotropy = false;
    uint32_t dirty = d3d9gl::kDirtyAll;

    bool MakeCurrent() const { return SDL_GL_MakeCurrent(window, context) == 0; }
};
