// model.h - model handles: instances of loaded model data with their own
// position, rotation and drawing settings, and their drawing through the
// device's fixed-function pipeline.
//
// LoadModel reads a file once (through the file layer, so archives work);
// DuplicateModel makes further instances of the same data. Drawing updates
// the instance's matrices when its position or rotation changed, culls each
// frame by its bounding box against the view, and draws every mesh with its
// material, blend, specular, culling and texture states through the
// render-state cache.
#pragma once

#include "engine/core/handle.h"
#include "engine/model/math3d.h"

Handle LoadModel(const char* fileName);          // handle or -1
Handle DuplicateModel(Handle model);             // handle or -1
int SetModelPosition(Handle model, Vector3 position);
int SetModelRotation(Handle model, Vector3 rotation);
int DrawModel(Handle model);                     // 0 or -1
int DrawModelFrame(Handle model, int frameIndex); // 0; -1 bad handle or frame, no meshes, culled
int DeleteModel(Handle model);                   // 0 or -1
int GetModelFrameCount(Handle model);            // -1 for a bad handle
// The model-base handle an instance draws (for tests and diagnosis), or -1.
int GetModelBaseHandle(Handle model);

// Graphics start and end.
void StartModels();
void StopModels();
