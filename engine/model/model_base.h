// model_base.h - the shared, read-only data of a loaded model: frames with
// their positions and normals, meshes of one material each with merged
// vertex records and triangle lists that fit 16-bit indices, materials and
// textures. Model instances (model.h) hold it; the last one to go releases it.
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/handle.h"
#include "engine/core/memory.h"
#include "engine/model/math3d.h"

struct IntermediateModel;

struct ModelVertex {
    int32_t position;     // into the frame's positions
    int32_t normal;       // into the frame's normals
    uint32_t diffuse;     // ARGB
    uint32_t specular;    // ARGB
    float u, v;
};

// The vertex layout drawn through the fixed-function path.
struct ModelDrawVertex {
    float x, y, z;
    float nx, ny, nz;
    uint32_t diffuse, specular;
    float u, v;
};
constexpr uint32_t kModelVertexFvf = 0x002 | 0x010 | 0x040 | 0x080 | 0x100;   // XYZ, normal, diffuse, specular, one UV set

struct TriangleList {
    TrackedVector<uint16_t> indices;        // at most 65535
    TrackedVector<uint32_t> vertexMap;      // local vertex number -> the mesh's vertex records
    TrackedVector<ModelDrawVertex> drawVertices;   // built at the first draw
};

struct ModelMesh {
    int frame;
    int material;
    TrackedVector<ModelVertex> vertices;
    TrackedVector<uint32_t> triangles;      // three vertex records a triangle
    TrackedVector<TriangleList> lists;
    bool semiTransparent;
    bool hasVertexColours;
};

struct ModelMaterial {
    float diffuse[4], ambient[4], specular[4], emissive[4];
    float power;
    int texture;          // -1: none
    int bumpTexture;
    int blendMode;        // 0 none, 1 alpha
    int blendParameter;   // 0-255
    bool backCulling;
    bool lighting;
};

struct ModelTexture {
    std::string name, colorPath, alphaPath;
    Handle image;
    int width, height;
    bool semiTransparent;
    int addressU, addressV, filter;
    bool bump;
    float bumpScale;
    std::string folder;   // the model file's, where the texture files are found
};

struct ModelFrame {
    std::string name;
    int parent, firstChild, nextSibling;
    bool visible;
    Vector3 translation, scale, rotation;
    int rotationOrder;
    int localKind;        // 0 identity, 1 translation only, 2 full
    Matrix4 local;
    Matrix4 rest;         // local x parent's rest
    TrackedVector<Vector3> positions, normals;
    Vector3 boundsMin, boundsMax;
    TrackedVector<int> meshes;
};

struct ModelBaseData {
    std::string name, filePath;
    TrackedVector<ModelFrame> frames;
    TrackedVector<ModelMesh> meshes;
    TrackedVector<ModelMaterial> materials;
    TrackedVector<ModelTexture> textures;
    int holds;
};

// The base handle, or -1 (after the failure's message). directory: the model's folder.
int ConvertToModelBaseData(const IntermediateModel& model, const char* directory);
ModelBaseData* GetModelBaseData(int handle);
void HoldModelBaseData(int handle);
void ReleaseModelBaseData(int handle);     // drops one hold; the last releases everything
void ReleaseAllModelBaseData();
int ModelBaseCount();
// Texture loading for the conversion: the image handle, or -1. A missing
// file is replaced by an 8 x 8 white picture.
// After the graphics device was made anew (its textures empty): every
// model's textures decoded again from their files into their images.
void ReloadModelTextures();
Handle LoadModelTexture(const char* colourPath, const char* alphaPath, const char* directory, bool isBump, float bumpScale,
                        bool& semiTransparent);
// The default crease angle (radians) for frames that give none.
constexpr float kDefaultCreaseAngle = 1.5620697f;
