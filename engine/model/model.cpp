// model.cpp - model instances and their drawing.
#include "engine/model/model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/log.h"
#include "engine/core/memory.h"
#include "engine/file/stream.h"
#include "engine/graphics/draw2d.h"
#include "engine/graphics/frame.h"
#include "engine/graphics/graphics_device.h"
#include "engine/graphics/image.h"
#include "engine/graphics/mesh_drawing.h"
#include "engine/model/camera.h"
#include "engine/model/model_base.h"
#include "engine/model/mqo_reader.h"

namespace {

// Turns model handles into drawn triangles. Loading reads a whole file into memory, has it parsed
// into shared base data and wraps that in an instance with its own placement and depth settings;
// duplicating only adds another instance on the same base. The setters mark the matrices stale,
// and drawing rebuilds them when needed, sets the device states, then culls and draws frame by
// frame. The instances live in one global table that must be started before a handle resolves, and
// each holds its base until it is deleted.
constexpr int kModelHandleType = 0x10000000;

// One placed copy of a model. It owns its matrices but only refers to the base by handle, with one
// hold taken in NewInstance and given back in DeleteInstance.
struct ModelInstance {
    int base;
    Vector3 position{0, 0, 0};
    Vector3 rotation{0, 0, 0};
    Vector3 scale{1, 1, 1};
    // Covers world and frameWorld together; whatever changes position, rotation or scale must
    // clear it, or drawing goes on with the old matrices.
    bool matrixValid = false;
    Matrix4 world = kMatrix4Identity;
    // One matrix per frame of the base, in the same order, sized once when the instance is made.
    TrackedVector<Matrix4> frameWorld;
    int useZBuffer = 1, writeZBuffer = 1, zCompare = 4, zBias = 0, maxAnisotropy = 2;
};

struct ModelTable {
    bool started = false;
    TrackedVector<ModelInstance*> slots;
    // The slot handed out most recently, where the next search begins.
    size_t last = 0;
};

ModelTable g_models;

ModelInstance* Resolve(Handle model)
{
    // A handle is the type bits plus the slot number, so slot 3 is 0x10000003. Bit 0x10000 is
    // refused because the mask below would drop it and find the wrong slot.
    if (!g_models.started || model < 0 || (model & 0x78000000) != kModelHandleType || (model & 0x10000)) return nullptr;
    const size_t index = static_cast<size_t>(model & 0xFFFF);
    return index < g_models.slots.size() ? g_models.slots[index] : nullptr;
}

Handle NewInstance(int base)
{
    ModelTable& t = g_models;
    // The table grows by 1024 only when no slot is empty, and stops at 0x10000 slots because the
    // handle keeps 16 bits for the index.
    if (std::none_of(t.slots.begin(), t.slots.end(), [](ModelInstance* m) { return m == nullptr; })) {
        if (t.slots.size() + 1024 > 0x10000) return kInvalidHandle;
        t.slots.resize(t.slots.size() + 1024, nullptr);
    }
    for (size_t step = 0; step < t.slots.size(); ++step) {
        const size_t i = (t.last + step) % t.slots.size();
        if (t.slots[i]) continue;
        void* memory = EngineAlloc(sizeof(ModelInstance), "model", 0);
        if (!memory) return kInvalidHandle;
        // Built in place in engine memory, which is why DeleteInstance calls the destructor by
        // hand before EngineFree.
        auto* instance = new (memory) ModelInstance{};
        instance->base = base;
        instance->frameWorld.resize(GetModelBaseData(base)->frames.size(), kMatrix4Identity);
        // Taken only once the allocation has succeeded, so the failure returns above leave the
        // base's count unchanged.
        HoldModelBaseData(base);
        t.slots[i] = instance;
        t.last = i;
        return static_cast<Handle>(i) | kModelHandleType;
    }
    return kInvalidHandle;
}

void UpdateMatrices(ModelInstance& m, const ModelBaseData& base)
{
    if (m.matrixValid) return;
    Matrix4 rotation, scale, translation;
    Matrix4RotationEuler(&rotation, m.rotation.x, m.rotation.y, m.rotation.z, EulerOrder::XYZ);
    Matrix4Scaling(&scale, m.scale.x, m.scale.y, m.scale.z);
    Matrix4Translation(&translation, m.position.x, m.position.y, m.position.z);
    // Row vectors meet the left matrix first: the model is rotated, then scaled along the fixed
    // axes, then moved. Exchanging the first two would change the result for unequal scales.
    Matrix4Multiply(&m.world, &rotation, &scale);
    Matrix4Multiply(&m.world, &m.world, &translation);
    for (size_t f = 0; f < base.frames.size(); ++f) {
        const ModelFrame& frame = base.frames[f];
        // A parent with a lower index already has its matrix from this same pass. A root frame, or
        // one whose parent does not come earlier, hangs directly from the instance's world matrix.
        const Matrix4& parent = frame.parent >= 0 && static_cast<size_t>(frame.parent) < f ? m.frameWorld[static_cast<size_t>(frame.parent)] : m.world;
        // Kind 0 marks an identity local transform, so the parent's matrix is taken over without a
        // multiplication.
        if (frame.localKind == 0) m.frameWorld[f] = parent;
        else Matrix4Multiply(&m.frameWorld[f], &frame.local, &parent);
    }
    m.matrixValid = true;
}

// True when the frame's bounding box may be seen.
bool FrameVisible(const ModelFrame& frame, const Matrix4& world)
{
    Matrix4 toClip;
    Matrix4Multiply(&toClip, &world, &GetTransformState().viewProjection);
    // Collects the planes that every corner so far lies outside of; each corner can only remove
    // bits.
    unsigned all = 0xFF;
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the corner number choose minimum or maximum per axis: corner 5 is
        // (max x, min y, max z).
        const float x = corner & 1 ? frame.boundsMax.x : frame.boundsMin.x;
        const float y = corner & 2 ? frame.boundsMax.y : frame.boundsMin.y;
        const float z = corner & 4 ? frame.boundsMax.z : frame.boundsMin.z;
        const float* m = &toClip.m[0][0];
        const double cx = x * m[0] + y * m[4] + z * m[8] + m[12], cy = x * m[1] + y * m[5] + z * m[9] + m[13];
        const double cz = x * m[2] + y * m[6] + z * m[10] + m[14], cw = x * m[3] + y * m[7] + z * m[11] + m[15];
        double px = cx / cw, py = cy / cw;
        const double pz = cz / cw;
        // Dividing by a negative w turns the signs of x and y round; this turns them back, so each
        // corner is coded on the side its undivided coordinates had.
        if (cw < 0) px = -px, py = -py;
        unsigned code = 0;
        if (px < -1) code |= 2;
        if (px > 1) code |= 1;
        if (py < -1) code |= 8;
        if (py > 1) code |= 4;
        if (pz < 0) code |= 32;
        if (pz > 1) code |= 16;
        if (code == 0) return true;
        all &= code;
    }
    // The box is dropped only when one plane has all eight corners outside it. Corners outside
    // different planes leave 0 and the frame is drawn, so a large box around the view is kept even
    // with no corner inside.
    return all == 0;
}

Rgba Colour(const float c[4])
{
    return Rgba{c[0], c[1], c[2], c[3]};
}

void PrepareDevice(const ModelInstance& m)
{
    // Comes before the state changes below, so that vertices already queued do not pick up this
    // model's settings.
    FlushVertexBatch();
    RefreshLights();
    BeginSceneIfNeeded();
    SetDepthTestCached(m.useZBuffer == 1);
    SetDepthWriteCached(m.writeZBuffer);
    SetDepthFuncCached(static_cast<uint32_t>(m.zCompare));
    SetDepthBiasCached(static_cast<float>(m.zBias));
    SetShadingCached(2);
    SetMaxAnisotropyCached(m.maxAnisotropy);
    SetFvfCached(kModelVertexFvf);
}

void BuildDrawVertices(TriangleList& list, const ModelMesh& mesh, const ModelFrame& frame, float uScale, float vScale)
{
    // Filled once per list and kept in the shared base, so later draws of any instance reuse it.
    // Code that changes positions, normals, vertices or texture scales must empty drawVertices to
    // have it built again.
    list.drawVertices.resize(list.vertexMap.size());
    for (size_t i = 0; i < list.vertexMap.size(); ++i) {
        const ModelVertex& v = mesh.vertices[list.vertexMap[i]];
        const Vector3 p = frame.positions[static_cast<size_t>(v.position)];
        const Vector3 n = frame.normals[static_cast<size_t>(v.normal)];
        list.drawVertices[i] = ModelDrawVertex{p.x, p.y, p.z, n.x, n.y, n.z, v.diffuse, v.specular, v.u * uScale, v.v * vScale};
    }
}

void DrawMesh(ModelBaseData& base, ModelMesh& mesh, const Matrix4& world)
{
    // The material and frame numbers are used unchecked; the conversion has to supply valid ones.
    const ModelMaterial& material = base.materials[static_cast<size_t>(mesh.material)];
    SetSurfaceColours(SurfaceColours{Colour(material.diffuse), Colour(material.ambient), Colour(material.specular),
                                     Colour(material.emissive), material.power});
    SetAlphaBlendCached(material.blendMode == 1);
    const bool specular = material.specular[0] > 0.00001f || material.specular[1] > 0.00001f || material.specular[2] > 0.00001f;
    SetSpecularCached(specular ? 1 : 0);
    SetDiffuseFromVertexCached(mesh.hasVertexColours ? 1 : 0);
    SetSpecularFromVertexCached(0);
    SetCullingCached(material.backCulling ? 1 : 0);
    // The texture, if any: single-piece pictures, their coordinates scaled to the picture's part of the texture.
    Handle texture = kInvalidHandle;
    if (material.texture >= 0 && static_cast<size_t>(material.texture) < base.textures.size()) {
        texture = base.textures[static_cast<size_t>(material.texture)].image;
    }
    float uScale, vScale;
    // Fills in both scales, so it must run before any vertices are built from them.
    SetMeshTexture(texture, uScale, vScale);
    SendTransform(TransformSlot::World, world.m);
    const ModelFrame& frame = base.frames[static_cast<size_t>(mesh.frame)];
    for (TriangleList& list : mesh.lists) {
        if (list.drawVertices.empty()) BuildDrawVertices(list, mesh, frame, uScale, vScale);
        DrawIndexedTriangles(list.drawVertices.data(), static_cast<uint32_t>(list.drawVertices.size()), sizeof(ModelDrawVertex),
                             list.indices.data(), static_cast<uint32_t>(list.indices.size() / 3));
    }
}

// Draws one frame's meshes; false when it was culled.
bool DrawFrame(ModelBaseData& base, const ModelInstance& m, size_t index)
{
    const ModelFrame& frame = base.frames[index];
    // Tested with the instance's own frame matrix, so UpdateMatrices must have run first.
    if (!FrameVisible(frame, m.frameWorld[index])) return false;
    for (const int mesh : frame.meshes) DrawMesh(base, base.meshes[static_cast<size_t>(mesh)], m.frameWorld[index]);
    return true;
}

void DeleteInstance(size_t slot)
{
    ModelInstance* m = g_models.slots[slot];
    if (!m) return;
    // Read out now because the instance is gone by the time its base is released.
    const int base = m->base;
    m->~ModelInstance();
    EngineFree(m);
    g_models.slots[slot] = nullptr;
    ReleaseModelBaseData(base);
}

}  // namespace

Handle LoadModel(const char* fileName)
{
    if (!g_models.started || !fileName) return kInvalidHandle;
    const std::string name = fileName;
    const size_t split = LastPathSeparator(name, "\\/:");
    // The separator itself is left out unless it is a colon: "data/a.mqo" gives "data" and
    // "c:a.mqo" gives "c:". On the next line a file in the root gives "/" and a bare name gives
    // ".".
    const size_t folderLength = split == std::string::npos ? 0 : name[split] == ':' ? split + 1 : split;
    const std::string folder = split == std::string::npos ? std::string(1, '.') : folderLength == 0 ? std::string(1, '/') : name.substr(0, folderLength);
    const std::string file = split == std::string::npos ? name : name.substr(split + 1);
    // Cut at the first dot, so "stage.v2.mqo" becomes "stage".
    const std::string baseName = file.substr(0, file.find('.'));
    char fullFolder[1024];
    if (!MakeFullPath(fullFolder, folder.c_str())) fullFolder[0] = '\0';
    int64_t size = 0;
    const FileHandle handle = FileOpen(GamePath(fileName), 0, 1, 0);
    if (!handle) {
        WriteLogFormat("モデルファイル %s が読み込めませんでした", fileName);
        return kInvalidHandle;
    }
    FileSeek(handle, 0, 2);
    size = FileTell(handle);
    FileSeek(handle, 0, 0);
    // One byte more than the file, for the zero written after the data that was read.
    auto* image = size >= 0 && size < INT32_MAX ? static_cast<uint8_t*>(EngineAlloc(static_cast<size_t>(size) + 1, "model file", 0)) : nullptr;
    if (!image) {
        FileClose(handle);
        WriteLogFormat("モデルファイル %s のデータを格納するメモリ領域の確保に失敗しました", fileName);
        return kInvalidHandle;
    }
    const size_t read = FileRead(image, 1, static_cast<size_t>(size), handle);
    image[read] = 0;
    FileClose(handle);
    const int base = ReadMqoModel(image, read, fileName, baseName.c_str(), fullFolder);
    // The file's bytes are needed only while parsing, so they go back whether or not it succeeded.
    EngineFree(image);
    if (base < 0) return kInvalidHandle;
    const Handle model = NewInstance(base);
    if (model == kInvalidHandle) {
        WriteLogFormat("モデルファイル %s のモデルハンドルの作成に失敗しました", fileName);
        HoldModelBaseData(base);
        ReleaseModelBaseData(base);   // nothing holds it: released
    }
    return model;
}

Handle DuplicateModel(Handle model)
{
    const ModelInstance* m = Resolve(model);
    // The new instance shares the base data only: it starts with the default position, rotation,
    // scale and depth settings, not with those of the model it came from.
    return m ? NewInstance(m->base) : kInvalidHandle;
}

int SetModelPosition(Handle model, Vector3 position)
{
    ModelInstance* m = Resolve(model);
    if (!m) return -1;
    // An unchanged position keeps the matrices valid, so setting the same value every frame costs
    // no rebuild.
    if (m->position.x == position.x && m->position.y == position.y && m->position.z == position.z) return 0;
    m->position = position;
    m->matrixValid = false;
    return 0;
}

int SetModelRotation(Handle model, Vector3 rotation)
{
    ModelInstance* m = Resolve(model);
    if (!m) return -1;
    if (m->rotation.x == rotation.x && m->rotation.y == rotation.y && m->rotation.z == rotation.z) return 0;
    m->rotation = rotation;
    m->matrixValid = false;
    return 0;
}

int DrawModel(Handle model)
{
    ModelInstance* m = Resolve(model);
    if (!m || !HasGraphicsDevice()) return -1;
    ModelBaseData& base = *GetModelBaseData(m->base);
    if (IsDrawCallTraceOpen()) TraceDrawCall(DrawCall{DrawCall::kModel, model, 0, 0, 1, {}, -1});
    UpdateMatrices(*m, base);
    PrepareDevice(*m);
    for (size_t f = 0; f < base.frames.size(); ++f) {
        // A culled frame is not an error here, so the result is ignored; DrawModelFrame reports it
        // as -1.
        if (!base.frames[f].meshes.empty() && base.frames[f].visible) DrawFrame(base, *m, f);
    }
    return 0;
}

int DrawModelFrame(Handle model, int frameIndex)
{
    ModelInstance* m = Resolve(model);
    if (!m || !HasGraphicsDevice()) return -1;
    ModelBaseData& base = *GetModelBaseData(m->base);
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= base.frames.size()) return -1;
    const ModelFrame& frame = base.frames[static_cast<size_t>(frameIndex)];
    if (frame.meshes.empty()) return -1;
    // A hidden frame counts as success and draws nothing.
    if (!frame.visible) return 0;
    if (IsDrawCallTraceOpen()) TraceDrawCall(DrawCall{DrawCall::kModel, model, 0, 0, 1, {}, frameIndex});
    UpdateMatrices(*m, base);
    PrepareDevice(*m);
    return DrawFrame(base, *m, static_cast<size_t>(frameIndex)) ? 0 : -1;
}

int DeleteModel(Handle model)
{
    if (!Resolve(model)) return -1;
    DeleteInstance(static_cast<size_t>(model & 0xFFFF));
    return 0;
}

int GetModelFrameCount(Handle model)
{
    const ModelInstance* m = Resolve(model);
    return m ? static_cast<int>(GetModelBaseData(m->base)->frames.size()) : -1;
}

int GetModelBaseHandle(Handle model)
{
    const ModelInstance* m = Resolve(model);
    return m ? m->base : -1;
}

void StartModels()
{
    g_models.started = true;
    g_models.last = 0;
}

void StopModels()
{
    // Each deletion gives up a hold, which frees a base when its last instance goes.
    // ReleaseAllModelBaseData then clears whatever is left.
    for (size_t i = 0; i < g_models.slots.size(); ++i) DeleteInstance(i);
    // Swapping with an empty vector gives the storage back, which clearing it need not do.
    TrackedVector<ModelInstance*>().swap(g_models.slots);
    ReleaseAllModelBaseData();
    g_models.started = false;
}
