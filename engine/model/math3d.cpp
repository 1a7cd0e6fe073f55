// math3d.cpp - vector and matrix operations.
#include "engine/model/math3d.h"

#include <cmath>
#include <cstring>

#include "engine/graphics/frame.h"

// Builds the 4 x 4 matrices that place, orient, view and project points, and does the vector
// arithmetic beneath them. The builders start from the identity, from zeroes or from a full set of
// axes and fill in the cells that matter; Matrix4Multiply then chains their results from left to
// right. The multiply, the inverse and the vector functions finish their result in locals or a
// temporary before storing it, so callers can update a value in place. No state is kept between
// calls, though the perspective builder may ask for the draw target's size.
const Matrix4 kMatrix4Identity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

namespace {

// Index 0 is x, 1 is y and 2 is z, the same numbering as the angles array in Matrix4RotationEuler.
struct Axes {
    int first, second, third;   // axis indices in the order applied
};

Axes AxesOf(EulerOrder order)
{
    switch (order) {
    case EulerOrder::XYZ: return {0, 1, 2};
    case EulerOrder::XZY: return {0, 2, 1};
    case EulerOrder::YXZ: return {1, 0, 2};
    case EulerOrder::YZX: return {1, 2, 0};
    case EulerOrder::ZXY: return {2, 0, 1};
    // ZYX has no case of its own and is answered here.
    default: return {2, 1, 0};
    }
}

// The 3 x 3 rotation about one axis.
void AxisRotation(double r[3][3], int axis, double angle)
{
    const double s = std::sin(angle), c = std::cos(angle);
    std::memset(r, 0, sizeof(double) * 9);
    // The two axes that turn are taken cyclically, so one sign pattern serves all three rotations:
    // axis 1 gives i = 2 and j = 0. For axis 2 the x row becomes (c, s, 0), so a positive angle
    // turns x towards y.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r[axis][axis] = 1;
    r[i][i] = c, r[i][j] = s;
    r[j][i] = -s, r[j][j] = c;
}

}  // namespace

int Matrix4Multiply(Matrix4* out, const Matrix4* a, const Matrix4* b)
{
    if (!out || !a || !b) return 0;
    // Each cell still needs a whole row of a and a whole column of b, so writing straight to out
    // would spoil the inputs when out is one of them.
    Matrix4 r;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            r.m[i][j] = a->m[i][0] * b->m[0][j] + a->m[i][1] * b->m[1][j] + a->m[i][2] * b->m[2][j] + a->m[i][3] * b->m[3][j];
        }
    }
    *out = r;
    return 0;
}

int Matrix4Inverse(Matrix4* out, const Matrix4* in)
{
    const float* m = &in->m[0][0];
    // Receives the transposed cofactors (the adjugate), not yet divided. Cells are addressed flat
    // as row * 4 + column, and all sixteen are ready before out is written, so out may be in.
    double inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    // The first row of the input times the first column of the adjugate gives the determinant.
    const double determinant = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // The limit is absolute, not relative to the size of the cells: a uniform scale of 0.004 has
    // the determinant 6.4e-8 and counts as singular too.
    if (determinant > -1e-7 && determinant < 1e-7) return -1;
    float* o = &out->m[0][0];
    for (int i = 0; i < 16; ++i) o[i] = static_cast<float>(inv[i] / determinant);
    return 0;
}

int Matrix4Scaling(Matrix4* out, float sx, float sy, float sz)
{
    *out = kMatrix4Identity;
    out->m[0][0] = sx, out->m[1][1] = sy, out->m[2][2] = sz;
    return 0;
}

int Matrix4Translation(Matrix4* out, float tx, float ty, float tz)
{
    *out = kMatrix4Identity;
    out->m[3][0] = tx, out->m[3][1] = ty, out->m[3][2] = tz;
    return 0;
}

int Matrix4RotationEuler(Matrix4* out, float ax, float ay, float az, EulerOrder order)
{
    const Axes axes = AxesOf(order);
    const double angles[3] = {ax, ay, az};
    double a[3][3], b[3][3], c[3][3], ab[3][3], r[3][3];
    // Each angle is looked up by its axis, not by its place in the order: YXZ yields axes 1, 0, 2,
    // so a turns by ay, b by ax and c by az. The work stays in double until the final cast.
    AxisRotation(a, axes.first, angles[axes.first]);
    AxisRotation(b, axes.second, angles[axes.second]);
    AxisRotation(c, axes.third, angles[axes.third]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) ab[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) r[i][j] = ab[i][0] * c[0][j] + ab[i][1] * c[1][j] + ab[i][2] * c[2][j];
    }
    *out = kMatrix4Identity;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out->m[i][j] = static_cast<float>(r[i][j]);
    }
    return 0;
}

int Matrix4LookAt(Matrix4* out, const Vector3* eye, const Vector3* target, const Vector3* up)
{
    Vector3 z, x, y;
    // The eye and the target must differ, and up must not lie along the view direction, or an axis
    // has no length to normalise. With the eye at (0, 0, -5), the target at the origin and up (0,
    // 1, 0), z is (0, 0, 5), x is (5, 0, 0) and y is (0, 25, 0). Normalised they are the plain
    // axes, and the last row's -dot(z, eye) puts the origin at depth 5.
    Vector3Subtract(&z, target, eye);
    Vector3Cross(&x, up, &z);
    Vector3Cross(&y, &z, &x);
    Vector3Normalize(&x, &x);
    Vector3Normalize(&y, &y);
    Vector3Normalize(&z, &z);
    *out = Matrix4{{{x.x, y.x, z.x, 0}, {x.y, y.y, z.y, 0}, {x.z, y.z, z.z, 0},
                    {-Vector3Dot(&x, eye), -Vector3Dot(&y, eye), -Vector3Dot(&z, eye), 1}}};
    return 0;
}

int Matrix4PerspectiveFov(Matrix4* out, float fov, float nearPlane, float farPlane, float aspect)
{
    if (aspect < 0) {
        int width = 640, height = 480;
        // Both values are set again because the call may have changed them before failing or
        // giving no width. The fallback ratio is 480 / 640 = 0.75.
        if (!GetDrawTargetSize(width, height) || width <= 0) width = 640, height = 480;
        aspect = static_cast<float>(height) / static_cast<float>(width);
    }
    const double s = std::sin(fov / 2.0), c = std::cos(fov / 2.0);
    // Tested before the memset so that a refused call leaves out as it was; s is a divisor below.
    if (std::fabs(farPlane - nearPlane) < 0.0001 || std::fabs(s) < 0.0001) return -1;
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = static_cast<float>(aspect * c / s);
    out->m[1][1] = static_cast<float>(c / s);
    // Depth runs from 0 at the near plane to 1 at the far plane once divided by w, which m[2][3]
    // makes equal to z. With planes 1 and 101 the two cells are 1.01 and -1.01: z = 1 gives 0, and
    // z = 101 gives 101 / 101 = 1.
    out->m[2][2] = farPlane / (farPlane - nearPlane);
    out->m[2][3] = 1;
    out->m[3][2] = -nearPlane * farPlane / (farPlane - nearPlane);
    return 0;
}

int Matrix4Viewport(Matrix4* out, float centerX, float centerY, float width, float height)
{
    std::memset(out, 0, sizeof *out);
    out->m[0][0] = width * 0.5f;
    // Negative because y points up before this matrix and down on the screen. With height 480 and
    // centerY 240, y = 1 lands on 0 and y = -1 on 480.
    out->m[1][1] = -height * 0.5f;
    out->m[2][2] = 1;
    out->m[3][3] = 1;
    out->m[3][0] = centerX;
    out->m[3][1] = centerY;
    return 0;
}

int Vector3Add(Vector3* out, const Vector3* a, const Vector3* b)
{
    *out = Vector3{a->x + b->x, a->y + b->y, a->z + b->z};
    return 0;
}

int Vector3Subtract(Vector3* out, const Vector3* a, const Vector3* b)
{
    *out = Vector3{a->x - b->x, a->y - b->y, a->z - b->z};
    return 0;
}

int Vector3Cross(Vector3* out, const Vector3* a, const Vector3* b)
{
    *out = Vector3{a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z, a->x * b->y - a->y * b->x};
    return 0;
}

float Vector3Dot(const Vector3* a, const Vector3* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

int Vector3Normalize(Vector3* out, const Vector3* in)
{
    // The input needs a length above zero, since it is the divisor of all three components.
    const float length = std::sqrt(in->x * in->x + in->y * in->y + in->z * in->z);
    *out = Vector3{in->x / length, in->y / length, in->z / length};
    return 0;
}

int Vector3TransformPoint(Vector3* out, const Vector3* v, const Matrix4* m)
{
    // The point counts as having w = 1, and no division by a resulting w follows, so this suits
    // placement matrices and not a perspective one.
    const Vector3 r{v->x * m->m[0][0] + v->y * m->m[1][0] + v->z * m->m[2][0] + m->m[3][0],
                    v->x * m->m[0][1] + v->y * m->m[1][1] + v->z * m->m[2][1] + m->m[3][1],
                    v->x * m->m[0][2] + v->y * m->m[1][2] + v->z * m->m[2][2] + m->m[3][2]};
    *out = r;
    return 0;
}

