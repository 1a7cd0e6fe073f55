// d3d9_device.cpp - the Direct3D-9-shaped device over OpenGL 3.3 core.
//
// Storage: every colour surface is an RGBA8 texture whose first row is the
// surface's top row; lockable surfaces and managed texture levels also keep
// their bytes in the Direct3D format and upload them (converted) on unlock.
// DXT levels are uploaded as S3TC. Depth surfaces are depth textures, which
// may be larger than the render target, as Direct3D allows.
//
// Drawing: programs emulate the fixed-function pipeline, one per combination
// of the choices a draw makes (ProgramKey); render states are kept as
// Direct3D values and turned into OpenGL state and uniforms only when a draw
// needs them and they have changed (dirty flags per group).
// Vertices of DrawPrimitiveUP go through one streaming buffer.
//
// Orientation: OpenGL's window y runs up, its framebuffer rows bottom-first.
// Because surfaces are stored top row first, a Direct3D screen position
// (x, y) is simply OpenGL window position (x, y): viewport and scissor take
// Direct3D's numbers unchanged, the transformed path negates clip y, and a
// triangle clockwise on the Direct3D screen is counter-clockwise in OpenGL's
// terms, its default front face. Present flips rows into the window.
#include "engine/platform/d3d9/d3d9_device.h"

#include <SDL.h>
#include <dlfcn.h>
#include <epoxy/gl.h>
#include <link.h>

#include <malloc.h>

#include <algorithm>
#include <array>
#include <compare>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "engine/platform/d3d9/d3d9_shaders.h"

// ---- Formats ---------------------------------------------------------------

int D3DFormatBytesPerPixel(D3DFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtD32:
    case kFmtD24S8:
    case kFmtD24X8:
        return 4;
    case kFmtR8G8B8:
        return 3;
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
    case kFmtD16:
        return 2;
    default:
        return 0;
    }
}

bool D3DFormatIsCompressed(D3DFormat format)
{
    return format == kFmtDxt1 || format == kFmtDxt2 || format == kFmtDxt3 || format == kFmtDxt4 ||
           format == kFmtDxt5;
}

namespace {

bool IsColourFormat(D3DFormat format)
{
    switch (format) {
    case kFmtA8R8G8B8:
    case kFmtX8R8G8B8:
    case kFmtR8G8B8:
    case kFmtR5G6B5:
    case kFmtX1R5G5B5:
    case kFmtA1R5G5B5:
    case kFmtA4R4G4B4:
        return true;
    default:
        return false;
    }
}

bool IsDepthFormat(D3DFormat format)
{
    return format == kFmtD16 || format == kFmtD24X8 || format == kFmtD24S8 || format == kFmtD32;
}

// Bytes of one row of a level (compressed formats: one row of 4 x 4 blocks).
uint32_t RowPitch(D3DFormat format, uint32_t width)
{
    if (D3DFormatIsCompressed(format)) return std::max(1u, (width + 3) / 4) * (format == kFmtDxt1 ? 8 : 16);
    return width * static_cast<uint32_t>(D3DFormatBytesPerPixel(format));
}

uint32_t RowCount(D3DFormat format, uint32_t height)
{
    return D3DFormatIsCompressed(format) ? std::max(1u, (height + 3) / 4) : height;
}

GLenum CompressedFormat(D3DFormat format)
{
    switch (format) {
    case kFmtDxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case kFmtDxt2:
    case kFmtDxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    default: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    }
}

// Uploads Direct3D-format pixels into (a region of) an RGBA8 texture level.
void UploadPixels(GLuint texture, uint32_t level, D3DFormat format, int x, int y, uint32_t width,
                  uint32_t height, const uint8_t* bytes, uint32_t pitch)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const int bpp = D3DFormatBytesPerPixel(format);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, bpp ? static_cast<GLint>(pitch / bpp) : 0);
    std::vector<uint8_t> converted;
    GLenum layout = GL_BGRA, type = GL_UNSIGNED_BYTE;
    const void* data = bytes;
    switch (format) {
    case kFmtA8R8G8B8:
        break;
    case kFmtX8R8G8B8:
    case kFmtX1R5G5B5: {
        // The unused bits read as opaque.
        converted.assign(bytes, bytes + static_cast<size_t>(pitch) * height);
        for (uint32_t row = 0; row < height; ++row) {
            uint8_t* line = converted.data() + static_cast<size_t>(row) * pitch;
            for (uint32_t col = 0; col < width; ++col) {
                if (format == kFmtX8R8G8B8) line[col * 4 + 3] = 0xFF;
                else line[col * 2 + 1] |= 0x80;
            }
        }
        data = converted.data();
        if (format == kFmtX1R5G5B5) type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        break;
    }
    case kFmtR8G8B8: layout = GL_BGR; break;
    case kFmtR5G6B5: layout = GL_RGB; type = GL_UNSIGNED_SHORT_5_6_5; break;
    case kFmtA1R5G5B5: type = GL_UNSIGNED_SHORT_1_5_5_5_REV; break;
    case kFmtA4R4G4B4: type = GL_UNSIGNED_SHORT_4_4_4_4_REV; break;
    default: break;
    }
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), x, y, static_cast<GLsizei>(width),
                    static_cast<GLsizei>(height), layout, type, data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

GLenum BlendFactor(uint32_t blend)
{
    switch (blend) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum BlendEquation(uint32_t op)
{
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum CompareFunction(uint32_t cmp)
{
    switch (cmp) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum AddressMode(uint32_t address)
{
    switch (address) {
    case kTaddressMirror: return GL_MIRRORED_REPEAT;
    case kTaddressClamp: return GL_CLAMP_TO_EDGE;
    case kTaddressBorder: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
    }
}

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

D3DColorValue ColorOf(D3DColor color)
{
    return {((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f, (color & 0xFF) / 255.0f,
            ((color >> 24) & 0xFF) / 255.0f};
}

D3DMatrix Identity()
{
    D3DMatrix m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

enum Dirty : uint32_t {
    kDirtyFixed = 1u << 0,       // blend, depth, cull, scissor test, colour mask
    kDirtyStages = 1u << 1,      // texture stage 0, alpha test, fog, specular
    kDirtyTransforms = 1u << 2,
    kDirtyLights = 1u << 3,
    kDirtyMaterial = 1u << 4,
    kDirtyViewport = 1u << 5,
    kDirtySamplers = 1u << 6,
    kDirtyTexture = 1u << 7,
    kDirtyFramebuffer = 1u << 8,
    kDirtyAll = 0xFFFFFFFFu,
    // Everything a program keeps of its own: set again after a program change.
    kDirtyProgram = kDirtyViewport | kDirtyTransforms | kDirtyStages | kDirtyMaterial | kDirtyLights | kDirtySamplers |
                    kDirtyTexture,
};

// The choices a fixed-function program is built for, one byte each (the K_
// constants of the shader texts). Choices that cannot matter are left 0, so
// that draws differing only in them share a program.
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

// The program text's K_ definitions for a key.
std::string ProgramDefinitions(const ProgramKey& key)
{
    const auto& v = key.v;
    std::string text = "#version 330 core\n";
    auto flag = [&](const char* name, int field) { text += std::string("#define ") + name + (v[field] ? " true\n" : " false\n"); };
    auto number = [&](const char* name, int field) { text += std::string("#define ") + name + " " + std::to_string(v[field]) + "\n"; };
    flag("K_PRETRANSFORMED", ProgramKey::kPretransformed);
    flag("K_HAS_NORMAL", ProgramKey::kHasNormal);
    flag("K_HAS_DIFFUSE", ProgramKey::kHasDiffuse);
    flag("K_HAS_SPECULAR", ProgramKey::kHasSpecular);
    flag("K_LIGHTING", ProgramKey::kLighting);
    flag("K_SPECULAR_ENABLE", ProgramKey::kSpecularEnable);
    flag("K_FOG", ProgramKey::kFog);
    number("K_DIFFUSE_SOURCE", ProgramKey::kDiffuseSource);
    number("K_SPECULAR_SOURCE", ProgramKey::kSpecularSource);
    number("K_AMBIENT_SOURCE", ProgramKey::kAmbientSource);
    number("K_EMISSIVE_SOURCE", ProgramKey::kEmissiveSource);
    number("K_LIGHT_COUNT", ProgramKey::kLightCount);
    text += "#define K_LIGHT_TYPES ";
    for (int i = 0; i < 8; ++i) text += std::to_string(v[ProgramKey::kLightTypes + i]) + (i < 7 ? ", " : "\n");
    flag("K_HAS_TEXTURE0", ProgramKey::kHasTexture0);
    number("K_COLOR_OP", ProgramKey::kColorOp);
    number("K_COLOR_ARG1", ProgramKey::kColorArg1);
    number("K_COLOR_ARG2", ProgramKey::kColorArg2);
    number("K_ALPHA_OP", ProgramKey::kAlphaOp);
    number("K_ALPHA_ARG1", ProgramKey::kAlphaArg1);
    number("K_ALPHA_ARG2", ProgramKey::kAlphaArg2);
    flag("K_ALPHA_TEST", ProgramKey::kAlphaTest);
    number("K_ALPHA_FUNC", ProgramKey::kAlphaFunc);
    flag("K_SPECULAR_ADD", ProgramKey::kSpecularAdd);
    return text;
}

}  // namespace

struct D3D9Program {
    GLuint id = 0;
    struct Uniforms {
        GLint pretransformed, viewport, depthRange, world, view, projection, hasNormal, hasDiffuse, hasSpecular;
        GLint lighting, specularEnable, globalAmbient, diffuseSource, specularSource, ambientSource;
        GLint emissiveSource, materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
        GLint materialPower, lightCount, lightType, lightDiffuse, lightSpecular, lightAmbient, lightPosition;
        GLint lightDirection, lightAttenuation, lightSpot, fogEnableV, fogRange;
        GLint texture0, hasTexture0, colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
        GLint textureFactor, alphaTest, alphaFunc, alphaRef, specularAdd, fogEnableF, fogColor;
    } u{};
};

struct D3D9GlState {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::map<ProgramKey, D3D9Program> programs;   // built on first use, kept until the device goes
    const D3D9Program* program = nullptr;          // the one in use
    ProgramKey programKey;
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLuint drawFramebuffer = 0;
    GLuint readFramebuffer = 0;
    GLuint copyFramebuffer = 0;
    GLuint samplers[kMaxSamplers] = {};
    bool anisotropy = false;
    uint32_t dirty = kDirtyAll;
    uint32_t lastFvf = 0xFFFFFFFFu;
    uint32_t lastStride = 0;

    bool MakeCurrent() const { return SDL_GL_MakeCurrent(window, context) == 0; }
};

namespace {

// Keeps every shared object loaded so far (the OpenGL driver among them)
// loaded for the life of the process: re-creating the device does not reload
// the driver, and a leak checker can still name the driver's own blocks.
void PinLoadedLibraries()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0]) dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

GLuint CompileShader(GLenum kind, const std::string& definitions, const char* source, std::string& log)
{
    const GLuint shader = glCreateShader(kind);
    const char* texts[2] = {definitions.c_str(), source};
    glShaderSource(shader, 2, texts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char text[2048];
        glGetShaderInfoLog(shader, sizeof text, nullptr, text);
        log = text;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool BuildProgram(const ProgramKey& key, D3D9Program& program, std::string& log)
{
    const std::string definitions = ProgramDefinitions(key);
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, definitions, kFixedFunctionVertexShader, log);
    const GLuint fs = vs ? CompileShader(GL_FRAGMENT_SHADER, definitions, kFixedFunctionFragmentShader, log) : 0;
    if (!fs) {
        if (vs) glDeleteShader(vs);
        return false;
    }
    program.id = glCreateProgram();
    glAttachShader(program.id, vs);
    glAttachShader(program.id, fs);
    glLinkProgram(program.id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program.id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char text[2048];
        glGetProgramInfoLog(program.id, sizeof text, nullptr, text);
        log = text;
        glDeleteProgram(program.id);
        program.id = 0;
        return false;
    }
    auto at = [&](const char* name) { return glGetUniformLocation(program.id, name); };
    D3D9Program::Uniforms& u = program.u;
    u.pretransformed = at("u_pretransformed");
    u.viewport = at("u_viewport");
    u.depthRange = at("u_depthRange");
    u.world = at("u_world");
    u.view = at("u_view");
    u.projection = at("u_projection");
    u.hasNormal = at("u_hasNormal");
    u.hasDiffuse = at("u_hasDiffuse");
    u.hasSpecular = at("u_hasSpecular");
    u.lighting = at("u_lighting");
    u.specularEnable = at("u_specularEnable");
    u.globalAmbient = at("u_globalAmbient");
    u.diffuseSource = at("u_diffuseSource");
    u.specularSource = at("u_specularSource");
    u.ambientSource = at("u_ambientSource");
    u.emissiveSource = at("u_emissiveSource");
    u.materialDiffuse = at("u_materialDiffuse");
    u.materialAmbient = at("u_materialAmbient");
    u.materialSpecular = at("u_materialSpecular");
    u.materialEmissive = at("u_materialEmissive");
    u.materialPower = at("u_materialPower");
    u.lightCount = at("u_lightCount");
    u.lightType = at("u_lightType");
    u.lightDiffuse = at("u_lightDiffuse");
    u.lightSpecular = at("u_lightSpecular");
    u.lightAmbient = at("u_lightAmbient");
    u.lightPosition = at("u_lightPosition");
    u.lightDirection = at("u_lightDirection");
    u.lightAttenuation = at("u_lightAttenuation");
    u.lightSpot = at("u_lightSpot");
    u.fogEnableV = at("u_fogEnable");
    u.fogRange = at("u_fogRange");
    u.texture0 = at("u_texture0");
    u.hasTexture0 = at("u_hasTexture0");
    u.colorOp = at("u_colorOp");
    u.colorArg1 = at("u_colorArg1");
    u.colorArg2 = at("u_colorArg2");
    u.alphaOp = at("u_alphaOp");
    u.alphaArg1 = at("u_alphaArg1");
    u.alphaArg2 = at("u_alphaArg2");
    u.textureFactor = at("u_textureFactor");
    u.alphaTest = at("u_alphaTest");
    u.alphaFunc = at("u_alphaFunc");
    u.alphaRef = at("u_alphaRef");
    u.specularAdd = at("u_specularAdd");
    u.fogEnableF = u.fogEnableV;
    u.fogColor = at("u_fogColor");
    return true;
}

void AttachColour(GLuint framebuffer, GLenum target, GLuint texture)
{
    glBindFramebuffer(target, framebuffer);
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
}

// A vector of the view-transformed light.
D3DVector TransformPoint(const D3DMatrix& m, const D3DVector& v, float w)
{
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + w * m.m[3][2]};
}

}  // namespace

// ---- Surface ---------------------------------------------------------------

D3D9Surface::~D3D9Surface()
{
    if (owner_) return;   // texture levels share the texture's storage
    if (glTexture_) glDeleteTextures(1, &glTexture_);
}

D3DResult D3D9Surface::LockRect(D3DLockedRect& locked, const D3DRect* rect, uint32_t)
{
    if (device_) device_->FlushBatch();
    if (owner_) return owner_->LockRect(level_, locked, rect, 0);
    if (locked_ || memory_.empty()) return kD3DErrInvalidCall;
    const uint32_t pitch = RowPitch(format_, width_);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(width_) ||
            rect->bottom > static_cast<int32_t>(height_) || rect->left >= rect->right || rect->top >= rect->bottom) {
            return kD3DErrInvalidCall;
        }
        offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * D3DFormatBytesPerPixel(format_);
    }
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = memory_.data() + offset;
    locked_ = true;
    return kD3DOk;
}

D3DResult D3D9Surface::UnlockRect()
{
    if (owner_) return owner_->UnlockRect(level_);
    if (!locked_) return kD3DErrInvalidCall;
    locked_ = false;
    if (glTexture_ && device_ && device_->gl_->MakeCurrent()) {
        UploadPixels(glTexture_, 0, format_, 0, 0, width_, height_, memory_.data(), RowPitch(format_, width_));
    }
    return kD3DOk;
}

void D3D9Surface::Release()
{
    if (owner_) return;
    if (device_) device_->ForgetSurface(this);
    delete this;
}

// ---- Texture ---------------------------------------------------------------

D3D9Texture::~D3D9Texture()
{
    if (glTexture_) glDeleteTextures(1, &glTexture_);
}

D3DResult D3D9Texture::LockRect(uint32_t level, D3DLockedRect& locked, const D3DRect* rect, uint32_t)
{
    if (device_) device_->FlushBatch();   // held draws sample the texture as it is now
    if (level >= levels_.size() || renderTarget_) return kD3DErrInvalidCall;
    D3D9Surface& surface = *levels_[level];
    if (surface.locked_) return kD3DErrInvalidCall;
    const uint32_t pitch = RowPitch(format_, surface.width_);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(surface.width_) ||
            rect->bottom > static_cast<int32_t>(surface.height_) || rect->left >= rect->right ||
            rect->top >= rect->bottom) {
            return kD3DErrInvalidCall;
        }
        if (D3DFormatIsCompressed(format_)) {
            offset = static_cast<size_t>(rect->top / 4) * pitch + static_cast<size_t>(rect->left / 4) * (format_ == kFmtDxt1 ? 8 : 16);
        } else {
            offset = static_cast<size_t>(rect->top) * pitch + static_cast<size_t>(rect->left) * D3DFormatBytesPerPixel(format_);
        }
    }
    locked.pitch = static_cast<int32_t>(pitch);
    locked.bits = surface.memory_.data() + offset;
    surface.locked_ = true;
    // The rows the lock covers are sent again at the unlock (whole blocks of 4 for DXT).
    surface.dirtyTop_ = rect ? static_cast<uint32_t>(rect->top) : 0;
    surface.dirtyBottom_ = rect ? static_cast<uint32_t>(rect->bottom) : surface.height_;
    return kD3DOk;
}

D3DResult D3D9Texture::UnlockRect(uint32_t level)
{
    if (level >= levels_.size() || !levels_[level]->locked_) return kD3DErrInvalidCall;
    levels_[level]->locked_ = false;
    UploadLevel(level);
    return kD3DOk;
}

void D3D9Texture::UploadLevel(uint32_t level)
{
    if (!device_ || !device_->gl_->MakeCurrent()) return;
    D3D9Surface& surface = *levels_[level];
    if (D3DFormatIsCompressed(format_)) {
        glBindTexture(GL_TEXTURE_2D, glTexture_);
        glCompressedTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(surface.width_),
                                  static_cast<GLsizei>(surface.height_), CompressedFormat(format_),
                                  static_cast<GLsizei>(surface.memory_.size()), surface.memory_.data());
        return;
    }
    const uint32_t pitch = RowPitch(format_, surface.width_);
    const uint32_t top = std::min(surface.dirtyTop_, surface.height_);
    const uint32_t bottom = std::clamp(surface.dirtyBottom_, top, surface.height_);
    if (top == bottom) return;
    UploadPixels(glTexture_, level, format_, 0, static_cast<int>(top), surface.width_, bottom - top,
                 surface.memory_.data() + static_cast<size_t>(top) * pitch, pitch);
    surface.dirtyTop_ = 0;
    surface.dirtyBottom_ = surface.height_;
}

D3D9Surface* D3D9Texture::GetSurfaceLevel(uint32_t level)
{
    return level < levels_.size() ? levels_[level].get() : nullptr;
}

void D3D9Texture::Release()
{
    if (device_) device_->ForgetTexture(this);
    delete this;
}

// ---- Adapter object --------------------------------------------------------

D3D9Object* D3D9Object::Create()
{
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
    return new D3D9Object();
}

D3D9Object::~D3D9Object() = default;

void D3D9Object::Release()
{
    delete this;
}

static D3DFormat DesktopFormat()
{
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && SDL_BYTESPERPIXEL(mode.format) == 2) {
        return SDL_PIXELTYPE(mode.format) == SDL_PIXELTYPE_PACKED16 && SDL_BITSPERPIXEL(mode.format) == 15
                   ? kFmtX1R5G5B5
                   : kFmtR5G6B5;
    }
    return kFmtX8R8G8B8;
}

D3DResult D3D9Object::GetAdapterDisplayMode(uint32_t adapter, D3DDisplayMode& mode)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    SDL_DisplayMode sdl{};
    mode = D3DDisplayMode{};
    mode.format = DesktopFormat();
    if (SDL_GetDesktopDisplayMode(0, &sdl) == 0) {
        mode.width = static_cast<uint32_t>(sdl.w);
        mode.height = static_cast<uint32_t>(sdl.h);
        mode.refreshRate = static_cast<uint32_t>(sdl.refresh_rate);
    }
    return kD3DOk;
}

uint32_t D3D9Object::GetAdapterModeCount(uint32_t adapter, D3DFormat format)
{
    if (adapter != 0) return 0;
    const int count = SDL_GetNumDisplayModes(0);
    uint32_t matching = 0;
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
        const bool sixteen = SDL_BYTESPERPIXEL(mode.format) == 2;
        if ((format == kFmtX8R8G8B8 && !sixteen) || ((format == kFmtR5G6B5 || format == kFmtX1R5G5B5) && sixteen)) {
            ++matching;
        }
    }
    return matching;
}

D3DResult D3D9Object::CheckDeviceFormat(uint32_t adapter, D3DFormat, uint32_t usage, D3DResourceType type,
                                        D3DFormat format)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    if (usage & kUsageDepthStencil) return IsDepthFormat(format) ? kD3DOk : kD3DErrNotAvailable;
    if (usage & kUsageRenderTarget) {
        const bool drawable = format == kFmtX8R8G8B8 || format == kFmtA8R8G8B8 || format == kFmtR5G6B5 ||
                              format == kFmtX1R5G5B5 || format == kFmtA1R5G5B5 || format == kFmtA4R4G4B4;
        return drawable ? kD3DOk : kD3DErrNotAvailable;
    }
    if (type == kRtypeTexture || type == kRtypeSurface) {
        return IsColourFormat(format) || D3DFormatIsCompressed(format) ? kD3DOk : kD3DErrNotAvailable;
    }
    return kD3DErrNotAvailable;
}

D3DResult D3D9Object::CheckDepthStencilMatch(uint32_t adapter, D3DFormat, D3DFormat, D3DFormat depthFormat)
{
    return adapter == 0 && IsDepthFormat(depthFormat) ? kD3DOk : kD3DErrNotAvailable;
}

D3DResult D3D9Object::CheckDeviceMultiSampleType(uint32_t adapter, D3DFormat, bool, uint32_t type,
                                                 uint32_t* qualityLevels)
{
    // Multisampled surfaces are not offered: only type 0 (none) is accepted.
    if (qualityLevels) *qualityLevels = 1;
    return adapter == 0 && type == 0 ? kD3DOk : kD3DErrNotAvailable;
}

D3DResult D3D9Object::GetDeviceCaps(uint32_t adapter, D3DCaps& caps)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    caps = D3DCaps{};
    caps.vertexShaderVersion = 0;   // no shader model 2: the engine takes the fixed-function path
    caps.pixelShaderVersion = 0;
    caps.maxTextureWidth = caps.maxTextureHeight = 8192;
    caps.primitiveMiscCaps = 1u << 11;
    caps.maxActiveLights = kMaxLights;
    caps.maxAnisotropy = 16;
    return kD3DOk;
}

D3DResult D3D9Object::GetAdapterIdentifier(uint32_t adapter, D3DAdapterIdentifier& identifier)
{
    if (adapter != 0) return kD3DErrInvalidCall;
    identifier = D3DAdapterIdentifier{};
    std::snprintf(identifier.driver, sizeof identifier.driver, "OpenGL");
    const char* renderer = reinterpret_cast<const char*>(SDL_GL_GetCurrentContext() ? glGetString(GL_RENDERER) : nullptr);
    std::snprintf(identifier.description, sizeof identifier.description, "%s", renderer ? renderer : "OpenGL 3.3");
    return kD3DOk;
}

D3DResult D3D9Object::CreateDevice(uint32_t adapter, void* window, uint32_t, D3DPresentParameters& parameters,
                                   D3D9Device** device)
{
    *device = nullptr;
    if (adapter != 0 || !window) return kD3DErrInvalidCall;
    if (parameters.backBufferWidth == 0 || parameters.backBufferHeight == 0) return kD3DErrInvalidCall;
    if (parameters.backBufferFormat != kFmtX8R8G8B8 && parameters.backBufferFormat != kFmtR5G6B5 &&
        parameters.backBufferFormat != kFmtX1R5G5B5) {
        return kD3DErrNotAvailable;
    }
    auto* created = new D3D9Device();
    created->window_ = window;
    if (!created->Initialize(parameters)) {
        delete created;
        return kD3DErrNotAvailable;
    }
    *device = created;
    return kD3DOk;
}

// ---- Device ----------------------------------------------------------------

bool D3D9Device::Initialize(const D3DPresentParameters& parameters)
{
    // Vertex data goes to the driver in stores of megabytes every frame; a
    // software driver takes them from the C heap. Kept in the heap (not
    // mapped and unmapped each time) they cost no fresh pages per frame.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);
    gl_ = std::make_unique<D3D9GlState>();
    gl_->window = static_cast<SDL_Window*>(window_);
    gl_->context = SDL_GL_CreateContext(gl_->window);
    if (!gl_->context) return false;
    if (!gl_->MakeCurrent() || epoxy_gl_version() < 33) return false;
    PinLoadedLibraries();
    std::string log;
    D3D9Program first;
    if (!BuildProgram(ProgramKey{}, first, log)) {
        std::fprintf(stderr, "vaduvadoz: the fixed-function program does not build: %s\n", log.c_str());
        return false;
    }
    gl_->programs.emplace(ProgramKey{}, first);
    gl_->anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");
    glGenVertexArrays(1, &gl_->vao);
    glBindVertexArray(gl_->vao);
    glGenBuffers(1, &gl_->vertexBuffer);
    glGenBuffers(1, &gl_->indexBuffer);
    glGenFramebuffers(1, &gl_->drawFramebuffer);
    glGenFramebuffers(1, &gl_->readFramebuffer);
    glGenFramebuffers(1, &gl_->copyFramebuffer);
    glGenSamplers(kMaxSamplers, gl_->samplers);
    glFrontFace(GL_CCW);
    if (epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control")) {
        glClipControl(GL_LOWER_LEFT, GL_ZERO_TO_ONE);   // Direct3D's clip depth 0 .. w
    }

    caps_ = D3DCaps{};
    caps_.maxTextureWidth = caps_.maxTextureHeight = 8192;
    caps_.primitiveMiscCaps = 1u << 11;
    caps_.maxActiveLights = kMaxLights;
    caps_.maxAnisotropy = 16;

    D3D9Surface* back = nullptr;
    if (CreateRenderTarget(parameters.backBufferWidth, parameters.backBufferHeight, parameters.backBufferFormat, 0, 0,
                           true, &back) != kD3DOk) {
        return false;
    }
    backBuffer_.reset(back);
    renderTarget_ = back;

    // Direct3D 9's documented defaults.
    renderStates_[kRsZEnable] = parameters.enableAutoDepthStencil ? 1 : 0;
    renderStates_[kRsFillMode] = 3;
    renderStates_[kRsShadeMode] = 2;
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
    std::memcpy(&renderStates_[kRsFogEnd], &one, sizeof one);
    std::memcpy(&renderStates_[kRsFogDensity], &one, sizeof one);
    for (uint32_t s = 0; s < kMaxSamplers; ++s) {
        samplerStates_[s][kSampAddressU] = samplerStates_[s][kSampAddressV] = kTaddressWrap;
        samplerStates_[s][kSampMagFilter] = samplerStates_[s][kSampMinFilter] = kTexfPoint;
        samplerStates_[s][kSampMipFilter] = kTexfNone;
        samplerStates_[s][kSampMaxAnisotropy] = 1;
        stageStates_[s][kTssColorOp] = s == 0 ? kTopModulate : kTopDisable;
        stageStates_[s][kTssColorArg1] = kTaTexture;
        stageStates_[s][kTssColorArg2] = kTaCurrent;
        stageStates_[s][kTssAlphaOp] = s == 0 ? kTopSelectArg1 : kTopDisable;
        stageStates_[s][kTssAlphaArg1] = kTaTexture;
        stageStates_[s][kTssAlphaArg2] = kTaCurrent;
        stageStates_[s][kTssTexCoordIndex] = s;
    }
    world_ = view_ = projection_ = Identity();
    viewport_ = D3DViewport{0, 0, parameters.backBufferWidth, parameters.backBufferHeight, 0.0f, 1.0f};
    scissor_ = D3DRect{0, 0, static_cast<int32_t>(parameters.backBufferWidth),
                       static_cast<int32_t>(parameters.backBufferHeight)};
    presentInterval_ = parameters.presentationInterval;
    SetPresentInterval(presentInterval_);
    gl_->dirty = kDirtyAll;
    return true;
}

D3D9Device::~D3D9Device()
{
    if (!gl_) return;
    if (gl_->context && gl_->MakeCurrent()) {
        backBuffer_.reset();
        for (const auto& entry : gl_->programs) {
            if (entry.second.id) glDeleteProgram(entry.second.id);
        }
        glDeleteVertexArrays(1, &gl_->vao);
        glDeleteBuffers(1, &gl_->vertexBuffer);
        glDeleteBuffers(1, &gl_->indexBuffer);
        glDeleteFramebuffers(1, &gl_->drawFramebuffer);
        glDeleteFramebuffers(1, &gl_->readFramebuffer);
        glDeleteFramebuffers(1, &gl_->copyFramebuffer);
        glDeleteSamplers(kMaxSamplers, gl_->samplers);
    }
    if (gl_->context) SDL_GL_DeleteContext(gl_->context);
}

void D3D9Device::SetPresentInterval(uint32_t interval)
{
    presentInterval_ = interval;
    if (gl_ && gl_->MakeCurrent()) SDL_GL_SetSwapInterval(interval == kPresentIntervalImmediate ? 0 : 1);
}

void D3D9Device::ForgetSurface(D3D9Surface* surface)
{
    FlushBatch();
    if (renderTarget_ == surface) renderTarget_ = backBuffer_.get();
    if (depthSurface_ == surface) depthSurface_ = nullptr;
    gl_->dirty |= kDirtyFramebuffer;
    gl_->MakeCurrent();
}

void D3D9Device::ForgetTexture(D3D9Texture* texture)
{
    FlushBatch();
    for (D3D9Texture*& bound : textures_) {
        if (bound == texture) bound = nullptr;
    }
    if (renderTarget_ && renderTarget_->owner_ == texture) renderTarget_ = backBuffer_.get();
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
    if (renderTarget && (pool != kPoolDefault || D3DFormatIsCompressed(format))) return kD3DErrInvalidCall;
    if (!gl_->MakeCurrent()) return kD3DErrDeviceLost;
    uint32_t maxLevels = 1;
    for (uint32_t w = width, h = height; w > 1 || h > 1; w = std::max(1u, w / 2), h = std::max(1u, h / 2)) ++maxLevels;
    if (levels == 0 || levels > maxLevels) levels = maxLevels;
    if (renderTarget) levels = 1;

    auto* created = new D3D9Texture();
    created->device_ = this;
    created->width_ = width;
    created->height_ = height;
    created->format_ = format;
    created->pool_ = pool;
    created->renderTarget_ = renderTarget;
    glGenTextures(1, &created->glTexture_);
    glBindTexture(GL_TEXTURE_2D, created->glTexture_);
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
        surface->glTexture_ = created->glTexture_;
        if (!renderTarget) surface->memory_.assign(static_cast<size_t>(RowPitch(format, w)) * RowCount(format, h), 0);
        if (D3DFormatIsCompressed(format)) {
            glCompressedTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), CompressedFormat(format),
                                   static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                                   static_cast<GLsizei>(surface->memory_.size()), surface->memory_.data());
        } else {
            glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), GL_RGBA8, static_cast<GLsizei>(w),
                         static_cast<GLsizei>(h), 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        }
        created->levels_.push_back(std::move(surface));
    }
    if (!D3DFormatIsCompressed(format)) {
        for (uint32_t level = 0; level < levels && !renderTarget; ++level) created->UploadLevel(level);
    }
    if (glGetError() != GL_NO_ERROR) {
        delete created;
        return kD3DErrOutOfVideoMemory;
    }
    *texture = created;
    return kD3DOk;
}

// A surface with a single-level texture of its own, bound for its storage to be defined.
D3D9Surface* D3D9Device::NewTextureSurface(uint32_t width, uint32_t height, D3DFormat format)
{
    auto* created = new D3D9Surface();
    created->device_ = this;
    created->width_ = width;
    created->height_ = height;
    created->format_ = format;
    glGenTextures(1, &created->glTexture_);
    glBindTexture(GL_TEXTURE_2D, created->glTexture_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return created;
}

D3DResult D3D9Device::CreateRenderTarget(uint32_t width, uint32_t height, D3DFormat format, uint32_t multiSample,
                                         uint32_t, bool lockable, D3D9Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0 || multiSample != 0 || !IsColourFormat(format)) return kD3DErrInvalidCall;
    if (!gl_->MakeCurrent()) return kD3DErrDeviceLost;
    (void)lockable;   // every render target can be read back
    D3D9Surface* created = NewTextureSurface(width, height, format);
    created->renderTarget_ = true;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, nullptr);
    *surface = created;
    return kD3DOk;
}

D3DResult D3D9Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFormat format,
                                                uint32_t multiSample, uint32_t, bool, D3D9Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0 || multiSample != 0 || !IsDepthFormat(format)) return kD3DErrInvalidCall;
    if (!gl_->MakeCurrent()) return kD3DErrDeviceLost;
    D3D9Surface* created = NewTextureSurface(width, height, format);
    created->depth_ = true;
    const GLenum internal = format == kFmtD16 ? GL_DEPTH_COMPONENT16
                            : format == kFmtD32 ? GL_DEPTH_COMPONENT32F
                                                : GL_DEPTH_COMPONENT24;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), static_cast<GLsizei>(width),
                 static_cast<GLsizei>(height), 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    if (glGetError() != GL_NO_ERROR) {
        delete created;
        return kD3DErrOutOfVideoMemory;
    }
    *surface = created;
    return kD3DOk;
}

D3DResult D3D9Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFormat format, D3DPool pool,
                                                  D3D9Surface** surface)
{
    *surface = nullptr;
    if (width == 0 || height == 0 || (!IsColourFormat(format) && !D3DFormatIsCompressed(format))) {
        return kD3DErrInvalidCall;
    }
    auto* created = new D3D9Surface();
    created->device_ = this;
    created->width_ = width;
    created->height_ = height;
    created->format_ = format;
    created->pool_ = pool;
    created->memory_.assign(static_cast<size_t>(RowPitch(format, width)) * RowCount(format, height), 0);
    *surface = created;
    return kD3DOk;
}

D3DResult D3D9Device::GetBackBuffer(D3D9Surface** surface)
{
    *surface = backBuffer_.get();
    return backBuffer_ ? kD3DOk : kD3DErrInvalidCall;
}

D3DResult D3D9Device::ColorFill(D3D9Surface* surface, const D3DRect* rect, D3DColor color)
{
    FlushBatch();
    if (!surface || !surface->glTexture_ || surface->depth_ || !gl_->MakeCurrent()) return kD3DErrInvalidCall;
    const D3DRect whole{0, 0, static_cast<int32_t>(surface->width_), static_cast<int32_t>(surface->height_)};
    const D3DRect r = rect ? *rect : whole;
    AttachColour(gl_->copyFramebuffer, GL_DRAW_FRAMEBUFFER, surface->glTexture_);
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const D3DColorValue c = ColorOf(color);
    glClearColor(c.r, c.g, c.b, c.a);
    glClear(GL_COLOR_BUFFER_BIT);
    gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::StretchRect(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                  const D3DRect* destRect, D3DTextureFilter filter)
{
    FlushBatch();
    if (!source || !dest || !source->glTexture_ || !dest->glTexture_ || source->depth_ || dest->depth_ ||
        !gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    const D3DRect s = sourceRect ? *sourceRect
                                 : D3DRect{0, 0, static_cast<int32_t>(source->width_), static_cast<int32_t>(source->height_)};
    const D3DRect d = destRect ? *destRect
                               : D3DRect{0, 0, static_cast<int32_t>(dest->width_), static_cast<int32_t>(dest->height_)};
    AttachColour(gl_->readFramebuffer, GL_READ_FRAMEBUFFER, source->glTexture_);
    AttachColour(gl_->copyFramebuffer, GL_DRAW_FRAMEBUFFER, dest->glTexture_);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      filter == kTexfLinear ? GL_LINEAR : GL_NEAREST);
    gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::UpdateSurface(D3D9Surface* source, const D3DRect* sourceRect, D3D9Surface* dest,
                                    const int32_t* destPoint)
{
    FlushBatch();
    if (!source || !dest || source->memory_.empty() || !dest->glTexture_ || source->format_ != dest->format_ ||
        D3DFormatIsCompressed(source->format_) || !gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    const D3DRect s = sourceRect ? *sourceRect
                                 : D3DRect{0, 0, static_cast<int32_t>(source->width_), static_cast<int32_t>(source->height_)};
    const int32_t x = destPoint ? destPoint[0] : 0;
    const int32_t y = destPoint ? destPoint[1] : 0;
    if (s.left < 0 || s.top < 0 || s.right > static_cast<int32_t>(source->width_) ||
        s.bottom > static_cast<int32_t>(source->height_) || s.right <= s.left || s.bottom <= s.top || x < 0 || y < 0 ||
        x + (s.right - s.left) > static_cast<int32_t>(dest->width_) ||
        y + (s.bottom - s.top) > static_cast<int32_t>(dest->height_)) {
        return kD3DErrInvalidCall;
    }
    const uint32_t pitch = RowPitch(source->format_, source->width_);
    const uint8_t* start = source->memory_.data() + static_cast<size_t>(s.top) * pitch +
                           static_cast<size_t>(s.left) * D3DFormatBytesPerPixel(source->format_);
    UploadPixels(dest->glTexture_, dest->level_, source->format_, x, y, static_cast<uint32_t>(s.right - s.left),
                 static_cast<uint32_t>(s.bottom - s.top), start, pitch);
    return kD3DOk;
}

D3DResult D3D9Device::GetRenderTargetData(D3D9Surface* renderTarget, D3D9Surface* systemMemory)
{
    FlushBatch();
    if (!renderTarget || !systemMemory || !renderTarget->glTexture_ || systemMemory->memory_.empty() ||
        renderTarget->width_ != systemMemory->width_ || renderTarget->height_ != systemMemory->height_ ||
        (systemMemory->format_ != kFmtX8R8G8B8 && systemMemory->format_ != kFmtA8R8G8B8) || !gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    AttachColour(gl_->readFramebuffer, GL_READ_FRAMEBUFFER, renderTarget->glTexture_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, static_cast<GLsizei>(renderTarget->width_), static_cast<GLsizei>(renderTarget->height_), GL_BGRA,
                 GL_UNSIGNED_BYTE, systemMemory->memory_.data());
    gl_->dirty |= kDirtyFramebuffer;
    return kD3DOk;
}

D3DResult D3D9Device::GetFrontBufferData(D3D9Surface* systemMemory)
{
    FlushBatch();
    if (!systemMemory || systemMemory->memory_.empty() || systemMemory->format_ != kFmtA8R8G8B8 || !gl_->MakeCurrent()) {
        return kD3DErrInvalidCall;
    }
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(gl_->window, &width, &height);
    if (static_cast<uint32_t>(width) != systemMemory->width_ || static_cast<uint32_t>(height) != systemMemory->height_) {
        return kD3DErrInvalidCall;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_FRONT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    glReadBuffer(GL_BACK);
    // The window's rows run bottom-up; the surface's top-down.
    const size_t pitch = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::memcpy(systemMemory->memory_.data() + y * pitch, rows.data() + (height - 1 - y) * pitch, pitch);
    }
    gl_->dirty |= kDirtyFramebuffer;
    return glGetError() == GL_NO_ERROR ? kD3DOk : kD3DErrInvalidCall;
}

D3DResult D3D9Device::BeginScene()
{
    if (inScene_) return kD3DErrInvalidCall;
    inScene_ = true;
    return kD3DOk;
}

D3DResult D3D9Device::EndScene()
{
    FlushBatch();
    if (!inScene_) return kD3DErrInvalidCall;
    inScene_ = false;
    return kD3DOk;
}

void D3D9Device::BindDrawFramebuffer()
{
    glBindFramebuffer(GL_FRAMEBUFFER, gl_->drawFramebuffer);
    if (!(gl_->dirty & kDirtyFramebuffer)) return;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           renderTarget_ ? renderTarget_->glTexture_ : 0, renderTarget_ ? static_cast<GLint>(renderTarget_->level_) : 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depthSurface_ ? depthSurface_->glTexture_ : 0, 0);
    gl_->dirty &= ~kDirtyFramebuffer;
}

D3DResult D3D9Device::Clear(uint32_t count, const D3DRect* rects, uint32_t flags, D3DColor color, float z, uint32_t)
{
    FlushBatch();
    if (!gl_->MakeCurrent()) return kD3DErrDeviceLost;
    BindDrawFramebuffer();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        const D3DColorValue c = ColorOf(color);
        glClearColor(c.r, c.g, c.b, c.a);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & kClearZBuffer) && depthSurface_) {
        glClearDepth(z);
        glDepthMask(GL_TRUE);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (!mask) return kD3DOk;
    glEnable(GL_SCISSOR_TEST);
    auto clearArea = [&](const D3DRect& r) {
        const int32_t left = std::max<int32_t>(r.left, static_cast<int32_t>(viewport_.x));
        const int32_t top = std::max<int32_t>(r.top, static_cast<int32_t>(viewport_.y));
        const int32_t right = std::min<int32_t>(r.right, static_cast<int32_t>(viewport_.x + viewport_.width));
        const int32_t bottom = std::min<int32_t>(r.bottom, static_cast<int32_t>(viewport_.y + viewport_.height));
        if (right <= left || bottom <= top) return;
        glScissor(left, top, right - left, bottom - top);
        glClear(mask);
    };
    if (count == 0 || !rects) {
        clearArea(D3DRect{static_cast<int32_t>(viewport_.x), static_cast<int32_t>(viewport_.y),
                          static_cast<int32_t>(viewport_.x + viewport_.width),
                          static_cast<int32_t>(viewport_.y + viewport_.height)});
    } else {
        for (uint32_t i = 0; i < count; ++i) clearArea(rects[i]);
    }
    gl_->dirty |= kDirtyFixed;
    return kD3DOk;
}

void D3D9Device::Submit()
{
    FlushBatch();
    if (gl_->MakeCurrent()) glFlush();
}

D3DResult D3D9Device::Present(const D3DRect* sourceRect, const D3DRect* destRect)
{
    FlushBatch();
    if (!gl_->MakeCurrent() || !backBuffer_) return kD3DErrDeviceLost;
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(gl_->window, &windowWidth, &windowHeight);
    if (windowWidth <= 0 || windowHeight <= 0) return kD3DErrDeviceLost;
    const D3DRect s = sourceRect ? *sourceRect
                                 : D3DRect{0, 0, static_cast<int32_t>(backBuffer_->width_), static_cast<int32_t>(backBuffer_->height_)};
    const D3DRect d = destRect ? *destRect : D3DRect{0, 0, windowWidth, windowHeight};
    AttachColour(gl_->readFramebuffer, GL_READ_FRAMEBUFFER, backBuffer_->glTexture_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const bool stretched = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    // The window's rows run bottom-up: its row for the top of the picture is the last.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, windowHeight - d.top, d.right, windowHeight - d.bottom,
                      GL_COLOR_BUFFER_BIT, stretched ? GL_LINEAR : GL_NEAREST);
    SDL_GL_SwapWindow(gl_->window);
    gl_->dirty |= kDirtyFixed | kDirtyFramebuffer;
    return glGetError() == GL_NO_ERROR ? kD3DOk : kD3DErrDeviceLost;
}

D3DResult D3D9Device::SetRenderTarget(uint32_t index, D3D9Surface* surface)
{
    FlushBatch();
    if (index != 0 || !surface || !surface->renderTarget_) return kD3DErrInvalidCall;
    renderTarget_ = surface;
    viewport_ = D3DViewport{0, 0, surface->width_, surface->height_, 0.0f, 1.0f};
    scissor_ = D3DRect{0, 0, static_cast<int32_t>(surface->width_), static_cast<int32_t>(surface->height_)};
    gl_->dirty |= kDirtyFramebuffer | kDirtyViewport | kDirtyFixed;
    return kD3DOk;
}

D3DResult D3D9Device::SetDepthStencilSurface(D3D9Surface* surface)
{
    FlushBatch();
    if (surface && !surface->depth_) return kD3DErrInvalidCall;
    depthSurface_ = surface;
    gl_->dirty |= kDirtyFramebuffer | kDirtyFixed;
    return kD3DOk;
}

D3DResult D3D9Device::SetViewport(const D3DViewport& viewport)
{
    FlushBatch();
    if (!renderTarget_ || viewport.x + viewport.width > renderTarget_->width_ ||
        viewport.y + viewport.height > renderTarget_->height_ || viewport.minZ > viewport.maxZ) {
        return kD3DErrInvalidCall;
    }
    viewport_ = viewport;
    gl_->dirty |= kDirtyViewport;
    return kD3DOk;
}

D3DResult D3D9Device::GetViewport(D3DViewport& viewport) const
{
    viewport = viewport_;
    return kD3DOk;
}

D3DResult D3D9Device::SetScissorRect(const D3DRect& rect)
{
    FlushBatch();
    scissor_ = rect;
    gl_->dirty |= kDirtyFixed;
    return kD3DOk;
}

D3DResult D3D9Device::SetRenderState(D3DRenderState state, uint32_t value)
{
    if (state < kRsCount && renderStates_[state] != value) FlushBatch();
    if (state >= kRsCount) return kD3DErrInvalidCall;
    renderStates_[state] = value;
    statistics_.stateChanges += 1;
    gl_->dirty |= kDirtyFixed | kDirtyStages | kDirtyLights | kDirtyMaterial;
    return kD3DOk;
}

uint32_t D3D9Device::GetRenderState(D3DRenderState state) const
{
    return state < kRsCount ? renderStates_[state] : 0;
}

D3DResult D3D9Device::SetSamplerState(uint32_t sampler, D3DSamplerState state, uint32_t value)
{
    if (sampler >= kMaxSamplers || state >= kSampCount) return kD3DErrInvalidCall;
    if (samplerStates_[sampler][state] != value) FlushBatch();
    samplerStates_[sampler][state] = value;
    statistics_.stateChanges += 1;
    gl_->dirty |= kDirtySamplers;
    return kD3DOk;
}

D3DResult D3D9Device::SetTextureStageState(uint32_t stage, D3DTextureStageState state, uint32_t value)
{
    if (stage >= kMaxSamplers || state >= kTssCount) return kD3DErrInvalidCall;
    if (stageStates_[stage][state] != value) FlushBatch();
    stageStates_[stage][state] = value;
    statistics_.stateChanges += 1;
    gl_->dirty |= kDirtyStages;
    return kD3DOk;
}

D3DResult D3D9Device::SetTexture(uint32_t stage, D3D9Texture* texture)
{
    if (stage >= kMaxSamplers) return kD3DErrInvalidCall;
    if (textures_[stage] != texture) FlushBatch();
    textures_[stage] = texture;
    gl_->dirty |= kDirtyTexture;
    return kD3DOk;
}

D3DResult D3D9Device::SetFVF(uint32_t fvf)
{
    if (fvf != fvf_) FlushBatch();
    fvf_ = fvf;
    return kD3DOk;
}

D3DResult D3D9Device::SetTransform(D3DTransformState state, const D3DMatrix& matrix)
{
    if (state != kTsWorld) FlushBatch();   // draws held in the batch carry their world transform already
    switch (state) {
    case kTsWorld: world_ = matrix; break;
    case kTsView: view_ = matrix; gl_->dirty |= kDirtyLights; break;
    case kTsProjection: projection_ = matrix; break;
    default: return kD3DErrInvalidCall;
    }
    gl_->dirty |= kDirtyTransforms;
    return kD3DOk;
}

D3DResult D3D9Device::SetLight(uint32_t index, const D3DLight& light)
{
    FlushBatch();
    if (index >= kMaxLights) return kD3DErrInvalidCall;
    lights_[index] = light;
    gl_->dirty |= kDirtyLights;
    return kD3DOk;
}

D3DResult D3D9Device::LightEnable(uint32_t index, bool enable)
{
    FlushBatch();
    if (index >= kMaxLights) return kD3DErrInvalidCall;
    lightEnabled_[index] = enable;
    gl_->dirty |= kDirtyLights;
    return kD3DOk;
}

D3DResult D3D9Device::SetMaterial(const D3DMaterial& material)
{
    if (std::memcmp(&material_, &material, sizeof material) == 0) return kD3DOk;
    FlushBatch();
    material_ = material;
    gl_->dirty |= kDirtyMaterial;
    return kD3DOk;
}

void D3D9Device::ApplyPipelineState(uint32_t fvf)
{
    D3D9GlState& gl = *gl_;
    const D3D9Program::Uniforms& u = gl.program->u;
    const uint32_t* rs = renderStates_;
    const bool fvfChanged = fvf != gl.lastFvf;
    if (fvfChanged) gl.dirty |= kDirtyStages | kDirtyMaterial | kDirtyTransforms;
    const bool pretransformed = (fvf & kFvfPositionMask) == kFvfXyzRhw;

    if (gl.dirty & kDirtyFixed) {
        if (rs[kRsAlphaBlendEnable]) {
            glEnable(GL_BLEND);
            glBlendFunc(BlendFactor(rs[kRsSrcBlend]), BlendFactor(rs[kRsDestBlend]));
            glBlendEquation(BlendEquation(rs[kRsBlendOp]));
        } else {
            glDisable(GL_BLEND);
        }
        if (rs[kRsZEnable] == 1 && depthSurface_) {
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(CompareFunction(rs[kRsZFunc]));
        } else {
            glDisable(GL_DEPTH_TEST);
        }
        glDepthMask(rs[kRsZWriteEnable] ? GL_TRUE : GL_FALSE);
        float bias;
        std::memcpy(&bias, &rs[kRsDepthBias], sizeof bias);
        if (bias != 0.0f) {
            glEnable(GL_POLYGON_OFFSET_FILL);
            glPolygonOffset(0.0f, bias * 16777216.0f);
        } else {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
        if (rs[kRsCullMode] == kCullCcw || rs[kRsCullMode] == kCullCw) {
            glEnable(GL_CULL_FACE);
            glCullFace(rs[kRsCullMode] == kCullCcw ? GL_BACK : GL_FRONT);
        } else {
            glDisable(GL_CULL_FACE);
        }
        if (rs[kRsScissorTestEnable]) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(scissor_.left, scissor_.top, std::max(scissor_.right - scissor_.left, 0),
                      std::max(scissor_.bottom - scissor_.top, 0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        const uint32_t mask = rs[kRsColorWriteEnable];
        glColorMask(mask & 1 ? GL_TRUE : GL_FALSE, mask & 2 ? GL_TRUE : GL_FALSE, mask & 4 ? GL_TRUE : GL_FALSE,
                    mask & 8 ? GL_TRUE : GL_FALSE);
    }
    if (gl.dirty & kDirtyViewport) {
        glViewport(static_cast<GLint>(viewport_.x), static_cast<GLint>(viewport_.y),
                   static_cast<GLsizei>(viewport_.width), static_cast<GLsizei>(viewport_.height));
        glDepthRange(viewport_.minZ, viewport_.maxZ);
        glUniform4f(u.viewport, static_cast<float>(viewport_.x), static_cast<float>(viewport_.y),
                    static_cast<float>(viewport_.width), static_cast<float>(viewport_.height));
        glUniform2f(u.depthRange, 0.0f, 1.0f);   // depth range is applied by glDepthRange
    }
    if (gl.dirty & kDirtyTransforms) {
        glUniform1i(u.pretransformed, pretransformed);
        glUniformMatrix4fv(u.world, 1, GL_FALSE, &world_.m[0][0]);
        glUniformMatrix4fv(u.view, 1, GL_FALSE, &view_.m[0][0]);
        glUniformMatrix4fv(u.projection, 1, GL_FALSE, &projection_.m[0][0]);
    }
    const bool hasDiffuse = fvf & kFvfDiffuse, hasSpecular = fvf & kFvfSpecular;
    if (gl.dirty & kDirtyStages) {
        const uint32_t* t = stageStates_[0];
        glUniform1i(u.hasNormal, (fvf & kFvfNormal) != 0);
        glUniform1i(u.hasDiffuse, hasDiffuse);
        glUniform1i(u.hasSpecular, hasSpecular);
        glUniform1i(u.lighting, rs[kRsLighting] && !pretransformed);
        glUniform1i(u.specularEnable, rs[kRsSpecularEnable] != 0);
        glUniform1i(u.colorOp, static_cast<GLint>(t[kTssColorOp]));
        glUniform1i(u.colorArg1, static_cast<GLint>(t[kTssColorArg1] & 0xF));
        glUniform1i(u.colorArg2, static_cast<GLint>(t[kTssColorArg2] & 0xF));
        glUniform1i(u.alphaOp, static_cast<GLint>(t[kTssAlphaOp]));
        glUniform1i(u.alphaArg1, static_cast<GLint>(t[kTssAlphaArg1] & 0xF));
        glUniform1i(u.alphaArg2, static_cast<GLint>(t[kTssAlphaArg2] & 0xF));
        const D3DColorValue factor = ColorOf(rs[kRsTextureFactor]);
        glUniform4f(u.textureFactor, factor.r, factor.g, factor.b, factor.a);
        glUniform1i(u.alphaTest, rs[kRsAlphaTestEnable] != 0);
        glUniform1i(u.alphaFunc, static_cast<GLint>(rs[kRsAlphaFunc]));
        glUniform1f(u.alphaRef, static_cast<float>(rs[kRsAlphaRef] & 0xFF));
        glUniform1i(u.specularAdd, rs[kRsSpecularEnable] != 0);
        const bool fog = rs[kRsFogEnable] && (rs[kRsFogVertexMode] == kFogLinear || rs[kRsFogTableMode] == kFogLinear);
        glUniform1i(u.fogEnableV, fog);
        float start, end;
        std::memcpy(&start, &rs[kRsFogStart], sizeof start);
        std::memcpy(&end, &rs[kRsFogEnd], sizeof end);
        glUniform2f(u.fogRange, start, end);
        const D3DColorValue fogColor = ColorOf(rs[kRsFogColor]);
        glUniform4f(u.fogColor, fogColor.r, fogColor.g, fogColor.b, 1.0f);
        const D3DColorValue ambient = ColorOf(rs[kRsAmbient]);
        glUniform4f(u.globalAmbient, ambient.r, ambient.g, ambient.b, ambient.a);
    }
    if (gl.dirty & kDirtyMaterial) {
        // A vertex colour source needs the vertex to have that colour; otherwise the material serves.
        auto source = [&](D3DRenderState state) -> GLint {
            if (!rs[kRsColorVertex]) return 0;
            const uint32_t s = rs[state];
            if ((s == kMcsColor1 && !hasDiffuse) || (s == kMcsColor2 && !hasSpecular)) return 0;
            return static_cast<GLint>(s);
        };
        glUniform1i(u.diffuseSource, source(kRsDiffuseMaterialSource));
        glUniform1i(u.specularSource, source(kRsSpecularMaterialSource));
        glUniform1i(u.ambientSource, source(kRsAmbientMaterialSource));
        glUniform1i(u.emissiveSource, source(kRsEmissiveMaterialSource));
        glUniform4fv(u.materialDiffuse, 1, &material_.diffuse.r);
        glUniform4fv(u.materialAmbient, 1, &material_.ambient.r);
        glUniform4fv(u.materialSpecular, 1, &material_.specular.r);
        glUniform4fv(u.materialEmissive, 1, &material_.emissive.r);
        glUniform1f(u.materialPower, material_.power);
    }
    if (gl.dirty & kDirtyLights) {
        GLint types[kMaxLights];
        float diffuse[kMaxLights][4], specular[kMaxLights][4], ambient[kMaxLights][4];
        float position[kMaxLights][3], direction[kMaxLights][3], attenuation[kMaxLights][4], spot[kMaxLights][3];
        int count = 0;
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            if (!lightEnabled_[i]) continue;
            const D3DLight& l = lights_[i];
            types[count] = static_cast<GLint>(l.type);
            std::memcpy(diffuse[count], &l.diffuse, sizeof diffuse[count]);
            std::memcpy(specular[count], &l.specular, sizeof specular[count]);
            std::memcpy(ambient[count], &l.ambient, sizeof ambient[count]);
            const D3DVector p = TransformPoint(view_, l.position, 1.0f);
            D3DVector d = TransformPoint(view_, l.direction, 0.0f);
            const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
            if (length > 0) d = {d.x / length, d.y / length, d.z / length};
            position[count][0] = p.x; position[count][1] = p.y; position[count][2] = p.z;
            direction[count][0] = d.x; direction[count][1] = d.y; direction[count][2] = d.z;
            attenuation[count][0] = l.range;
            attenuation[count][1] = l.attenuation0;
            attenuation[count][2] = l.attenuation1;
            attenuation[count][3] = l.attenuation2;
            spot[count][0] = std::cos(l.theta * 0.5f);
            spot[count][1] = std::cos(l.phi * 0.5f);
            spot[count][2] = l.falloff;
            ++count;
        }
        glUniform1i(u.lightCount, count);
        if (count > 0) {
            glUniform1iv(u.lightType, count, types);
            glUniform4fv(u.lightDiffuse, count, &diffuse[0][0]);
            glUniform4fv(u.lightSpecular, count, &specular[0][0]);
            glUniform4fv(u.lightAmbient, count, &ambient[0][0]);
            glUniform3fv(u.lightPosition, count, &position[0][0]);
            glUniform3fv(u.lightDirection, count, &direction[0][0]);
            glUniform4fv(u.lightAttenuation, count, &attenuation[0][0]);
            glUniform3fv(u.lightSpot, count, &spot[0][0]);
        }
    }
    if (gl.dirty & (kDirtySamplers | kDirtyTexture)) {
        const uint32_t* s = samplerStates_[0];
        const GLuint sampler = gl.samplers[0];
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[kSampAddressU])));
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[kSampAddressV])));
        const D3DColorValue border = ColorOf(s[kSampBorderColor]);
        glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, &border.r);
        glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, s[kSampMagFilter] == kTexfPoint ? GL_NEAREST : GL_LINEAR);
        const bool linearMin = s[kSampMinFilter] != kTexfPoint;
        GLint minFilter = linearMin ? GL_LINEAR : GL_NEAREST;
        if (s[kSampMipFilter] == kTexfPoint) minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        if (s[kSampMipFilter] >= kTexfLinear) minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
        if (gl.anisotropy) {
            const bool anisotropic = s[kSampMinFilter] == kTexfAnisotropic || s[kSampMagFilter] == kTexfAnisotropic;
            glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                                anisotropic ? static_cast<float>(std::clamp<uint32_t>(s[kSampMaxAnisotropy], 1, 16)) : 1.0f);
        }
        glActiveTexture(GL_TEXTURE0);
        glBindSampler(0, sampler);
        glBindTexture(GL_TEXTURE_2D, textures_[0] ? textures_[0]->glTexture_ : 0);
        glUniform1i(u.texture0, 0);
        glUniform1i(u.hasTexture0, textures_[0] != nullptr);
    }
    gl.dirty = 0;
    gl.lastFvf = fvf;
}

// Uses the program built for the choices of this draw, building it the
// first time; a program change makes every uniform group dirty.
bool D3D9Device::SelectProgram(uint32_t fvf)
{
    const uint32_t* rs = renderStates_;
    const uint32_t* t = stageStates_[0];
    const bool pretransformed = (fvf & kFvfPositionMask) == kFvfXyzRhw;
    const bool hasDiffuse = fvf & kFvfDiffuse, hasSpecular = fvf & kFvfSpecular;
    const bool lighting = rs[kRsLighting] && !pretransformed;
    auto small = [](uint32_t value) { return static_cast<uint8_t>(std::min<uint32_t>(value, 255)); };
    ProgramKey key;
    auto& v = key.v;
    v[ProgramKey::kPretransformed] = pretransformed;
    v[ProgramKey::kHasNormal] = (fvf & kFvfNormal) != 0;
    v[ProgramKey::kHasDiffuse] = hasDiffuse;
    v[ProgramKey::kHasSpecular] = hasSpecular;
    v[ProgramKey::kFog] = rs[kRsFogEnable] && (rs[kRsFogVertexMode] == kFogLinear || rs[kRsFogTableMode] == kFogLinear);
    if (lighting) {
        v[ProgramKey::kLighting] = 1;
        v[ProgramKey::kSpecularEnable] = rs[kRsSpecularEnable] != 0;
        // A vertex colour source needs the vertex to have that colour; otherwise the material serves.
        auto source = [&](D3DRenderState state) -> uint8_t {
            if (!rs[kRsColorVertex]) return 0;
            const uint32_t s = rs[state];
            if ((s == kMcsColor1 && !hasDiffuse) || (s == kMcsColor2 && !hasSpecular)) return 0;
            return small(s);
        };
        v[ProgramKey::kDiffuseSource] = source(kRsDiffuseMaterialSource);
        v[ProgramKey::kSpecularSource] = source(kRsSpecularMaterialSource);
        v[ProgramKey::kAmbientSource] = source(kRsAmbientMaterialSource);
        v[ProgramKey::kEmissiveSource] = source(kRsEmissiveMaterialSource);
        uint8_t count = 0;
        for (uint32_t i = 0; i < kMaxLights; ++i) {
            if (lightEnabled_[i]) v[ProgramKey::kLightTypes + count++] = small(lights_[i].type);
        }
        v[ProgramKey::kLightCount] = count;
    }
    v[ProgramKey::kHasTexture0] = textures_[0] != nullptr;
    v[ProgramKey::kColorOp] = small(t[kTssColorOp]);
    if (t[kTssColorOp] != kTopDisable) {
        v[ProgramKey::kColorArg1] = small(t[kTssColorArg1] & 0xF);
        v[ProgramKey::kColorArg2] = small(t[kTssColorArg2] & 0xF);
        v[ProgramKey::kAlphaOp] = small(t[kTssAlphaOp]);
        v[ProgramKey::kAlphaArg1] = small(t[kTssAlphaArg1] & 0xF);
        v[ProgramKey::kAlphaArg2] = small(t[kTssAlphaArg2] & 0xF);
    }
    if (rs[kRsAlphaTestEnable]) {
        v[ProgramKey::kAlphaTest] = 1;
        v[ProgramKey::kAlphaFunc] = small(rs[kRsAlphaFunc]);
    }
    v[ProgramKey::kSpecularAdd] = rs[kRsSpecularEnable] != 0;

    D3D9GlState& gl = *gl_;
    if (gl.program && key == gl.programKey) return true;
    auto found = gl.programs.find(key);
    if (found == gl.programs.end()) {
        // A program that does not build is kept as id 0: said once, its draws refused.
        D3D9Program program;
        std::string log;
        if (!BuildProgram(key, program, log)) {
            std::fprintf(stderr, "vaduvadoz: a fixed-function program does not build: %s\n", log.c_str());
        }
        found = gl.programs.emplace(key, program).first;
    }
    if (found->second.id == 0) return false;
    gl.program = &found->second;
    gl.programKey = key;
    glUseProgram(gl.program->id);
    gl.dirty |= kDirtyProgram;
    return true;
}

bool D3D9Device::PrepareDraw(uint32_t fvf, uint32_t stride, const void* vertices, uint32_t vertexCount)
{
    if (!gl_->MakeCurrent() || !renderTarget_ || !vertices || vertexCount == 0) return false;
    BindDrawFramebuffer();
    if (!SelectProgram(fvf)) return false;
    glBindVertexArray(gl_->vao);
    ApplyPipelineState(fvf);

    glBindBuffer(GL_ARRAY_BUFFER, gl_->vertexBuffer);
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(stride) * vertexCount;
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);   // a fresh store each draw
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);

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
    optional(2, fvf & kFvfDiffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    optional(3, fvf & kFvfSpecular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4);
    const uint32_t texCount = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    optional(4, texCount >= 1, 2, GL_FLOAT, GL_FALSE, 8);
    optional(5, texCount >= 2, 2, GL_FLOAT, GL_FALSE, 8);
    return true;
}

D3DResult D3D9Device::DrawPrimitiveUP(D3DPrimitiveType type, uint32_t primitiveCount, const void* vertices,
                                      uint32_t stride)
{
    FlushBatch();
    const uint32_t count = VertexCount(type, primitiveCount);
    if (count == 0 || stride == 0) return kD3DErrInvalidCall;
    if (!PrepareDraw(fvf_, stride, vertices, count)) return kD3DErrInvalidCall;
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
    if (count == 0 || stride == 0 || !indices || !vertices) return kD3DErrInvalidCall;
    const uint32_t used = minIndex + vertexCount;
    if (type == kPtTriangleList && (fvf_ & kFvfPositionMask) == kFvfXyz && stride >= 12) {
        AppendToBatch(count, indices, vertices, used, stride);
        statistics_.primitives += primitiveCount;
        return kD3DOk;
    }
    FlushBatch();
    if (!PrepareDraw(fvf_, stride, vertices, used)) return kD3DErrInvalidCall;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(count) * 2, indices, GL_STREAM_DRAW);
    glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(count), GL_UNSIGNED_SHORT, nullptr);
    statistics_.drawCalls += 1;
    statistics_.primitives += primitiveCount;
    return kD3DOk;
}

// Indexed triangle lists of untransformed vertices are held back and drawn
// together: each one's positions (and normals) are moved by its world
// transform here, exactly as the vertex program would, and the whole batch
// is drawn once with an identity world transform when any other state
// changes. One device draw per model instance would cost more than the
// drawing itself on a software rasteriser.
void D3D9Device::AppendToBatch(uint32_t count, const uint16_t* indices, const void* vertices, uint32_t vertexCount, uint32_t stride)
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
    for (uint32_t i = 0; i < count; ++i) batch_.indices.push_back(static_cast<uint32_t>(base + indices[i]));
}

void D3D9Device::FlushBatch()
{
    if (!batch_.active) return;
    batch_.active = false;
    const uint32_t vertexCount = static_cast<uint32_t>(batch_.vertices.size() / batch_.stride);
    const D3DMatrix world = world_;
    world_ = D3DMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    gl_->dirty |= kDirtyTransforms;
    if (PrepareDraw(batch_.fvf, batch_.stride, batch_.vertices.data(), vertexCount)) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gl_->indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(batch_.indices.size() * 4), batch_.indices.data(), GL_STREAM_DRAW);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch_.indices.size()), GL_UNSIGNED_INT, nullptr);
        statistics_.drawCalls += 1;
    }
    world_ = world;
    gl_->dirty |= kDirtyTransforms;
    batch_.vertices.clear();
    batch_.indices.clear();
}
