// mesh_drawing.cpp - transforms, lights, surface colours, mesh textures and
// indexed triangles sent to the device.
#include "engine/graphics/mesh_drawing.h"

#include <cstring>

#include "engine/graphics/device_d3d9.h"
#include "engine/graphics/frame.h"

// Feeds mesh drawing state and geometry to Direct3D 9. Transforms, lights and materials are
// converted to device structures and sent directly, and those calls do nothing while there is no
// device. Blending and texture setup go through the cached state setters instead. The device keeps
// its state between draws, so everything a mesh needs must be set before DrawIndexedTriangles,
// which passes only geometry.
static_assert(kLightSlots == static_cast<int>(kMaxLights));
static_assert(kFogModeLinear == kFogLinear);
// SetLightSlot casts the light kind straight to the device's type number, so these values must
// stay equal.
static_assert(static_cast<uint32_t>(LightKind::Point) == kLightPoint && static_cast<uint32_t>(LightKind::Spot) == kLightSpot &&
              static_cast<uint32_t>(LightKind::Directional) == kLightDirectional);

namespace {

D3DColorValue DeviceColour(const Rgba& c)
{
    return D3DColorValue{c.r, c.g, c.b, c.a};
}

D3DVector DeviceVector(const float (&v)[3])
{
    return D3DVector{v[0], v[1], v[2]};
}

}  // namespace

void SendTransform(TransformSlot slot, const float (&m)[4][4])
{
    D3D9Device* device = Graphics().device;
    if (!device) return;
    D3DMatrix d;
    // The matrix is copied as raw bytes, so a size mismatch would read or write past one of the
    // two.
    static_assert(sizeof d == sizeof m);
    std::memcpy(&d, &m, sizeof d);
    // Any slot other than World or View ends up as the projection.
    const D3DTransformState state = slot == TransformSlot::World ? kTsWorld : slot == TransformSlot::View ? kTsView : kTsProjection;
    device->SetTransform(state, d);
}

void SetLightSlot(int slot, const LightSource& light)
{
    D3D9Device* device = Graphics().device;
    if (!device || slot < 0 || slot >= kLightSlots) return;
    D3DLight d{};
    d.type = static_cast<uint32_t>(light.kind);
    d.diffuse = DeviceColour(light.diffuse);
    d.specular = DeviceColour(light.specular);
    d.ambient = DeviceColour(light.ambient);
    d.position = DeviceVector(light.position);
    d.direction = DeviceVector(light.direction);
    d.range = light.range;
    d.falloff = light.falloff;
    d.attenuation0 = light.attenuation0, d.attenuation1 = light.attenuation1, d.attenuation2 = light.attenuation2;
    d.theta = light.theta;
    d.phi = light.phi;
    // This only stores the light's properties; EnableLightSlot decides whether the slot
    // contributes to lighting.
    device->SetLight(static_cast<uint32_t>(slot), d);
}

void EnableLightSlot(int slot, bool enabled)
{
    D3D9Device* device = Graphics().device;
    if (!device || slot < 0 || slot >= kLightSlots) return;
    device->LightEnable(static_cast<uint32_t>(slot), enabled);
}

void SetSurfaceColours(const SurfaceColours& c)
{
    D3D9Device* device = Graphics().device;
    if (!device) return;
    device->SetMaterial(D3DMaterial{DeviceColour(c.diffuse), DeviceColour(c.ambient), DeviceColour(c.specular),
                                    DeviceColour(c.emissive), c.power});
}

void SetAlphaBlendCached(bool blend)
{
    // Blended result is source * alpha + destination * (1 - alpha). Turning blending off leaves
    // the factors as they are, since they have no effect then.
    if (blend) {
        SetRenderStateCached(kRsAlphaBlendEnable, 1);
        SetRenderStateCached(kRsSrcBlend, kBlendSrcAlpha);
        SetRenderStateCached(kRsDestBlend, kBlendInvSrcAlpha);
        SetRenderStateCached(kRsBlendOp, kBlendOpAdd);
    } else {
        SetRenderStateCached(kRsAlphaBlendEnable, 0);
    }
}

void SetMeshTexture(Handle image, float& uScale, float& vScale)
{
    // Both scales get a value on every path, so an image without a usable texture leaves
    // coordinates unchanged.
    uScale = vScale = 1;
    const ImageRecord* record = image == kInvalidHandle ? nullptr : GetImageRecord(image);
    const TextureSet* set = record ? record->textureSet : nullptr;
    if (set && set->pieceCount > 0) {
        const TexturePiece& piece = set->pieces[0];
        // Share of the texture that the first piece covers: 200 covered texels in a 256-wide
        // texture give 0.78125, so a u of 1 times this scale lands on the picture's edge.
        uScale = static_cast<float>(piece.coveredWidth) / piece.textureWidth;
        vScale = static_cast<float>(piece.coveredHeight) / piece.textureHeight;
        SetTextureCached(piece.texture);
        SetTextureAddressCached(0, kTaddressWrap, kTaddressWrap);
        SetFilterModeCached(1);
        // The alpha test only where a texel can fail it: without it the driver
        // can reject hidden pixels by depth before shading them.
        const bool cut = (set->alphaChannel || set->alphaTest) && set->zeroAlphaTexels;
        // Greater than 0 rejects only fully transparent pixels; an alpha of 1 out of 255 still
        // passes.
        SetRenderStateCached(kRsAlphaFunc, kCmpGreater);
        SetRenderStateCached(kRsAlphaRef, 0);
        SetRenderStateCached(kRsAlphaTestEnable, cut ? 1 : 0);
        SetStageTextureTimesDiffuse();
    } else {
        SetTextureCached(nullptr);
        SetRenderStateCached(kRsAlphaTestEnable, 0);
        // With no texture bound, colour and alpha both come from the second argument, the diffuse
        // colour alone.
        SetTextureStageStateCached(kTssColorOp, kTopSelectArg2);
        SetTextureStageStateCached(kTssColorArg2, kTaDiffuse);
        SetTextureStageStateCached(kTssAlphaOp, kTopSelectArg2);
        SetTextureStageStateCached(kTssAlphaArg2, kTaDiffuse);
    }
    SetTextureStageStateCached(kTssTexCoordIndex, 0);
}

void DrawIndexedTriangles(const void* vertices, uint32_t vertexCount, uint32_t vertexStride, const uint16_t* indices,
                          uint32_t triangleCount)
{
    D3D9Device* device = Graphics().device;
    if (!device) return;
    // Vertices and indices are read from the caller's memory; two triangles consume six 16-bit
    // indices.
    device->DrawIndexedPrimitiveUP(kPtTriangleList, 0, vertexCount, triangleCount, indices, vertices, vertexStride);
}
