// camera.h - the 3D view state: world, view, projection and viewport
// transforms with their derived matrices, the camera, the projection
// parameters with the default camera of each draw target, and lights held as
// handles and packed into the device's light slots before models are drawn.
#pragma once

#include "engine/core/handle.h"
#include "engine/model/math3d.h"

// ---- Game-facing ------------------------------------------------------------------
int SetCameraPositionAndAngles(Vector3 position, float verticalAngle, float horizontalAngle, float twistAngle);   // 0
Handle CreateSpotLight(Vector3 position, Vector3 direction, float outerAngle, float innerAngle, float range,
                       float attenuation0, float attenuation1, float attenuation2);   // handle or -1

// ---- Transforms ------------------------------------------------------------------------
void SetWorldTransform(const Matrix4& m);
void SetViewTransform(const Matrix4& m);
void SetScreenViewportTransform(const Matrix4& m);
void SetProjectionClipRange(float nearPlane, float farPlane);
void SetProjectionPerspective(float fov);       // mode 0
void SetProjectionMatrixDirect(const Matrix4& m);   // mode 2
void RefreshProjection();
// The draw area changed: the area viewport follows and the projection is sent again.
void SetAreaViewport(int left, int top, int right, int bottom);
// SelectDrawTarget installs the default camera and projection of a target.
void InstallDefaultCamera(int width, int height);

struct TransformState {
    Matrix4 world, view, projection, screenViewport, areaViewport, areaViewportInverse;
    Matrix4 viewProjection, worldToScreen;
};
struct CameraState {
    Vector3 position, target, up;
    float verticalAngle, horizontalAngle, twistAngle;
    Matrix4 viewCopy;
};
struct ProjectionState {
    int mode;                 // 0 perspective, 2 direct matrix
    float nearPlane, farPlane, fov;
    int targetWidth, targetHeight;
    Matrix4 source;
};
const TransformState& GetTransformState();
const CameraState& GetCameraState();
const ProjectionState& GetProjectionState();

// ---- Lights ------------------------------------------------------------------------------
Handle CreateDirectionalLight(Vector3 direction);
int DeleteLight(Handle light);                  // 0 or -1
void DeleteAllLights();                         // every light but the default light
void RefreshLights();
// For tests and diagnosis: the device slot a light was last given (-1 none),
// and the slots in use after the last refresh.
int GetLightDeviceSlot(Handle light);
int GetHighestUsedLightSlot();
Handle GetDefaultLight();

// ---- Graphics start, restore and end -------------------------------------------------
void StartCameraAndLights();     // state reset, default light, default material and fog settings
void StopCameraAndLights();
void SaveTransformsForRestore();
void RestoreTransformsAfterRestore();
