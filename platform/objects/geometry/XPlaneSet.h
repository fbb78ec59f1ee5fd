/*
 * Stores up to kMaxPlanes planes of type T in a fixed array and serves them in double precision
 * through the base's overrides. The count, enable mask and farthest corners belong to the base and
 * run parallel to the array, so a plane is stored together with its corner, recomputed or, in a
 * copy, copied. Count and mask are independent: changing the count through SetPlane or Count
 * enables and disables nothing.
 */
#pragma once

#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/model/IClone.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{

template <class T> class XPlaneSet : public APlaneSetBase, public IClone
{
public:
    XPlaneSet() = default;
    // The first min(count, 8) planes, all enabled.
    XPlaneSet(int count, const XPlane<T>* planes)
    {
        if (count < 0 || !planes)
            count = 0;
        if (count > kMaxPlanes)
            count = kMaxPlanes;
        for (int i = 0; i < count; ++i)
            mPlanes[i] = planes[i];
        mCount = count;
        // Sets one bit per plane: a count of 3 gives 7 (bits 0 to 2), 8 gives 255, and 0 leaves
        // the mask empty.
        mMask = uint16_t((1u << count) - 1u);
        for (int i = 0; i < count; ++i)
            UpdateFarthestCorner(i);
    }
    XPlaneSet(const XPlaneSet& other) : APlaneSetBase(), IClone()
    {
        for (int i = 0; i < kMaxPlanes; ++i)
            mPlanes[i] = other.mPlanes[i];
        mCount = other.mCount;
        mMask = other.mMask;
        for (int i = 0; i < kMaxPlanes; ++i)
            mFarthest[i] = other.mFarthest[i];
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"XPlaneSet<float>" : u"XPlaneSet<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return APlaneSetBase::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    IClone* Clone() override { return new XPlaneSet(*this); }

    bool IsDoublePrecision() const override { return sizeof(T) == sizeof(double); }
    vec4<double> PlaneCoefficients(int i) const override
    {
        const vec4<T>& c = mPlanes[Slot(i)].Coefficients();
        return {double(c.x), double(c.y), double(c.z), double(c.w)};
    }
    double Distance(int i, const vec3<double>& p) const override
    {
        const vec4<T>& c = mPlanes[Slot(i)].Coefficients();
        if constexpr (sizeof(T) == sizeof(float))
        {
            // Each product is formed in double, then rounded to float before the float sums. For
            // the plane (1, 0, 0, -16777216) and x = 16777217, the product rounds to 16777216 and
            // the distance is 0, where the double set returns 1.
            float x = float(double(c.x) * p.x);
            float y = float(double(c.y) * p.y);
            float z = float(double(c.z) * p.z);
            return double(((x + y) + z) + c.w);
        }
        else
            return ((p.x * c.x + p.y * c.y) + p.z * c.z) + c.w;
    }

    const XPlane<T>& Plane(int i) const { return mPlanes[Slot(i)]; }
    // Writes plane i (0..7); the count grows to include it. Its farthest
    // corner is updated; the enable mask is left alone.
    void SetPlane(int i, const XPlane<T>& plane)
    {
        if (i < 0 || i >= kMaxPlanes)
            return;
        mPlanes[i] = plane;
        if (i >= mCount)
            mCount = i + 1;
        UpdateFarthestCorner(i);
    }
    // Adds a plane at the end and enables it; false when the set is full.
    bool AddPlane(const XPlane<T>& plane)
    {
        if (mCount >= kMaxPlanes)
            return false;
        mPlanes[mCount] = plane;
        // The count before it grows is the new plane's index, so this must precede the increment.
        mMask = uint16_t(mMask | (1u << mCount));
        ++mCount;
        UpdateFarthestCorner(mCount - 1);
        return true;
    }
    // Sets the count (0..8); planes beyond it keep their values.
    void Count(int count) { mCount = count < 0 ? 0 : (count > kMaxPlanes ? kMaxPlanes : count); }
    using APlaneSetBase::Count;

private:
    // Clamps indices for reads: -1 reads plane 0. mCount is not consulted, so a slot past the
    // count returns whatever it holds.
    static int Slot(int i) { return i < 0 ? 0 : (i >= kMaxPlanes ? kMaxPlanes - 1 : i); }
    XPlane<T> mPlanes[kMaxPlanes];
};

} // namespace Vyx::Objects
