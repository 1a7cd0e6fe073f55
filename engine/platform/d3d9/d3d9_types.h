// d3d9_types.h - the values and records of the Direct3D-9-shaped device.
//
// Numbers are Direct3D 9's own (formats, render states, sampler and texture
// stage states, blend factors), written out here from the public
// documentation so that the engine above can speak them unchanged.
#pragma once

#include <cstdint>

using D3DResult = int32_t;
constexpr D3DResult kD3DOk = 0;
// Failures are negative, being the unsigned code read as a signed 32-bit number: 0x8876086C is
// 2289436780, and less 2^32 that gives -2005530516. Comparing with zero therefore tells success
// from failure.
constexpr D3DResult kD3DErrInvalidCall = -2005530516;      // 0x8876086C
constexpr D3DResult kD3DErrNotAvailable = -2005530518;     // 0x8876086A
constexpr D3DResult kD3DErrOutOfVideoMemory = -2005532292; // 0x8876017C
// The create calls that need GL return this when the context cannot be made current.
constexpr D3DResult kD3DErrDeviceLost = -2005530520;       // 0x88760868
constexpr D3DResult kD3DErrDeviceNotReset = -2005530519;   // 0x88760869
constexpr D3DResult kD3DErrDriverInternalError = -2005530585;   // 0x88760827

using D3DColor = uint32_t;   // ARGB, blue in the low byte

// Channels are named from the highest bits to the lowest, so an A8R8G8B8 pixel lies in
// little-endian memory as the bytes blue, green, red, alpha. An X marks bits that carry no data.
enum D3DFormat : uint32_t {
    kFmtUnknown = 0,
    kFmtR8G8B8 = 20,
    kFmtA8R8G8B8 = 21,
    kFmtX8R8G8B8 = 22,
    kFmtR5G6B5 = 23,
    kFmtX1R5G5B5 = 24,
    kFmtA1R5G5B5 = 25,
    kFmtA4R4G4B4 = 26,
    kFmtD32 = 71,
    kFmtD24S8 = 75,
    kFmtD24X8 = 77,
    kFmtD16 = 80,
    // The compressed formats are four-character codes with the first letter in the low byte: 0x44
    // 'D', 0x58 'X', 0x54 'T', 0x31 '1'.
    kFmtDxt1 = 0x31545844,   // 'DXT1'
    kFmtDxt2 = 0x32545844,
    kFmtDxt3 = 0x33545844,
    kFmtDxt4 = 0x34545844,
    kFmtDxt5 = 0x35545844,
};

enum D3DPool : uint32_t { kPoolDefault = 0, kPoolManaged = 1, kPoolSystemMem = 2, kPoolScratch = 3 };
// These are bits to be combined, so test them with a mask, as CreateTexture does.
enum D3DUsage : uint32_t { kUsageRenderTarget = 1, kUsageDepthStencil = 2 };
enum D3DResourceType : uint32_t { kRtypeSurface = 1, kRtypeTexture = 3 };

// A list uses separate vertices for each primitive, while strips and fans share them: 4 triangles
// take 12 vertices as a list but 6 as a strip or fan.
enum D3DPrimitiveType : uint32_t {
    kPtPointList = 1,
    kPtLineList = 2,
    kPtLineStrip = 3,
    kPtTriangleList = 4,
    kPtTriangleStrip = 5,
    kPtTriangleFan = 6,
};

// Flexible vertex format bits.
enum D3DFvf : uint32_t {
    kFvfXyz = 0x002,
    // Positions of this kind are already in screen space, with the reciprocal of w as fourth
    // component, and skip the transforms.
    kFvfXyzRhw = 0x004,
    // The position is a field of several bits, so mask first and compare the whole value.
    // Direct3D's 0x006 is a blended position that contains the bits of both kinds above.
    kFvfPositionMask = 0x00E,
    kFvfNormal = 0x010,
    kFvfDiffuse = 0x040,
    kFvfSpecular = 0x080,
    kFvfTexCountMask = 0xF00,
    // A shift and not a flag: the format 0x142 is a position, a diffuse colour and (0x142 & 0xF00)
    // >> 8 = 1 set of texture coordinates.
    kFvfTexCountShift = 8,
};

enum D3DRenderState : uint32_t {
    kRsZEnable = 7,
    kRsFillMode = 8,
    kRsShadeMode = 9,
    kRsZWriteEnable = 14,
    kRsAlphaTestEnable = 15,
    kRsSrcBlend = 19,
    kRsDestBlend = 20,
    kRsCullMode = 22,
    kRsZFunc = 23,
    kRsAlphaRef = 24,
    kRsAlphaFunc = 25,
    kRsDitherEnable = 26,
    kRsAlphaBlendEnable = 27,
    kRsFogEnable = 28,
    kRsSpecularEnable = 29,
    kRsFogColor = 34,
    kRsFogTableMode = 35,
    // Fog start, end and density, like the depth bias, are floats whose bits travel in the 32-bit
    // state value: 1.0 arrives as 0x3F800000 and must be reinterpreted, not converted.
    kRsFogStart = 36,
    kRsFogEnd = 37,
    kRsFogDensity = 38,
    kRsTextureFactor = 60,
    kRsLighting = 137,
    kRsAmbient = 139,
    kRsFogVertexMode = 140,
    kRsColorVertex = 141,
    kRsLocalViewer = 142,
    kRsNormalizeNormals = 143,
    kRsDiffuseMaterialSource = 145,
    kRsSpecularMaterialSource = 146,
    kRsAmbientMaterialSource = 147,
    kRsEmissiveMaterialSource = 148,
    kRsColorWriteEnable = 168,
    kRsBlendOp = 171,
    kRsScissorTestEnable = 174,
    kRsDepthBias = 195,
    // Larger than every state number above, so a table of this many entries can be indexed by
    // state directly.
    kRsCount = 256,
};

// The name tells which winding is removed, not which is kept.
enum D3DCull : uint32_t { kCullNone = 1, kCullCw = 2, kCullCcw = 3 };
enum D3DFillMode : uint32_t { kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3 };
enum D3DShadeMode : uint32_t { kShadeFlat = 1, kShadeGouraud = 2 };
enum D3DCmp : uint32_t {
    // Numbered on from 1 up to 8 for always, in the same order as OpenGL's comparison functions,
    // which start at GL_NEVER.
    kCmpNever = 1, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways,
};
// The values count up from 1 by position, ending at 11, so a name put in the middle would shift
// all that follow it.
enum D3DBlend : uint32_t {
    kBlendZero = 1, kBlendOne, kBlendSrcColor, kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha, kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor, kBlendSrcAlphaSat,
};
// Subtract is source minus destination, and the reversed form is destination minus source.
enum D3DBlendOp : uint32_t { kBlendOpAdd = 1, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax };
enum D3DFogMode : uint32_t { kFogNone = 0, kFogExp, kFogExp2, kFogLinear };
enum D3DMaterialSource : uint32_t { kMcsMaterial = 0, kMcsColor1 = 1, kMcsColor2 = 2 };

enum D3DSamplerState : uint32_t {
    kSampAddressU = 1,
    kSampAddressV = 2,
    kSampBorderColor = 4,
    kSampMagFilter = 5,
    kSampMinFilter = 6,
    kSampMipFilter = 7,
    kSampMaxAnisotropy = 10,
    kSampCount = 14,
};
enum D3DTextureAddress : uint32_t { kTaddressWrap = 1, kTaddressMirror, kTaddressClamp, kTaddressBorder };
// None has meaning for the mip filter, where it turns mipmapping off.
enum D3DTextureFilter : uint32_t { kTexfNone = 0, kTexfPoint, kTexfLinear, kTexfAnisotropic };

enum D3DTextureStageState : uint32_t {
    kTssColorOp = 1,
    kTssColorArg1 = 2,
    kTssColorArg2 = 3,
    kTssAlphaOp = 4,
    kTssAlphaArg1 = 5,
    kTssAlphaArg2 = 6,
    kTssTexCoordIndex = 11,
    kTssCount = 33,
};
// Modulate2x doubles the product and clamps it at 1: 0.5 * 0.75 gives 0.75 instead of 0.375.
enum D3DTextureOp : uint32_t { kTopDisable = 1, kTopSelectArg1, kTopSelectArg2, kTopModulate, kTopModulate2x };
enum D3DTextureArg : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2, kTaTFactor = 3, kTaSpecular = 4 };

// The world matrix has number 256, far from the other two, so a table indexed by these numbers
// would need at least 257 entries.
enum D3DTransformState : uint32_t { kTsView = 2, kTsProjection = 3, kTsWorld = 256 };
enum D3DClearFlags : uint32_t { kClearTarget = 1, kClearZBuffer = 2, kClearStencil = 4 };
enum D3DLightType : uint32_t { kLightPoint = 1, kLightSpot = 2, kLightDirectional = 3 };

constexpr uint32_t kPresentIntervalOne = 1;
// The top bit alone, a flag and not an interval to count with; it needs the unsigned type.
constexpr uint32_t kPresentIntervalImmediate = 0x80000000u;
constexpr uint32_t kMaxLights = 8;
constexpr uint32_t kMaxSamplers = 8;

struct D3DRect {
    // Right and bottom are exclusive, so the height is bottom - top. The fields are signed, and
    // the lock calls check the rectangle before casting them to unsigned.
    int32_t left, top, right, bottom;
};
struct D3DViewport {
    uint32_t x, y, width, height;
    float minZ, maxZ;
};
struct D3DMatrix {
    // Translation sits in m[3][0] to m[3][2]. The same 16 floats read column by column are the
    // matrix GLSL needs for column vectors, so no transpose is called for.
    float m[4][4];   // row-major, row vectors: v' = v M
};
struct D3DColorValue {
    float r, g, b, a;
};
struct D3DVector {
    float x, y, z;
};
struct D3DLight {
    uint32_t type;
    D3DColorValue diffuse, specular, ambient;
    D3DVector position, direction;
    // Theta and phi are the spot light's full inner and outer cone angles in radians.
    float range, falloff, attenuation0, attenuation1, attenuation2, theta, phi;
};
struct D3DMaterial {
    D3DColorValue diffuse, ambient, specular, emissive;
    float power;
};
struct D3DDisplayMode {
    uint32_t width, height, refreshRate;
    D3DFormat format;
};
struct D3DPresentParameters {
    uint32_t backBufferWidth, backBufferHeight;
    D3DFormat backBufferFormat;
    uint32_t backBufferCount;
    uint32_t multiSampleType, multiSampleQuality;
    uint32_t swapEffect;
    void* deviceWindow;
    int32_t windowed;
    int32_t enableAutoDepthStencil;
    D3DFormat autoDepthStencilFormat;
    uint32_t flags;
    uint32_t fullScreenRefreshRate;
    uint32_t presentationInterval;
};
struct D3DCaps {
    uint32_t vertexShaderVersion;   // 0: none
    uint32_t pixelShaderVersion;
    uint32_t maxTextureWidth, maxTextureHeight;
    uint32_t primitiveMiscCaps;     // bit 11: separate blend operations
    uint32_t maxActiveLights;
    uint32_t maxAnisotropy;
};
struct D3DAdapterIdentifier {
    char driver[512];
    char description[512];
};
struct D3DLockedRect {
    // Bytes from one row to the next, or from one row of 4x4 blocks to the next for DXT formats.
    // Row y of the locked area starts at bits + y * pitch.
    int32_t pitch;
    void* bits;
};

// Bytes per pixel of an uncompressed format, 0 for compressed or unknown ones.
int D3DFormatBytesPerPixel(D3DFormat format);
// False also covers kFmtUnknown and the depth formats, so it does not by itself make a format
// usable for colour; the create calls test that separately.
bool D3DFormatIsCompressed(D3DFormat format);
