/*
 * Builds, combines, inverts and applies 4 x 4 float matrices that act on row vectors, so
 * translation sits in the fourth row and a product applies its left factor first. Methods that
 * replace the whole matrix work out the result in a local and copy it in at the end, which lets an
 * argument be the matrix itself. The view and projection builders use the same layout, and a world
 * point goes through view x projection in that order. Inversion reports a singular matrix by
 * returning false or, in the static form, the identity.
 */
#include "platform/objects/math/ADevMatrix.h"

#include <cmath>
#include <cstring>

namespace Vyx::Objects
{
// Reads 16 consecutive floats, row after row, so the translation is expected at indices 12 to 14.
// The pointer must not be null.
ADevMatrix::ADevMatrix(const float* rowMajor16)
{
    std::memcpy(m, rowMajor16, sizeof(m));
}

ADevMatrix& ADevMatrix::Identity()
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = r == c ? 1.0f : 0.0f;
    return *this;
}

// Compares exactly, with no tolerance: a rotation multiplied by its inverse may miss through
// rounding. An entry of -0 passes as 0, and a NaN fails.
bool ADevMatrix::IsIdentity() const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

bool ADevMatrix::IsFinite() const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!std::isfinite(m[r][c]))
                return false;
    return true;
}

// Row i of a against column j of b, so TransformPoint through the result equals going through a
// first and then b.
ADevMatrix ADevMatrix::Multiply(const ADevMatrix& a, const ADevMatrix& b)
{
    ADevMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = ((a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j]) + a.m[i][2] * b.m[2][j]) +
                        a.m[i][3] * b.m[3][j];
    return r;
}

// Appends other: it takes effect after what this matrix already does. The product is complete
// before the assignment, so other may be this matrix.
ADevMatrix& ADevMatrix::Multiply(const ADevMatrix& other)
{
    *this = Multiply(*this, other);
    return *this;
}

ADevMatrix& ADevMatrix::SetMultiply(const ADevMatrix& a, const ADevMatrix& b)
{
    *this = Multiply(a, b);
    return *this;
}

float ADevMatrix::Determinant() const
{
    // Expansion in double for accuracy, by 2 x 2 minors of the top and bottom
    // row pairs.
    const float* a = &m[0][0];
    // The s terms are minors of rows 1 and 2, the c terms of rows 3 and 4. Widening one factor
    // makes each product of two floats exact in double, leaving rounding to the subtraction.
    double s0 = double(a[0]) * a[5] - double(a[4]) * a[1];
    double s1 = double(a[0]) * a[6] - double(a[4]) * a[2];
    double s2 = double(a[0]) * a[7] - double(a[4]) * a[3];
    double s3 = double(a[1]) * a[6] - double(a[5]) * a[2];
    double s4 = double(a[1]) * a[7] - double(a[5]) * a[3];
    double s5 = double(a[2]) * a[7] - double(a[6]) * a[3];
    double c5 = double(a[10]) * a[15] - double(a[14]) * a[11];
    double c4 = double(a[9]) * a[15] - double(a[13]) * a[11];
    double c3 = double(a[9]) * a[14] - double(a[13]) * a[10];
    double c2 = double(a[8]) * a[15] - double(a[12]) * a[11];
    double c1 = double(a[8]) * a[14] - double(a[12]) * a[10];
    double c0 = double(a[8]) * a[13] - double(a[12]) * a[9];
    // Each minor meets the one on the two columns it leaves out, s0 (columns 1, 2) with c5
    // (columns 3, 4). For Scaling(2, 3, 4), s0 = 6 and c5 = 4 are the only nonzero pair, giving
    // 24.
    return float(s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0);
}

// Inverse as the adjugate over the determinant, built from the same minors as Determinant. On
// false this matrix keeps its former values, which the static Invert relies on.
bool ADevMatrix::SetInverse(const ADevMatrix& src)
{
    const float* a = &src.m[0][0];
    double s0 = double(a[0]) * a[5] - double(a[4]) * a[1];
    double s1 = double(a[0]) * a[6] - double(a[4]) * a[2];
    double s2 = double(a[0]) * a[7] - double(a[4]) * a[3];
    double s3 = double(a[1]) * a[6] - double(a[5]) * a[2];
    double s4 = double(a[1]) * a[7] - double(a[5]) * a[3];
    double s5 = double(a[2]) * a[7] - double(a[6]) * a[3];
    double c5 = double(a[10]) * a[15] - double(a[14]) * a[11];
    double c4 = double(a[9]) * a[15] - double(a[13]) * a[11];
    double c3 = double(a[9]) * a[14] - double(a[13]) * a[10];
    double c2 = double(a[8]) * a[15] - double(a[12]) * a[11];
    double c1 = double(a[8]) * a[14] - double(a[12]) * a[10];
    double c0 = double(a[8]) * a[13] - double(a[12]) * a[9];
    double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    // Only an exact 0 or a non-finite determinant is refused; a nearly singular matrix goes on and
    // yields large entries.
    if (det == 0.0 || !std::isfinite(det))
        return false;
    double inv = 1.0 / det;
    double r[16];
    // Scaling(2, 4, 1) has determinant 8, so r[0] = 4 * 1 / 8 = 0.5, the reciprocal of the x
    // scale.
    r[0] = (a[5] * c5 - a[6] * c4 + a[7] * c3) * inv;
    r[1] = (-a[1] * c5 + a[2] * c4 - a[3] * c3) * inv;
    r[2] = (a[13] * s5 - a[14] * s4 + a[15] * s3) * inv;
    r[3] = (-a[9] * s5 + a[10] * s4 - a[11] * s3) * inv;
    r[4] = (-a[4] * c5 + a[6] * c2 - a[7] * c1) * inv;
    r[5] = (a[0] * c5 - a[2] * c2 + a[3] * c1) * inv;
    r[6] = (-a[12] * s5 + a[14] * s2 - a[15] * s1) * inv;
    r[7] = (a[8] * s5 - a[10] * s2 + a[11] * s1) * inv;
    r[8] = (a[4] * c4 - a[5] * c2 + a[7] * c0) * inv;
    r[9] = (-a[0] * c4 + a[1] * c2 - a[3] * c0) * inv;
    r[10] = (a[12] * s4 - a[13] * s2 + a[15] * s0) * inv;
    r[11] = (-a[8] * s4 + a[9] * s2 - a[11] * s0) * inv;
    r[12] = (-a[4] * c3 + a[5] * c1 - a[6] * c0) * inv;
    r[13] = (a[0] * c3 - a[1] * c1 + a[2] * c0) * inv;
    r[14] = (-a[12] * s3 + a[13] * s1 - a[14] * s0) * inv;
    r[15] = (a[8] * s3 - a[9] * s1 + a[10] * s0) * inv;
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(r[i]))
            return false;
    // Nothing is written before this point, since src may be this matrix, as it is in Invert().
    float* out = &m[0][0];
    for (int i = 0; i < 16; ++i)
        out[i] = float(r[i]);
    return true;
}

bool ADevMatrix::Invert()
{
    return SetInverse(*this);
}

ADevMatrix ADevMatrix::Invert(const ADevMatrix& src)
{
    ADevMatrix r;
    if (!r.SetInverse(src))
        r.Identity();
    return r;
}

ADevMatrix& ADevMatrix::SetTranspose(const ADevMatrix& src)
{
    // Filling a separate matrix keeps src intact while it is read; swapping in place would break
    // when src is this matrix.
    ADevMatrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t.m[r][c] = src.m[c][r];
    *this = t;
    return *this;
}

ADevMatrix& ADevMatrix::Offset(float x, float y, float z)
{
    // this x T: every row gains its fourth column times the offset, which
    // for an affine matrix adds the offset to row 4.
    for (int r = 0; r < 4; ++r)
    {
        float w = m[r][3];
        // Rows with a fourth entry of 0 cannot change. In a perspective projection the third row
        // has 1 or -1 there, so that row takes the offset.
        if (w == 0.0f)
            continue;
        m[r][0] += w * x;
        m[r][1] += w * y;
        m[r][2] += w * z;
    }
    return *this;
}

ADevMatrix& ADevMatrix::Offset(const vec3<float>& offset)
{
    return Offset(offset.x, offset.y, offset.z);
}

ADevMatrix ADevMatrix::Translation(const vec3<float>& offset)
{
    // Only three entries are set here and in Scaling; the rest stay as default constructed, which
    // has to be the identity for the result to be a pure translation.
    ADevMatrix r;
    r.m[3][0] = offset.x;
    r.m[3][1] = offset.y;
    r.m[3][2] = offset.z;
    return r;
}

ADevMatrix ADevMatrix::Scaling(float x, float y, float z)
{
    ADevMatrix r;
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

namespace
{
vec3<float> Normalized(const vec3<float>& v)
{
    float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged instead of turning into NaN through 0 / 0.
    if (len == 0.0f)
        return v;
    return {v.x / len, v.y / len, v.z / len};
}
vec3<float> Cross(const vec3<float>& a, const vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const vec3<float>& a, const vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

// The camera axes become the columns and the eye is moved to the origin, with points ahead getting
// positive z. From eye (0, 0, -5) along (0, 0, 1) with up (0, 1, 0), the world origin lands at z =
// 5. An up parallel to the direction gives zero x and y axes, hence a singular matrix.
ADevMatrix ADevMatrix::ComputeViewMatrix(const vec3<float>& eye, const vec3<float>& direction,
                                         const vec3<float>& up)
{
    vec3<float> z = Normalized(direction);
    vec3<float> x = Normalized(Cross(up, z));
    // Needs no normalizing: z and x are already unit length and perpendicular.
    vec3<float> y = Cross(z, x);
    ADevMatrix r;
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    r.m[3][0] = -Dot(x, eye);
    r.m[3][1] = -Dot(y, eye);
    r.m[3][2] = -Dot(z, eye);
    return r;
}

ADevMatrix ADevMatrix::LookAtMatrix(const vec3<float>& eye, const vec3<float>& target, const vec3<float>& up)
{
    return ComputeViewMatrix(eye, {target.x - eye.x, target.y - eye.y, target.z - eye.z}, up);
}

// fov is the full vertical angle in radians and aspect is width over height. After division by w,
// depth runs from 0 at zNear to 1 at zFar. Left-handed with 1 and 101, m[2][2] = 1.01 and m[3][2]
// = -1.01, so z = 1 gives 0 and z = 101 gives 101 / 101 = 1.
ADevMatrix ADevMatrix::ComputeFOVProjection(float fov, float aspect, float zNear, float zFar, bool leftHanded)
{
    ADevMatrix r;
    float yScale = 1.0f / std::tan(fov * 0.5f);
    float xScale = aspect != 0.0f ? yScale / aspect : yScale;
    float depth = leftHanded ? zFar - zNear : zNear - zFar;
    r.m[0][0] = xScale;
    r.m[1][1] = yScale;
    r.m[2][2] = depth != 0.0f ? zFar / depth : 1.0f;
    // Copies z, negated for right-handed views that look down -z, into w for the perspective
    // division.
    r.m[2][3] = leftHanded ? 1.0f : -1.0f;
    r.m[3][2] = depth != 0.0f ? zNear * zFar / depth : 0.0f;
    if (leftHanded)
        r.m[3][2] = -r.m[3][2];
    r.m[3][3] = 0.0f;
    return r;
}

// Maps a box centred on the view axis to -1..1 across and 0..1 in depth, with w left at 1.
// Left-handed with 1 and 5, the scale is 0.25 and the shift -0.25, so z = 5 gives 1. A zero extent
// falls back to a scale of 1 instead of dividing by 0.
ADevMatrix ADevMatrix::ComputeOrthoProjection(float width, float height, float zNear, float zFar,
                                              bool leftHanded)
{
    ADevMatrix r;
    float depth = leftHanded ? zFar - zNear : zNear - zFar;
    r.m[0][0] = width != 0.0f ? 2.0f / width : 1.0f;
    r.m[1][1] = height != 0.0f ? 2.0f / height : 1.0f;
    r.m[2][2] = depth != 0.0f ? 1.0f / depth : 1.0f;
    r.m[3][2] = depth != 0.0f ? (leftHanded ? -zNear / depth : zNear / depth) : 0.0f;
    return r;
}

// Treats p as having w = 1 and ignores the fourth column, so a projection matrix gives coordinates
// not yet divided by w.
vec3<float> ADevMatrix::TransformPoint(const vec3<float>& p) const
{
    return {((p.x * m[0][0] + p.y * m[1][0]) + p.z * m[2][0]) + m[3][0],
            ((p.x * m[0][1] + p.y * m[1][1]) + p.z * m[2][1]) + m[3][1],
            ((p.x * m[0][2] + p.y * m[1][2]) + p.z * m[2][2]) + m[3][2]};
}

// The float entries widen to double here, so large coordinates keep their precision through the
// sum.
vec3<double> ADevMatrix::TransformPoint(const vec3<double>& p) const
{
    return {((p.x * m[0][0] + p.y * m[1][0]) + p.z * m[2][0]) + m[3][0],
            ((p.x * m[0][1] + p.y * m[1][1]) + p.z * m[2][1]) + m[3][1],
            ((p.x * m[0][2] + p.y * m[1][2]) + p.z * m[2][2]) + m[3][2]};
}

// Leaves out the fourth row, so translation has no effect. The result is not normalized and takes
// on the matrix's scale.
vec3<float> ADevMatrix::TransformDirection(const vec3<float>& d) const
{
    return {(d.x * m[0][0] + d.y * m[1][0]) + d.z * m[2][0], (d.x * m[0][1] + d.y * m[1][1]) + d.z * m[2][1],
            (d.x * m[0][2] + d.y * m[1][2]) + d.z * m[2][2]};
}

vec3<double> ADevMatrix::TransformDirection(const vec3<double>& d) const
{
    return {(d.x * m[0][0] + d.y * m[1][0]) + d.z * m[2][0], (d.x * m[0][1] + d.y * m[1][1]) + d.z * m[2][1],
            (d.x * m[0][2] + d.y * m[1][2]) + d.z * m[2][2]};
}

// Compares values, not bytes: 0 equals -0, and a matrix holding a NaN differs even from itself.
bool ADevMatrix::operator==(const ADevMatrix& other) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != other.m[r][c])
                return false;
    return true;
}
} // namespace Vyx::Objects
