// mqo_reader.h - the text model reader and the loose model it fills.
//
// ReadMqoModel reads a Metasequoia text file image (materials, then objects
// as frames with one mesh each, their vertices and faces, mirroring) into an
// IntermediateModel and hands it to the conversion into drawable model data.
// Every count, index and nesting read from the file is checked; a bad file
// fails with its message in the log and leaves nothing behind.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/model/math3d.h"

struct IntermediateFace {
    int cornerCount;          // 3 or 4
    int position[4];
    int color[4];
    int uv[4];
    int material;             // index into the mesh's materials table
};

struct IntermediateMesh {
    int frame;
    std::vector<Vector3> positions;
    std::vector<IntermediateFace> faces;
    std::vector<std::array<float, 4>> colors;
    std::vector<std::array<float, 3>> uvs;
    std::vector<int> materials;   // model material of each mesh material number
};

struct IntermediateFrame {
    std::string name;
    int index = 0;
    int parent = -1, firstChild = -1, lastChild = -1, previousSibling = -1, nextSibling = -1;
    int visible = 1;
    Matrix4 localMatrix = kMatrix4Identity;
    Vector3 translation{0, 0, 0};
    Vector3 scale{1, 1, 1};
    Vector3 rotation{0, 0, 0};
    int rotationOrder = 0;
    float smoothingAngle = 1.5207964f;
    std::vector<int> meshes;
};

struct IntermediateMaterial {
    std::string name;
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {0, 0, 0, 0};
    float specular[4] = {0, 0, 0, 0};
    float emissive[4] = {0, 0, 0, 0};
    float power = 0;
    bool hasTexture = false;
    int texture = -1;
    bool hasBump = false;
    int bumpTexture = -1;
    bool used = false;
};

struct IntermediateTexture {
    std::string name;
    std::string colorPath;
    bool hasAlphaPath = false;
    std::string alphaPath;
    int isBump = 0;
    float bumpScale = 0.1f;
    int modes[3] = {1, 1, 2};
};

struct IntermediateModel {
    std::string filePath;
    std::string baseName;
    std::vector<IntermediateFrame> frames;     // a parent before its children
    std::vector<IntermediateMesh> meshes;
    std::vector<IntermediateMaterial> materials;   // "NoMaterial" last
    std::vector<IntermediateTexture> textures;
};

// Reads the file image into `model` only (no conversion). 0, or -1 after the
// failure's message ("not an MQO file" logs nothing).
int ParseMqoModel(const uint8_t* image, size_t size, const char* filePath, IntermediateModel& model);
// Reads and converts: the model-base handle, or -1.
int ReadMqoModel(const uint8_t* image, size_t size, const char* filePath, const char* baseName, const char* directory);
