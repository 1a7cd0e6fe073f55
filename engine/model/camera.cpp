// camera.cpp - transforms, camera, projection and lights.
#include "engine/model/camera.h"

#include <cmath>
#include <cstring>

#include "engine/core/log.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/mesh_drawing.h"

namespace {

// Keeps the 3D scene's transforms, camera, projection and lights, and passes them to the graphics
// device when one exists. Each transform setter stores its matrix, recomputes the derived ones and
// then sends, so the stored state is right even without a device. Projection changes go through
// RefreshProjection, which picks the matrix by mode. Lights live in a handle table and only mark
// themselves changed; RefreshLights packs the enabled ones into device slots, so it has to run
// before lit drawing.
struct LightRecord {
    int32_t checkCount;
    Handle handle;
    LightSource light;
    int32_t deviceSlot;
    int32_t enabled;
    int32_t changed;
};

struct LightModule {
    bool lightsChanged;
    bool resendAllLights;
    int usedSlotCount;
    // Counts lights past the device's last slot too, so it can exceed kLightSlots - 1; -1 means
    // none.
    int highestUsedSlot = -1;
    Handle defaultLight = kInvalidHandle;
};

struct SavedTransforms {
    Matrix4 world, view, projection, screenViewport;
};

TransformState g_transforms = {kMatrix4Identity, kMatrix4Identity, kMatrix4Identity, kMatrix4Identity,
                               kMatrix4Identity, kMatrix4Identity, kMatrix4Identity, kMatrix4Identity};
CameraState g_camera;
ProjectionState g_projection = {0, 10.0f, 10000.0f, 1.0471976f, 0, 0, kMatrix4Identity};
LightModule g_lights;
SavedTransforms g_saved;

HandleTable& Lights()
{
    return *GetHandleTable(kHandleLight);
}


// Row vectors multiply from the left, so the chain reads world, view, projection, screen viewport.
// It must follow every change to one of those four; the area viewport plays no part.
void Recompute()
{
    TransformState& t = g_transforms;
    Matrix4Multiply(&t.viewProjection, &t.view, &t.projection);
    Matrix4 worldView;
    Matrix4Multiply(&worldView, &t.world, &t.viewProjection);
    Matrix4Multiply(&t.worldToScreen, &worldView, &t.screenViewport);
}

// The device applies the draw area's viewport itself. Multiplying by the screen viewport and then
// by the area's inverse cancels that step, so the picture keeps its place on the target when the
// draw area shrinks. With both viewports equal, the two factors cancel and the plain projection is
// sent.
void SendProjection()
{
    if (!HasGraphicsDevice()) return;
    FlushVertexBatch();
    Matrix4 sent;
    Matrix4Multiply(&sent, &g_transforms.projection, &g_transforms.screenViewport);
    // The result is also the left operand, so Matrix4Multiply has to keep tolerating that.
    Matrix4Multiply(&sent, &sent, &g_transforms.areaViewportInverse);
    SendTransform(TransformSlot::Projection, sent.m);
}

void SetProjectionTransform(const Matrix4& m)
{
    g_transforms.projection = m;
    Recompute();
    SendProjection();
}

// Fills in defaults that the creating functions then overwrite. The device is not touched: changed
// and lightsChanged make the next RefreshLights send the record as it stands by then.
Handle NewLight(LightKind kind)
{
    void* memory = nullptr;
    const Handle handle = AllocateHandleSlot(Lights(), sizeof(LightRecord), &memory);
    if (handle == kInvalidHandle) {
        WriteLog("ライト用のメモリの確保に失敗しました");
        return kInvalidHandle;
    }
    auto* r = static_cast<LightRecord*>(memory);
    r->handle = handle;
    LightSource& l = r->light;
    l = LightSource{};
    l.kind = kind;
    l.diffuse = Rgba{1, 1, 1, 1};
    l.specular = Rgba{1, 1, 1, 1};
    l.ambient = Rgba{0.33f, 0.33f, 0.33f, 0.33f};
    l.range = 2000.0f;
    l.falloff = 1.0f;
    l.attenuation0 = 0.1f;
    l.theta = 2.0f;
    l.phi = 2.0f;
    // No slot yet; RefreshLights assigns one.
    r->deviceSlot = -1;
    r->enabled = 1;
    r->changed = 1;
    g_lights.lightsChanged = true;
    return handle;
}

LightRecord* ResolveLight(Handle light)
{
    return static_cast<LightRecord*>(ResolveHandle(Lights(), light));
}

}  // namespace

const TransformState& GetTransformState() { return g_transforms; }
const CameraState& GetCameraState() { return g_camera; }
const ProjectionState& GetProjectionState() { return g_projection; }

void SetWorldTransform(const Matrix4& m)
{
    g_transforms.world = m;
    Recompute();
    if (!HasGraphicsDevice()) return;
    // Batched vertices not yet drawn belong to the old transform, so they go out before it
    // changes.
    FlushVertexBatch();
    SendTransform(TransformSlot::World, m.m);
}

void SetViewTransform(const Matrix4& m)
{
    g_transforms.view = m;
    Recompute();
    if (!HasGraphicsDevice()) return;
    FlushVertexBatch();
    SendTransform(TransformSlot::View, m.m);
}

void SetScreenViewportTransform(const Matrix4& m)
{
    // The screen viewport is a factor of the sent projection, so the projection is sent again
    // rather than a matrix of its own.
    g_transforms.screenViewport = m;
    Recompute();
    SendProjection();
}

// In mode 2 the planes are stored but do not alter the matrix; they take effect once
// SetProjectionPerspective returns to mode 0.
void SetProjectionClipRange(float nearPlane, float farPlane)
{
    g_projection.nearPlane = nearPlane;
    g_projection.farPlane = farPlane;
    RefreshProjection();
}

void SetProjectionPerspective(float fov)
{
    g_projection.mode = 0;
    g_projection.fov = fov;
    RefreshProjection();
}

void SetProjectionMatrixDirect(const Matrix4& m)
{
    g_projection.mode = 2;
    g_projection.source = m;
    RefreshProjection();
}

void RefreshProjection()
{
    ProjectionState& p = g_projection;
    if (p.mode == 0) {
        // Height over width: 640 by 480 gives 0.75, which is also the value used before a target
        // size is known.
        const float aspect = p.targetWidth > 0 ? static_cast<float>(p.targetHeight) / static_cast<float>(p.targetWidth) : 0.75f;
        Matrix4 computed;
        // If the computation fails, the last good source matrix stays in use.
        if (Matrix4PerspectiveFov(&computed, p.fov, p.nearPlane, p.farPlane, aspect) == 0) p.source = computed;
    }
    SetProjectionTransform(p.source);
}

// The edges become a centre and a size: 100, 50, 300, 250 gives centre 200, 150 and size 200 by
// 200. worldToScreen does not depend on this, so only the projection is sent again.
void SetAreaViewport(int left, int top, int right, int bottom)
{
    TransformState& t = g_transforms;
    Matrix4Viewport(&t.areaViewport, (left + right) * 0.5f, (top + bottom) * 0.5f, static_cast<float>(right - left),
                    static_cast<float>(bottom - top));
    // An area that cannot be inverted, such as one of zero width, falls back to identity.
    if (Matrix4Inverse(&t.areaViewportInverse, &t.areaViewport) != 0) t.areaViewportInverse = kMatrix4Identity;
    SendProjection();
}

// Places the camera so that at z 0 one world unit matches one pixel of the target. The camera
// state of SetCameraPositionAndAngles is left alone, so GetCameraState still reports the last
// camera set there.
void InstallDefaultCamera(int width, int height)
{
    g_projection.targetWidth = width;
    g_projection.targetHeight = height;
    TransformState& t = g_transforms;
    // Written directly, as are the viewports below; the Recompute inside SetViewTransform brings
    // the derived matrices up to date.
    t.world = kMatrix4Identity;
    if (HasGraphicsDevice()) {
        FlushVertexBatch();
        SendTransform(TransformSlot::World, t.world.m);
    }
    Matrix4Viewport(&t.screenViewport, width * 0.5f, height * 0.5f, static_cast<float>(width), static_cast<float>(height));
    // The draw area starts as the whole target, so the two viewports cancel in SendProjection.
    t.areaViewport = t.screenViewport;
    if (Matrix4Inverse(&t.areaViewportInverse, &t.areaViewport) != 0) t.areaViewportInverse = kMatrix4Identity;
    // The divisor is the tangent of 30 degrees, half the 60 degree view angle set below. A height
    // of 480 gives 240 / 0.57735, about 415.7, and the two angles must change together. The
    // halving is in integers, so an odd height loses half a unit.
    const float distance = static_cast<float>(height / 2) / 0.5773502588272095f;
    const Vector3 eye{width * 0.5f, height * 0.5f, -distance};
    const Vector3 target{eye.x, eye.y, eye.z + 1};
    const Vector3 up{0, 1, 0};
    Matrix4 view;
    Matrix4LookAt(&view, &eye, &target, &up);
    SetViewTransform(view);
    SetProjectionPerspective(1.0471976f);
    // Refreshes the projection a second time, now with the new planes: for height 480 about 41.6
    // to 20415.7. The call before it still used the old ones.
    SetProjectionClipRange(distance * 0.1f, distance + 20000.0f);
}

// Angles are in radians. With all three 0 the camera looks along +z with +y up; a positive
// vertical angle looks down, and a horizontal angle of a quarter turn looks along +x.
int SetCameraPositionAndAngles(Vector3 position, float v, float h, float t)
{
    CameraState& c = g_camera;
    c.position = position;
    c.verticalAngle = v, c.horizontalAngle = h, c.twistAngle = t;
    const float sv = std::sin(v), cv = std::cos(v), sh = std::sin(h), ch = std::cos(h), st = std::sin(t), ct = std::cos(t);
    const Vector3 direction{sh * cv, -sv, ch * cv};
    // Perpendicular to the direction at any angles, so the view stays defined even when looking
    // straight up or down.
    const Vector3 up{ct * sh * sv + st * -ch, ct * cv, ct * ch * sv + st * sh};
    Vector3 target;
    // The target lies one unit ahead, since the direction has length 1.
    Vector3Add(&target, &position, &direction);
    Matrix4 view;
    Matrix4LookAt(&view, &position, &target, &up);
    SetViewTransform(view);
    c.viewCopy = view;
    c.target = target;
    c.up = up;
    return 0;
}

Handle CreateSpotLight(Vector3 position, Vector3 direction, float outerAngle, float innerAngle, float range,
                       float attenuation0, float attenuation1, float attenuation2)
{
    const Handle handle = NewLight(LightKind::Spot);
    if (handle == kInvalidHandle) return handle;
    LightSource& l = ResolveLight(handle)->light;
    l.position[0] = position.x, l.position[1] = position.y, l.position[2] = position.z;
    l.direction[0] = direction.x, l.direction[1] = direction.y, l.direction[2] = direction.z;
    // Phi is the outer cone and theta the inner, while the parameters come outer first.
    l.phi = outerAngle;
    l.theta = innerAngle;
    l.range = range;
    l.attenuation0 = attenuation0, l.attenuation1 = attenuation1, l.attenuation2 = attenuation2;
    l.falloff = 1.0f;
    return handle;
}

Handle CreateDirectionalLight(Vector3 direction)
{
    const Handle handle = NewLight(LightKind::Directional);
    if (handle == kInvalidHandle) return handle;
    Vector3 unit;
    Vector3Normalize(&unit, &direction);
    float (&d)[3] = ResolveLight(handle)->light.direction;
    d[0] = unit.x, d[1] = unit.y, d[2] = unit.z;
    return handle;
}

// Returns -1 for a handle that no longer resolves. The device slot stays lit until the next
// RefreshLights closes the gap.
int DeleteLight(Handle light)
{
    if (!ResolveLight(light)) return -1;
    ReleaseHandleSlot(Lights(), light);
    g_lights.lightsChanged = true;
    return 0;
}

void DeleteAllLights()
{
    HandleTable& table = Lights();
    for (int i = 0; i < table.highWater; ++i) {
        auto* r = static_cast<LightRecord*>(table.slots[i]);
        // The default light is spared, so a caller clearing the scene keeps its basic lighting;
        // StopCameraAndLights deletes it separately.
        if (r && r->handle != g_lights.defaultLight) DeleteLight(r->handle);
    }
}

// Gives enabled lights consecutive slots in table order and sends only those that are new, moved
// or forced. With lights in slots 0, 1 and 2, deleting the middle one moves the third to slot 1,
// and the closing loop switches slot 2 off.
void RefreshLights()
{
    LightModule& m = g_lights;
    SetLightingCached(1);
    // Lighting is switched on above even when no light changed.
    if (!m.lightsChanged && !m.resendAllLights) return;
    const bool device = HasGraphicsDevice();
    const int previousHighest = m.highestUsedSlot;
    m.usedSlotCount = 0;
    m.highestUsedSlot = -1;
    int next = 0;
    HandleTable& table = Lights();
    int visited = 0;
    // Stops once all live records were seen, so empty slots after the last one are not walked.
    for (int i = 0; i < table.rules->capacity && visited < table.liveCount; ++i) {
        auto* r = static_cast<LightRecord*>(table.slots[i]);
        if (!r) continue;
        ++visited;
        if (!r->enabled) continue;
        if (r->deviceSlot != next || r->changed || m.resendAllLights) {
            r->deviceSlot = next;
            r->changed = 0;
            // Lights past the device's slots still get a number but are not sent. When one moves
            // down into range, its changed number causes it to be sent.
            if (device && next < kLightSlots) {
                FlushVertexBatch();
                SetLightSlot(next, r->light);
                EnableLightSlot(next, true);
            }
        }
        m.highestUsedSlot = next;
        ++next;
        m.usedSlotCount = next;
    }
    // Slots used last time but not now would otherwise go on lighting the scene.
    for (int index = m.highestUsedSlot + 1; index <= previousHighest; ++index) {
        if (device && index < kLightSlots) EnableLightSlot(index, false);
    }
    m.lightsChanged = false;
    m.resendAllLights = false;
}

int GetLightDeviceSlot(Handle light)
{
    const LightRecord* r = ResolveLight(light);
    return r ? r->deviceSlot : -1;
}

int GetHighestUsedLightSlot()
{
    return g_lights.highestUsedSlot;
}

Handle GetDefaultLight()
{
    return g_lights.defaultLight;
}

// The graphics device may be absent: state and default light are set up regardless, while material
// and fog are sent only if it exists.
void StartCameraAndLights()
{
    g_transforms = TransformState{kMatrix4Identity, kMatrix4Identity, kMatrix4Identity, kMatrix4Identity,
                                  kMatrix4Identity, kMatrix4Identity, kMatrix4Identity, kMatrix4Identity};
    g_camera = CameraState{};
    g_projection = ProjectionState{0, 10.0f, 10000.0f, 1.0471976f, 0, 0, kMatrix4Identity};
    g_lights.lightsChanged = true;
    g_lights.highestUsedSlot = -1;
    g_lights.defaultLight = CreateDirectionalLight(Vector3{1, -1, 1});
    if (HasGraphicsDevice()) {
        SurfaceColours material{};
        material.diffuse = Rgba{0.8f, 0.8f, 0.8f, 1.0f};
        material.specular = Rgba{0.8f, 0.8f, 0.8f, 0.0f};
        material.power = 20.0f;
        SetSurfaceColours(material);
        // Fog: linear, white, from 0 to 1500, off.
        SetFogCached(0, kFogModeLinear, 0xFFFFFFFFu, 0.0f, 1500.0f, 1.0f);
    }
}

void StopCameraAndLights()
{
    DeleteAllLights();
    DeleteLight(g_lights.defaultLight);
    g_lights.defaultLight = kInvalidHandle;
    g_lights.highestUsedSlot = -1;
}

// Only the four input matrices are kept; the setters used on restore rebuild the derived ones.
void SaveTransformsForRestore()
{
    g_saved = SavedTransforms{g_transforms.world, g_transforms.view, g_transforms.projection, g_transforms.screenViewport};
}

void RestoreTransformsAfterRestore()
{
    // The light records are unchanged, so without this flag RefreshLights would not send them to
    // the restored device.
    g_lights.resendAllLights = true;
    SetWorldTransform(g_saved.world);
    SetViewTransform(g_saved.view);
    // Sets mode 2, which takes the saved matrix as it is instead of computing one from the view
    // angle and planes.
    SetProjectionMatrixDirect(g_saved.projection);
    SetScreenViewportTransform(g_saved.screenViewport);
}
