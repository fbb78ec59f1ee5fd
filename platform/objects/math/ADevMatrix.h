#pragma once

#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// A single-precision 4 x 4 matrix for row vectors: a point p maps to p x M,
// rows 1 to 3 hold the axes and row 4 the translation (M41, M42, M43).
// A x B applies A first. The default matrix is the identity.
class VYX_OBJECTS_API ADevMatrix
{
public:
    ADevMatrix() { Identity(); }
    explicit ADevMatrix(const float* rowMajor16);

    // Element access, row then column, 1-based names.
#define VYX_DEVMATRIX_ELEMENT(r, c)                                                                          \
    float M##r##c() const                                                                                    \
    {                                                                                                        \
        return m[r - 1][c - 1];                                                                              \
    }                                                                                                        \
    void M##r##c(float v)                                                                                    \
    {                                                                                                        \
        m[r - 1][c - 1] = v;                                                                                 \
    }
    VYX_DEVMATRIX_ELEMENT(1, 1)
    VYX_DEVMATRIX_ELEMENT(1, 2)
    VYX_DEVMATRIX_ELEMENT(1, 3)
    VYX_DEVMATRIX_ELEMENT(1, 4)
    VYX_DEVMATRIX_ELEMENT(2, 1)
    VYX_DEVMATRIX_ELEMENT(2, 2)
    VYX_DEVMATRIX_ELEMENT(2, 3)
    VYX_DEVMATRIX_ELEMENT(2, 4)
    VYX_DEVMATRIX_ELEMENT(3, 1)
    VYX_DEVMATRIX_ELEMENT(3, 2)
    VYX_DEVMATRIX_ELEMENT(3, 3)
    VYX_DEVMATRIX_ELEMENT(3, 4)
    VYX_DEVMATRIX_ELEMENT(4, 1)
    VYX_DEVMATRIX_ELEMENT(4, 2)
    VYX_DEVMATRIX_ELEMENT(4, 3)
    VYX_DEVMATRIX_ELEMENT(4, 4)
#undef VYX_DEVMATRIX_ELEMENT

    // 0-based (row, column).
    float& operator()(int row, int column)
    {
        return m[row][column];
    }
    float operator()(int row, int column) const
    {
        return m[row][column];
    }
    // The 16 floats, row by row.
    float* Data()
    {
        return &m[0][0];
    }
    const float* Data() const
    {
        return &m[0][0];
    }

    // Makes this the identity.
    ADevMatrix& Identity();
    bool IsIdentity() const;
    // Whether every element is finite (no NaN, no infinity).
    bool IsFinite() const;

    // this = this x other (this applied first).
    ADevMatrix& Multiply(const ADevMatrix& other);
    // The product a x b (a applied first).
    static ADevMatrix Multiply(const ADevMatrix& a, const ADevMatrix& b);
    // this = a x b (a applied first). Safe when a or b is this.
    ADevMatrix& SetMultiply(const ADevMatrix& a, const ADevMatrix& b);

    // Inverts in place; false (and the matrix unchanged) when singular.
    bool Invert();
    // The inverse of m; the identity when m is singular.
    static ADevMatrix Invert(const ADevMatrix& m);
    // this = inverse of m; false (and this unchanged) when m is singular.
    bool SetInverse(const ADevMatrix& m);
    // this = transpose of m.
    ADevMatrix& SetTranspose(const ADevMatrix& m);
    float Determinant() const;

    // Applies a translation after this matrix: this = this x T(offset).
    ADevMatrix& Offset(const vec3<float>& offset);
    ADevMatrix& Offset(float x, float y, float z);
    // A translation matrix.
    static ADevMatrix Translation(const vec3<float>& offset);
    static ADevMatrix Scaling(float x, float y, float z);

    // View matrix looking from `eye` along `direction` (left-handed: the view
    // direction becomes +z).
    static ADevMatrix ComputeViewMatrix(const vec3<float>& eye, const vec3<float>& direction,
                                        const vec3<float>& up);
    static ADevMatrix LookAtMatrix(const vec3<float>& eye, const vec3<float>& target, const vec3<float>& up);
    // Perspective projection with a vertical field of view (radians) and the
    // aspect ratio width / height. Depth maps to [0, 1]. Left-handed looks
    // down +z, right-handed down -z.
    static ADevMatrix ComputeFOVProjection(float fov, float aspect, float zNear, float zFar, bool leftHanded);
    static ADevMatrix ComputeOrthoProjection(float width, float height, float zNear, float zFar,
                                             bool leftHanded);

    // Row vector (x, y, z, 1) times the matrix, without the divide.
    vec3<float> TransformPoint(const vec3<float>& p) const;
    vec3<double> TransformPoint(const vec3<double>& p) const;
    // Row vector (x, y, z, 0): directions.
    vec3<float> TransformDirection(const vec3<float>& d) const;
    vec3<double> TransformDirection(const vec3<double>& d) const;

    bool operator==(const ADevMatrix& other) const;
    bool operator!=(const ADevMatrix& other) const
    {
        return !(*this == other);
    }

private:
    float m[4][4];
};
} // namespace Vyx::Objects
