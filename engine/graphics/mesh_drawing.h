// mesh_drawing.h - the lit 3D half of the device in the engine's own terms:
// the three transforms, the light slots, the surface colours, a picture as
// a mesh's texture, and indexed triangle lists of the caller's vertices.
//
// The model and camera floor above (engine/model) keeps the scene's state
// and sends it through these; each reaches the device only while one
// exists, and none flushes the 2D batch unless it says so.
#pragma once

#include <cstdint>

#include "engine/core/handle.h"

enum class TransformSlot { World, View, Projection };
// m: four rows of four, row vectors times the matrix (the model floor's Matrix4).
void SendTransform(TransformSlot slot, const float (&m)[4][4]);

struct Rgba {
    float r, g, b, a;
};

enum class LightKind : uint32_t { Point = 1, Spot = 2, Directional = 3 };
struct LightSource {
    LightKind kind;
    Rgba diffuse, specular, ambient;
    float position[3], direction[3];
    float range, falloff, attenuation0, attenuation1, attenuation2;
    float theta, phi;   // a spot's inner and outer cone angles
};
constexpr int kLightSlots = 8;
void SetLightSlot(int slot, const LightSource& light);   // slot 0 .. kLightSlots - 1
void EnableLightSlot(int slot, bool enabled);

// How the lit surfaces that follow take the light.
struct SurfaceColours {
    Rgba diffuse, ambient, specular, emissive;
    float power;
};
void SetSurfaceColours(const SurfaceColours& colours);

// Fog modes of SetFogCached (frame.h).
constexpr uint32_t kFogModeLinear = 3;

// The surfaces that follow blend by their alpha over what is drawn (source
// alpha, inverse source alpha, added), or replace it.
void SetAlphaBlendCached(bool blend);

// The first texture piece of an image textures the meshes that follow, its
// colour times the vertex colour, cut by an alpha test only where one of
// its texels can fail it; image -1 (or one without a texture) draws the
// vertex colour alone. uScale and vScale: the part of the texture the
// picture covers, 1 without a texture.
void SetMeshTexture(Handle image, float& uScale, float& vScale);

// Draws triangleCount triangles of 16-bit indices into vertexCount vertices
// of the vertex format last set (SetFvfCached), vertexStride bytes apart.
void DrawIndexedTriangles(const void* vertices, uint32_t vertexCount, uint32_t vertexStride, const uint16_t* indices,
                          uint32_t triangleCount);
