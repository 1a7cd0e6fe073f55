// math3d.h - vectors and 4 x 4 matrices for the 3D work.
//
// Left-handed coordinates (x right, y up, z into the screen), row vectors
// (p' = p x M, the translation in the fourth row), composition read left to
// right (A x B applies A first), angles in radians. A Matrix4 is laid out
// exactly as the device's matrix: m[row][column], row by row.
#pragma once

struct Vector3 {
    float x, y, z;
};

struct Matrix4 {
    float m[4][4];
};

extern const Matrix4 kMatrix4Identity;

enum class EulerOrder { XYZ, XZY, YXZ, YZX, ZXY, ZYX };

// Every operation writes to `out` and returns 0, or -1 where noted (out then unchanged).
int Matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b);   // out may be a or b
int Matrix4Inverse(Matrix4* out, const Matrix4* in);                     // -1 when singular
int Matrix4Scaling(Matrix4* out, float sx, float sy, float sz);
int Matrix4Translation(Matrix4* out, float tx, float ty, float tz);
int Matrix4RotationEuler(Matrix4* out, float ax, float ay, float az, EulerOrder order);
int Matrix4LookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up);
// aspect: height / width; negative takes the current draw target's. -1 on a degenerate range or angle.
int Matrix4PerspectiveFov(Matrix4* out, float fov, float nearPlane, float farPlane, float aspect);
int Matrix4Viewport(Matrix4* out, float centerX, float centerY, float width, float height);

int Vector3Add(Vector3* out, const Vector3* a, const Vector3* b);
int Vector3Subtract(Vector3* out, const Vector3* a, const Vector3* b);
int Vector3Cross(Vector3* out, const Vector3* a, const Vector3* b);
float Vector3Dot(const Vector3* a, const Vector3* b);
int Vector3Normalize(Vector3* out, const Vector3* in);                   // out may be in
int Vector3TransformPoint(Vector3* out, const Vector3* v, const Matrix4* m);

// Short-hands by value.
inline Vector3 MakeVector3(float x, float y, float z) { return Vector3{x, y, z}; }
