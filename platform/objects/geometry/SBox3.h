#pragma once

#include <cmath>

#include "platform/objects/geometry/Box3.h"
#include "platform/objects/math/Vector.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
class ADevMatrix;
class SharedMatrix;

// An axis-aligned double box: minimum corner, maximum corner and a cached
// radius (-1 while not computed). The default box is empty: minimum at
// mInfinity, maximum at -mInfinity; every operation keeps an empty box empty.
class VYX_OBJECTS_API SBox3
{
public:
    static const vec3<double> mInfinity;

    SBox3() { Clear(); }
    SBox3(const vec3<double>& minimum, const vec3<double>& maximum) : mMin(minimum), mMax(maximum) {}
    explicit SBox3(const Box3& box);

    vec3<double> mMin;
    vec3<double> mMax;
    // Cached half-diagonal; -1 when not computed.
    double mRadius = -1.0;

    // The small queries below are inline: traversals ask them of every node.
    void Clear()
    {
        mMin = mInfinity;
        mMax = {-mInfinity.x, -mInfinity.y, -mInfinity.z};
        mRadius = -1.0;
    }
    // True when the box holds no point (some minimum above its maximum; the
    // default box is one).
    bool IsEmpty() const { return mMin.x > mMax.x || mMin.y > mMax.y || mMin.z > mMax.z; }
    void ResetRadius() { mRadius = -1.0; }

    // Union with another box (an empty one changes nothing).
    SBox3& IncludeBox(const SBox3& other);
    SBox3& IncludePoint(const vec3<double>& p);
    SBox3& IncludePoint(const vec3<float>& p);
    SBox3& operator+=(const SBox3& other) { return IncludeBox(other); }
    // Grows each side by the amount (per coordinate in the vector form).
    template <class T> SBox3& Enlarge(T amount)
    {
        return Grow(vec3<double>{double(amount), double(amount), double(amount)});
    }
    SBox3& Grow(const vec3<double>& amount);

    // Transforms the eight corners (row vectors, with the homogeneous divide
    // when the matrix is projective) and boxes them again. A null matrix
    // changes nothing.
    SBox3& TransformAndRebox(const ADevMatrix& matrix);
    SBox3& TransformAndRebox(const SharedMatrix* matrix);
    template <class T> SBox3& Translate(const vec3<T>& offset)
    {
        return TranslateBy(vec3<double>{double(offset.x), double(offset.y), double(offset.z)});
    }
    SBox3& TranslateBy(const vec3<double>& offset);
    // Scales about the centre by the factors.
    SBox3& Scale(const vec3<double>& factors);

    vec3<double> Center() const
    {
        if (IsEmpty())
            return {0.0, 0.0, 0.0};
        return {(mMin.x + mMax.x) * 0.5, (mMin.y + mMax.y) * 0.5, (mMin.z + mMax.z) * 0.5};
    }
    // Half the diagonal; 0 for an empty box. Cached in mRadius.
    double Radius()
    {
        if (mRadius < 0.0)
            mRadius = static_cast<const SBox3&>(*this).Radius();
        return mRadius;
    }
    double Radius() const
    {
        if (mRadius >= 0.0)
            return mRadius;
        const vec3<double> r = RadiusVector();
        return std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    }
    // Half the extent along each axis.
    vec3<double> RadiusVector() const
    {
        if (IsEmpty())
            return {0.0, 0.0, 0.0};
        return {(mMax.x - mMin.x) * 0.5, (mMax.y - mMin.y) * 0.5, (mMax.z - mMin.z) * 0.5};
    }
    // Extent along axis 0, 1 or 2 (negative for an empty box).
    double LengthByAxis(int axis) const;
    // Fills the three axis indices ordered by extent, shortest first (ties
    // keep the lower index first).
    void AxisByLength(int axes[3]) const;
    // -1 when this box already contains `other` (no growth needed), 1 when
    // `other` contains this box and is larger, 0 otherwise.
    int CompareBox(const SBox3& other) const;
    // Closed-interval overlap; false when either box is empty.
    bool Intersects(const SBox3& other) const;
    bool Contains(const vec3<double>& p) const;

    // Corner k: bit 0 selects the maximum x, bit 1 the maximum y, bit 2 the
    // maximum z. The opposite corner of k is 7 - k.
    vec3<double> operator[](int k) const;
    template <class T> void ToPoints(vec3<T> points[8]) const
    {
        for (int k = 0; k < 8; ++k)
        {
            vec3<double> c = (*this)[k];
            points[k] = vec3<T>{T(c.x), T(c.y), T(c.z)};
        }
    }

    bool operator==(const SBox3& o) const
    {
        return mMin.x == o.mMin.x && mMin.y == o.mMin.y && mMin.z == o.mMin.z && mMax.x == o.mMax.x &&
               mMax.y == o.mMax.y && mMax.z == o.mMax.z;
    }
    bool operator!=(const SBox3& o) const { return !(*this == o); }
};
} // namespace Vyx::Objects
