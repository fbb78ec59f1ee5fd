#pragma once

#include <bit>
#include <cmath>
#include <concepts>
#include <cstdint>

// Small vector value types and their free operations. Every operation is an
// inline value computation: float data stay in float; where a float meets a
// double the operation is done in double and the result is rounded to the
// type of the left operand when it is stored.

namespace Vyx
{

template <typename T> struct vec2
{
    T x, y;
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
};

template <typename T> struct vec3
{
    T x, y, z;
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
};

template <typename T> struct vec4
{
    T x, y, z, w;
    T& operator[](int i) { return (&x)[i]; }
    const T& operator[](int i) const { return (&x)[i]; }
};

// ---- component-wise arithmetic (result has the left operand's type) ----

template <typename T, typename U> inline vec2<T> operator+(const vec2<T>& a, const vec2<U>& b)
{
    return {T(a.x + b.x), T(a.y + b.y)};
}
template <typename T, typename U> inline vec3<T> operator+(const vec3<T>& a, const vec3<U>& b)
{
    return {T(a.x + b.x), T(a.y + b.y), T(a.z + b.z)};
}
template <typename T, typename U> inline vec4<T> operator+(const vec4<T>& a, const vec4<U>& b)
{
    return {T(a.x + b.x), T(a.y + b.y), T(a.z + b.z), T(a.w + b.w)};
}

template <typename T, typename U> inline vec2<T> operator-(const vec2<T>& a, const vec2<U>& b)
{
    return {T(a.x - b.x), T(a.y - b.y)};
}
template <typename T, typename U> inline vec3<T> operator-(const vec3<T>& a, const vec3<U>& b)
{
    return {T(a.x - b.x), T(a.y - b.y), T(a.z - b.z)};
}
template <typename T, typename U> inline vec4<T> operator-(const vec4<T>& a, const vec4<U>& b)
{
    return {T(a.x - b.x), T(a.y - b.y), T(a.z - b.z), T(a.w - b.w)};
}

template <typename T, typename U> inline vec2<T> operator*(const vec2<T>& a, const vec2<U>& b)
{
    return {T(a.x * b.x), T(a.y * b.y)};
}
template <typename T, typename U> inline vec3<T> operator*(const vec3<T>& a, const vec3<U>& b)
{
    return {T(a.x * b.x), T(a.y * b.y), T(a.z * b.z)};
}
template <typename T, typename U> inline vec4<T> operator*(const vec4<T>& a, const vec4<U>& b)
{
    return {T(a.x * b.x), T(a.y * b.y), T(a.z * b.z), T(a.w * b.w)};
}

// Vector and scalar.
template <typename T> inline vec2<T> operator*(const vec2<T>& v, T s)
{
    return {T(v.x * s), T(v.y * s)};
}
template <typename T> inline vec3<T> operator*(const vec3<T>& v, T s)
{
    return {T(v.x * s), T(v.y * s), T(v.z * s)};
}
template <typename T> inline vec4<T> operator*(const vec4<T>& v, T s)
{
    return {T(v.x * s), T(v.y * s), T(v.z * s), T(v.w * s)};
}
template <typename T> inline vec2<T> operator*(T s, const vec2<T>& v)
{
    return {T(s * v.x), T(s * v.y)};
}
template <typename T> inline vec3<T> operator*(T s, const vec3<T>& v)
{
    return {T(s * v.x), T(s * v.y), T(s * v.z)};
}
template <typename T> inline vec4<T> operator*(T s, const vec4<T>& v)
{
    return {T(s * v.x), T(s * v.y), T(s * v.z), T(s * v.w)};
}
template <typename T> inline vec2<T> operator/(const vec2<T>& v, T s)
{
    return {T(v.x / s), T(v.y / s)};
}
template <typename T> inline vec3<T> operator/(const vec3<T>& v, T s)
{
    return {T(v.x / s), T(v.y / s), T(v.z / s)};
}
template <typename T> inline vec4<T> operator/(const vec4<T>& v, T s)
{
    return {T(v.x / s), T(v.y / s), T(v.z / s), T(v.w / s)};
}
// s added to every component.
inline vec4<float> operator+(const vec4<float>& v, float s)
{
    return {v.x + s, v.y + s, v.z + s, v.w + s};
}

// ---- scalar helpers ----
// They take float arguments only, so that an unqualified call with integers
// or doubles anywhere in the library's namespaces fails to compile instead of
// being narrowed to float silently.

// a when a < b, else b (a NaN first operand gives b).
template <std::same_as<float> F> inline F min(F a, F b)
{
    return a < b ? a : b;
}
// a when a > b, else b.
template <std::same_as<float> F> inline F max(F a, F b)
{
    return a > b ? a : b;
}
template <std::same_as<float> F> inline F max3(F a, F b, F c)
{
    return a > b ? max(a, c) : max(b, c);
}
template <std::same_as<float> F> inline F min3(F a, F b, F c)
{
    return b > a ? min(a, c) : min(b, c);
}
template <std::same_as<float> F> inline F clamp(F x, F lo, F hi)
{
    return min(max(x, lo), hi);
}
template <std::same_as<float> F> inline F saturate(F x)
{
    return clamp(x, 0.0f, 1.0f);
}
// 1 for x > 0, -1 for x < 0, 0 for zero of either sign and NaN.
template <std::same_as<float> F> inline F sign(F x)
{
    return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f);
}
template <std::same_as<float> F> inline F lerp(F a, F b, F t)
{
    return (b - a) * t + a;
}
template <std::same_as<float> F> inline F smoothstep(F e0, F e1, F x)
{
    float t = (x - e0) / (e1 - e0);
    t = min(max(t, 0.0f), 1.0f);
    return (3.0f - (t + t)) * (t * t);
}
template <std::same_as<float> F> inline F roundHalfUp(F x)
{
    return float(std::floor(double(x + 0.5f)));
}
inline vec2<float> roundHalfUp(const vec2<float>& v)
{
    return {roundHalfUp(v.x), roundHalfUp(v.y)};
}
template <std::same_as<float> F> inline F log2(F x)
{
    return float(std::log(double(x))) * 1.44269502f;
}
inline float inverseSqrt(float x)
{
    return 1.0f / std::sqrt(x);
}
inline double inverseSqrt(double x)
{
    return 1.0 / std::sqrt(x);
}

// Equal when the two floats are at most three representable steps apart
// (+0 and -0 are equal). NaN and infinity get no special treatment.
inline bool almostEqual(float a, float b)
{
    auto ordered = [](float f) -> uint32_t
    {
        const int32_t i = std::bit_cast<int32_t>(f);
        return i >= 0 ? uint32_t(i) : 0x80000000u - uint32_t(i);
    };
    const uint32_t diff = ordered(a) - ordered(b);
    if (diff == 0x80000000u)
        return false;
    const int32_t d = int32_t(diff);
    return (d < 0 ? -d : d) <= 3;
}

// ---- component-wise helpers ----

inline vec3<float> min(const vec3<float>& a, const vec3<float>& b)
{
    return {min(a.x, b.x), min(a.y, b.y), min(a.z, b.z)};
}
inline vec3<float> max(const vec3<float>& a, const vec3<float>& b)
{
    return {max(a.x, b.x), max(a.y, b.y), max(a.z, b.z)};
}
// Clears the sign bit of every component.
inline vec3<double> abs(const vec3<double>& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}
inline vec3<float> lerp(const vec3<float>& a, const vec3<float>& b, float t)
{
    return (b - a) * t + a;
}
inline vec4<float> lerp(const vec4<float>& a, const vec4<float>& b, float t)
{
    return (b - a) * t + a;
}
// A point (w = 1) and a direction (w = 0) in homogeneous form.
inline vec4<float> toPoint(const vec3<float>& v)
{
    return {v.x, v.y, v.z, 1.0f};
}
inline vec4<float> toDirection(const vec3<float>& v)
{
    return {v.x, v.y, v.z, 0.0f};
}

// ---- reductions and products ----

template <typename T> inline T sum(const vec2<T>& v)
{
    return v.x + v.y;
}
template <typename T> inline T sum(const vec3<T>& v)
{
    return (v.x + v.y) + v.z;
}
template <typename T> inline T sum(const vec4<T>& v)
{
    return ((v.x + v.y) + v.z) + v.w;
}
// The sum of the component-wise product, so the left operand's type decides
// the precision of the sum.
template <typename T, typename U> inline T dot(const vec2<T>& a, const vec2<U>& b)
{
    return sum(a * b);
}
template <typename T, typename U> inline T dot(const vec3<T>& a, const vec3<U>& b)
{
    return sum(a * b);
}
template <typename T, typename U> inline T dot(const vec4<T>& a, const vec4<U>& b)
{
    return sum(a * b);
}
template <typename V> inline auto lengthSquared(const V& v)
{
    return dot(v, v);
}
template <typename T> inline vec3<T> cross(const vec3<T>& a, const vec3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The two halves of the cross product: cross(a, b) = crossFirst - crossSecond.
template <typename T> inline vec3<T> crossFirst(const vec3<T>& a, const vec3<T>& b)
{
    return {a.y * b.z, a.z * b.x, a.x * b.y};
}
template <typename T> inline vec3<T> crossSecond(const vec3<T>& a, const vec3<T>& b)
{
    return {a.z * b.y, a.x * b.z, a.y * b.x};
}
// a.x b.y - a.y b.x, computed in the wider type and rounded once to the
// left operand's type.
template <typename T, typename U> inline T cross2(const vec2<T>& a, const vec2<U>& b)
{
    return T(a.x * b.y - a.y * b.x);
}

// A vector whose squared length is exactly zero is returned unchanged.
template <typename V> inline V normalize(const V& v)
{
    const auto len2 = lengthSquared(v);
    using T = decltype(len2);
    if (len2 == T(0))
        return v;
    const T q = T(1) / std::sqrt(len2);
    return v * q;
}

// ---- comparisons ----

template <typename T> inline vec2<bool> equal(const vec2<T>& a, const vec2<T>& b)
{
    return {a.x == b.x, a.y == b.y};
}
template <typename T> inline vec3<bool> equal(const vec3<T>& a, const vec3<T>& b)
{
    return {a.x == b.x, a.y == b.y, a.z == b.z};
}
template <typename T> inline vec4<bool> equal(const vec4<T>& a, const vec4<T>& b)
{
    return {a.x == b.x, a.y == b.y, a.z == b.z, a.w == b.w};
}
inline vec3<bool> equal(const vec3<double>& a, double b)
{
    return {a.x == b, a.y == b, a.z == b};
}
template <typename T> inline vec2<bool> notEqual(const vec2<T>& a, const vec2<T>& b)
{
    return {a.x != b.x, a.y != b.y};
}
template <typename T> inline vec3<bool> notEqual(const vec3<T>& a, const vec3<T>& b)
{
    return {a.x != b.x, a.y != b.y, a.z != b.z};
}
template <typename T> inline vec4<bool> notEqual(const vec4<T>& a, const vec4<T>& b)
{
    return {a.x != b.x, a.y != b.y, a.z != b.z, a.w != b.w};
}
inline vec3<bool> lessThanEqual(const vec3<double>& a, const vec3<double>& b)
{
    return {a.x <= b.x, a.y <= b.y, a.z <= b.z};
}
inline vec3<bool> greaterThanEqual(const vec3<double>& a, const vec3<double>& b)
{
    return {a.x >= b.x, a.y >= b.y, a.z >= b.z};
}
inline bool all(const vec2<bool>& v)
{
    return v.x && v.y;
}
inline bool all(const vec3<bool>& v)
{
    return v.x && v.y && v.z;
}
inline bool all(const vec4<bool>& v)
{
    return v.x && v.y && v.z && v.w;
}
inline bool any(const vec2<bool>& v)
{
    return v.x || v.y;
}
inline bool any(const vec3<bool>& v)
{
    return v.x || v.y || v.z;
}

// ---- swizzled helpers on vec4<float>, used by the 4x4 routines ----

inline vec4<float> yzwx(const vec4<float>& a)
{
    return {a.y, a.z, a.w, a.x};
}
inline vec4<float> zwxy(const vec4<float>& a)
{
    return {a.z, a.w, a.x, a.y};
}
inline vec4<float> wxyz(const vec4<float>& a)
{
    return {a.w, a.x, a.y, a.z};
}
// a.yzwx + b.zwxy
inline vec4<float> addYzwxZwxy(const vec4<float>& a, const vec4<float>& b)
{
    return yzwx(a) + zwxy(b);
}
// a - b.wxyz
inline vec4<float> subWxyz(const vec4<float>& a, const vec4<float>& b)
{
    return a - wxyz(b);
}
// a.wxyz - b.zwxy
inline vec4<float> subWxyzZwxy(const vec4<float>& a, const vec4<float>& b)
{
    return wxyz(a) - zwxy(b);
}
// a - b.yzwx
inline vec4<float> subYzwx(const vec4<float>& a, const vec4<float>& b)
{
    return a - yzwx(b);
}
// a * b.zwxy
inline vec4<float> mulZwxy(const vec4<float>& a, const vec4<float>& b)
{
    return a * zwxy(b);
}
// a.zwxy * b
inline vec4<float> mulZwxyLeft(const vec4<float>& a, const vec4<float>& b)
{
    return zwxy(a) * b;
}
// (a.z b.w, a.x b.w, a.x b.y, a.z b.y)
inline vec4<float> crossTermsA(const vec4<float>& a, const vec4<float>& b)
{
    return {a.z * b.w, a.x * b.w, a.x * b.y, a.z * b.y};
}
// (a.w b.z, a.w b.x, a.y b.x, a.y b.z)
inline vec4<float> crossTermsB(const vec4<float>& a, const vec4<float>& b)
{
    return {a.w * b.z, a.w * b.x, a.y * b.x, a.y * b.z};
}

// A low and a high bound on each of three axes; [-1, +1] on each by default.
struct Range3
{
    double xmin = -1.0, xmax = 1.0;
    double ymin = -1.0, ymax = 1.0;
    double zmin = -1.0, zmax = 1.0;
};

} // namespace Vyx
