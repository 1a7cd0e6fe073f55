// Tests of the vector and matrix operations.
#include "engine/model/math3d.h"

#include <gtest/gtest.h>

#include <numbers>
#include <cmath>

namespace {

// Checks the matrix and vector functions against hand-computed values, against each other, and for
// their behaviour on refused input and on outputs that overlap inputs. The tests share no state
// and can run in any order. Matrices are compared element by element through one helper, where a
// tolerance of 0 demands equal values and a mismatch prints its row and column. The expected
// numbers fix the convention: row vectors, with the translation in row 3.
void ExpectMatrixNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << i << "," << j;
    }
}

TEST(Math3dTest, ProductsMayWriteOverTheirInputs)
{
    Matrix4 a, b, separate;
    Matrix4RotationEuler(&a, 0.3f, -0.2f, 0.9f, EulerOrder::XYZ);
    Matrix4Translation(&b, 5, -7, 2);
    Matrix4Multiply(&separate, &a, &b);
    Matrix4 aliased = a;
    Matrix4Multiply(&aliased, &aliased, &b);
    // Tolerance 0, because writing over an input must not change the result at all.
    ExpectMatrixNear(aliased, separate, 0);
    Matrix4 right = b;
    Matrix4Multiply(&right, &a, &right);
    ExpectMatrixNear(right, separate, 0);
}

TEST(Math3dTest, InverseRefusesSingularMatrices)
{
    Matrix4 translation, inverse;
    Matrix4Translation(&translation, 3, -4, 5);
    ASSERT_EQ(Matrix4Inverse(&inverse, &translation), 0);
    EXPECT_FLOAT_EQ(inverse.m[3][0], -3);
    EXPECT_FLOAT_EQ(inverse.m[3][1], 4);
    EXPECT_FLOAT_EQ(inverse.m[3][2], -5);
    Matrix4 tiny;
    Matrix4Scaling(&tiny, 5e-8f, 1, 1);   // determinant 5e-8
    Matrix4 out = kMatrix4Identity;
    // A marker value: finding 42 again after the refusal shows that the output was left untouched.
    out.m[0][1] = 42;
    EXPECT_EQ(Matrix4Inverse(&out, &tiny), -1);
    EXPECT_EQ(out.m[0][1], 42);
    Matrix4 rotation, product;
    Matrix4RotationEuler(&rotation, 1.0f, 0.5f, -0.25f, EulerOrder::ZYX);
    ASSERT_EQ(Matrix4Inverse(&inverse, &rotation), 0);
    Matrix4Multiply(&product, &rotation, &inverse);
    // A rotation times its inverse gives the identity only up to rounding, hence the default
    // tolerance.
    ExpectMatrixNear(product, kMatrix4Identity);
}

TEST(Math3dTest, PerspectiveAndViewport)
{
    Matrix4 p;
    ASSERT_EQ(Matrix4PerspectiveFov(&p, static_cast<float>(std::numbers::pi / 3), 10, 10000, 0.75f), 0);
    // The cotangent of half the angle: 1 / tan(30 degrees) = 1.7320508. The x scale below is this
    // times the 0.75 aspect.
    EXPECT_NEAR(p.m[1][1], 1.7320508f, 1e-6);
    EXPECT_NEAR(p.m[0][0], 0.75f * 1.7320508f, 1e-6);
    // far / (far - near) = 10000 / 9990 = 1.001001, and the element below is that times -near.
    // Depth thus runs from 0 at the near plane to 1 at the far one.
    EXPECT_NEAR(p.m[2][2], 1.001001f, 1e-6);
    EXPECT_NEAR(p.m[3][2], -10.01001f, 1e-4);
    EXPECT_EQ(p.m[2][3], 1);
    EXPECT_EQ(p.m[3][3], 0);
    Matrix4 unchanged = kMatrix4Identity;
    // Equal near and far planes, and then a zero angle, would each divide by zero; both are
    // refused with the output unchanged.
    EXPECT_EQ(Matrix4PerspectiveFov(&unchanged, 1.0f, 50, 50, 0.75f), -1);
    EXPECT_EQ(Matrix4PerspectiveFov(&unchanged, 0.0f, 1, 50, 0.75f), -1);
    ExpectMatrixNear(unchanged, kMatrix4Identity, 0);
    Matrix4 v;
    Matrix4Viewport(&v, 512, 384, 1024, 768);
    // The top left corner of clip space lands on pixel (0, 0): x = 512 - 1024 / 2 and y = 384 -
    // 768 / 2, as y is flipped to run downwards.
    Vector3 corner{-1, 1, 0.5f}, out;
    Vector3TransformPoint(&out, &corner, &v);
    EXPECT_FLOAT_EQ(out.x, 0);
    EXPECT_FLOAT_EQ(out.y, 0);
}

TEST(Math3dTest, LookAtAndVectors)
{
    const Vector3 eye{0, 0, 0}, target{0, 0, 1}, up{0, 1, 0};
    Matrix4 view;
    Matrix4LookAt(&view, &eye, &target, &up);
    ExpectMatrixNear(view, kMatrix4Identity, 0);
    const Vector3 v{3, 4, 0};
    Vector3 n = v;
    // Input and output are the same vector: length 5, so x becomes 3 / 5.
    Vector3Normalize(&n, &n);
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    const Vector3 x{1, 0, 0}, y{0, 1, 0};
    Vector3 z;
    Vector3Cross(&z, &x, &y);
    EXPECT_EQ(z.z, 1);
    Matrix4 t;
    Matrix4Translation(&t, 10, 20, 30);
    Vector3 moved, turned;
    Vector3TransformPoint(&moved, &x, &t);
    EXPECT_EQ(moved.x, 11);
    EXPECT_EQ(moved.y, 20);
    // A model turned by (0, pi/2, 0) points its +x axis along -z.
    Matrix4 r;
    Matrix4RotationEuler(&r, 0, static_cast<float>(std::numbers::pi / 2), 0, EulerOrder::XYZ);
    Vector3TransformPoint(&turned, &x, &r);
    EXPECT_NEAR(turned.x, 0, 1e-6);
    EXPECT_NEAR(turned.z, -1, 1e-6);
}

// The rotation about one axis, written out element by element.
Matrix4 AxisRotation(int axis, float angle)
{
    const float s = std::sin(angle), c = std::cos(angle);
    Matrix4 r = kMatrix4Identity;
    // The other two axes in cyclic order. For axis 1 they are 2 and 0, which puts -s at m[0][2]
    // and so turns +x towards -z.
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    r.m[i][i] = c, r.m[i][j] = s;
    r.m[j][i] = -s, r.m[j][j] = c;
    return r;
}

TEST(Math3dTest, EulerRotationsAreTheProductOfTheAxisRotationsInEveryOrder)
{
    for (const EulerOrder order : {EulerOrder::XYZ, EulerOrder::XZY, EulerOrder::YXZ, EulerOrder::YZX, EulerOrder::ZXY, EulerOrder::ZYX}) {
        Matrix4 m;
        Matrix4RotationEuler(&m, 0.3f, 0.7f, 1.1f, order);
        // The product of the three axis rotations, first letter first.
        const Matrix4 r[3] = {AxisRotation(0, 0.3f), AxisRotation(1, 0.7f), AxisRotation(2, 1.1f)};
        // Indexed by the numeric value of the order, so the rows must follow the declaration order
        // of EulerOrder.
        static const int kAxes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        const int* axes = kAxes[static_cast<int>(order)];
        Matrix4 product;
        Matrix4Multiply(&product, &r[axes[0]], &r[axes[1]]);
        // Writes over its own left input, which relies on the aliasing checked in the first test.
        // With row vectors the leftmost factor acts first.
        Matrix4Multiply(&product, &product, &r[axes[2]]);
        ExpectMatrixNear(m, product);
    }
    // The XYZ product written out.
    Matrix4 m;
    Matrix4RotationEuler(&m, 0.3f, 0.7f, 1.1f, EulerOrder::XYZ);
    // Row 0 of the x rotation is (1, 0, 0) and the z rotation leaves column 2 alone, so only the y
    // rotation's -sin remains.
    EXPECT_NEAR(m.m[0][2], -std::sin(0.7f), 1e-6);
    EXPECT_NEAR(m.m[1][2], std::sin(0.3f) * std::cos(0.7f), 1e-6);
}

}  // namespace
