#pragma once

#include "platform/objects/math/Vector.h"

// 3x3 and 4x4 matrices stored column by column: the element in row r and
// column c lies at flat index 3c + r (4c + r). A x B has A on the left, and a
// matrix times a vector takes the vector as a column. Sums of products run
// over k in ascending order.

namespace Vyx
{

template <typename T> struct mat3
{
    vec3<T> col[3];

    vec3<T>& operator[](int c) { return col[c]; }
    const vec3<T>& operator[](int c) const { return col[c]; }
    T& at(int r, int c) { return col[c][r]; }
    const T& at(int r, int c) const { return col[c][r]; }
    // Flat index 3c + r.
    T& flat(int i) { return col[i / 3][i % 3]; }
    const T& flat(int i) const { return col[i / 3][i % 3]; }
};

template <typename T> struct mat4
{
    vec4<T> col[4];

    vec4<T>& operator[](int c) { return col[c]; }
    const vec4<T>& operator[](int c) const { return col[c]; }
    T& at(int r, int c) { return col[c][r]; }
    const T& at(int r, int c) const { return col[c][r]; }
    // Flat index 4c + r.
    T& flat(int i) { return col[i >> 2][i & 3]; }
    const T& flat(int i) const { return col[i >> 2][i & 3]; }
};

// The shared identity, handed out by address.
inline const mat4<float>& identity()
{
    static constexpr mat4<float> kIdentity = {{{1.0f, 0.0f, 0.0f, 0.0f},
                                               {0.0f, 1.0f, 0.0f, 0.0f},
                                               {0.0f, 0.0f, 1.0f, 0.0f},
                                               {0.0f, 0.0f, 0.0f, 1.0f}}};
    return kIdentity;
}

// Element (r, c) = sum over k of A(r, k) B(k, c).
inline mat4<float> operator*(const mat4<float>& a, const mat4<float>& b)
{
    mat4<float> m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.col[c][r] =
                ((a.col[0][r] * b.col[c][0] + a.col[1][r] * b.col[c][1]) + a.col[2][r] * b.col[c][2]) +
                a.col[3][r] * b.col[c][3];
    return m;
}

// v taken as a column: result[r] = sum over k of M(r, k) v[k].
inline vec4<float> operator*(const mat4<float>& m, const vec4<float>& v)
{
    vec4<float> out;
    for (int r = 0; r < 4; ++r)
        out[r] = ((m.col[0][r] * v.x + m.col[1][r] * v.y) + m.col[2][r] * v.z) + m.col[3][r] * v.w;
    return out;
}

// v taken as a row: result[c] = dot(v, column c).
template <typename T> inline vec3<T> operator*(const vec3<T>& v, const mat3<T>& m)
{
    return {dot(v, m.col[0]), dot(v, m.col[1]), dot(v, m.col[2])};
}

// Every element multiplied by the reciprocal, computed once.
inline mat4<float> operator/(const mat4<float>& m, float s)
{
    const float q = 1.0f / s;
    mat4<float> out;
    for (int c = 0; c < 4; ++c)
        out.col[c] = m.col[c] * q;
    return out;
}

inline mat3<float> operator*(const mat3<float>& m, float s)
{
    return {{m.col[0] * s, m.col[1] * s, m.col[2] * s}};
}

template <typename T> inline mat3<T> transpose(const mat3<T>& m)
{
    mat3<T> t;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            t.col[c][r] = m.col[r][c];
    return t;
}

template <typename T> inline mat4<T> transpose(const mat4<T>& m)
{
    mat4<T> t;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            t.col[c][r] = m.col[r][c];
    return t;
}

// The adjugate times the reciprocal of the determinant, which is expanded
// along the first row. A singular matrix is not detected.
inline mat3<float> inverse(const mat3<float>& m)
{
    const float a = m.at(0, 0), b = m.at(0, 1), c = m.at(0, 2);
    const float d = m.at(1, 0), e = m.at(1, 1), f = m.at(1, 2);
    const float g = m.at(2, 0), h = m.at(2, 1), i = m.at(2, 2);
    // Cofactors C(r, c).
    const float c00 = e * i - f * h, c01 = f * g - d * i, c02 = d * h - e * g;
    const float c10 = c * h - b * i, c11 = a * i - c * g, c12 = b * g - a * h;
    const float c20 = b * f - c * e, c21 = c * d - a * f, c22 = a * e - b * d;
    const float det = (a * c00 + b * c01) + c * c02;
    const float q = 1.0f / det;
    mat3<float> inv;
    // inverse(r, c) = C(c, r) / det
    inv.at(0, 0) = c00 * q;
    inv.at(0, 1) = c10 * q;
    inv.at(0, 2) = c20 * q;
    inv.at(1, 0) = c01 * q;
    inv.at(1, 1) = c11 * q;
    inv.at(1, 2) = c21 * q;
    inv.at(2, 0) = c02 * q;
    inv.at(2, 1) = c12 * q;
    inv.at(2, 2) = c22 * q;
    return inv;
}

// The cofactor matrix over the determinant, that is the transpose of the
// inverse. The determinant is the last column times its cofactors; one
// reciprocal is taken. A singular matrix is not detected.
inline mat4<float> inverseTranspose(const mat4<float>& m)
{
    auto e = [&m](int r, int c) { return m.col[c][r]; };
    // 2x2 minors of columns 0 and 1 (row pairs).
    const float s0 = e(0, 0) * e(1, 1) - e(1, 0) * e(0, 1);
    const float s1 = e(0, 0) * e(2, 1) - e(2, 0) * e(0, 1);
    const float s2 = e(0, 0) * e(3, 1) - e(3, 0) * e(0, 1);
    const float s3 = e(1, 0) * e(2, 1) - e(2, 0) * e(1, 1);
    const float s4 = e(1, 0) * e(3, 1) - e(3, 0) * e(1, 1);
    const float s5 = e(2, 0) * e(3, 1) - e(3, 0) * e(2, 1);
    // 2x2 minors of columns 2 and 3.
    const float t0 = e(0, 2) * e(1, 3) - e(1, 2) * e(0, 3);
    const float t1 = e(0, 2) * e(2, 3) - e(2, 2) * e(0, 3);
    const float t2 = e(0, 2) * e(3, 3) - e(3, 2) * e(0, 3);
    const float t3 = e(1, 2) * e(2, 3) - e(2, 2) * e(1, 3);
    const float t4 = e(1, 2) * e(3, 3) - e(3, 2) * e(1, 3);
    const float t5 = e(2, 2) * e(3, 3) - e(3, 2) * e(2, 3);

    mat4<float> cf;
    cf.at(0, 0) = (e(1, 1) * t5 - e(2, 1) * t4) + e(3, 1) * t3;
    cf.at(1, 0) = -((e(0, 1) * t5 - e(2, 1) * t2) + e(3, 1) * t1);
    cf.at(2, 0) = (e(0, 1) * t4 - e(1, 1) * t2) + e(3, 1) * t0;
    cf.at(3, 0) = -((e(0, 1) * t3 - e(1, 1) * t1) + e(2, 1) * t0);
    cf.at(0, 1) = -((e(1, 0) * t5 - e(2, 0) * t4) + e(3, 0) * t3);
    cf.at(1, 1) = (e(0, 0) * t5 - e(2, 0) * t2) + e(3, 0) * t1;
    cf.at(2, 1) = -((e(0, 0) * t4 - e(1, 0) * t2) + e(3, 0) * t0);
    cf.at(3, 1) = (e(0, 0) * t3 - e(1, 0) * t1) + e(2, 0) * t0;
    cf.at(0, 2) = (e(1, 3) * s5 - e(2, 3) * s4) + e(3, 3) * s3;
    cf.at(1, 2) = -((e(0, 3) * s5 - e(2, 3) * s2) + e(3, 3) * s1);
    cf.at(2, 2) = (e(0, 3) * s4 - e(1, 3) * s2) + e(3, 3) * s0;
    cf.at(3, 2) = -((e(0, 3) * s3 - e(1, 3) * s1) + e(2, 3) * s0);
    cf.at(0, 3) = -((e(1, 2) * s5 - e(2, 2) * s4) + e(3, 2) * s3);
    cf.at(1, 3) = (e(0, 2) * s5 - e(2, 2) * s2) + e(3, 2) * s1;
    cf.at(2, 3) = -((e(0, 2) * s4 - e(1, 2) * s2) + e(3, 2) * s0);
    cf.at(3, 3) = (e(0, 2) * s3 - e(1, 2) * s1) + e(2, 2) * s0;

    const float det =
        ((e(0, 3) * cf.at(0, 3) + e(1, 3) * cf.at(1, 3)) + e(2, 3) * cf.at(2, 3)) + e(3, 3) * cf.at(3, 3);
    const float q = 1.0f / det;
    for (int c = 0; c < 4; ++c)
        cf.col[c] = cf.col[c] * q;
    return cf;
}

inline mat4<float> inverse(const mat4<float>& m)
{
    return inverseTranspose(transpose(m));
}

// The same cofactor routine over a plain array of 16 floats: writes (A^-1)^T.
// Handed the transpose of a matrix, it writes the plain inverse. out may be a.
inline void InverseMat4f(const float* a, float* out)
{
    mat4<float> m;
    for (int i = 0; i < 16; ++i)
        m.flat(i) = a[i];
    const mat4<float> r = inverseTranspose(m);
    for (int i = 0; i < 16; ++i)
        out[i] = r.flat(i);
}

} // namespace Vyx
