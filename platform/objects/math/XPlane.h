#pragma once

#include <cmath>
#include <cstdint>

#include "platform/objects/math/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ObjectModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// A plane a·x + b·y + c·z + d = 0 with the coefficients (a, b, c, d). The
// signed distance of a point is a·x + b·y + c·z + d (a true distance when
// the normal has unit length); positive on the side the normal points to.
template <class T> class XPlane
{
public:
    XPlane() = default;
    explicit XPlane(const vec4<T>& coefficients) : mCoefficients(coefficients) {}
    // The plane n·x = d.
    XPlane(const vec3<T>& normal, T d) { Set(normal, d); }

    static XPlane FromPointNormal(const vec3<T>& point, const vec3<T>& normal)
    {
        return XPlane(normal, normal.x * point.x + normal.y * point.y + normal.z * point.z);
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"XPlane<float>" : u"XPlane<double>");
        return id;
    }

    void Set(const vec4<T>& coefficients) { mCoefficients = coefficients; }
    void Set(const vec3<T>& normal, T d) { mCoefficients = {normal.x, normal.y, normal.z, -d}; }
    const vec4<T>& Coefficients() const { return mCoefficients; }
    T A() const { return mCoefficients.x; }
    T B() const { return mCoefficients.y; }
    T C() const { return mCoefficients.z; }
    T D() const { return mCoefficients.w; }

    // The unit normal (zero for a degenerate plane).
    vec3<T> PlaneNormal() const
    {
        T len = std::sqrt(A() * A() + B() * B() + C() * C());
        if (len == T(0))
            return {T(0), T(0), T(0)};
        return {A() / len, B() / len, C() / len};
    }
    // The point of the plane closest to the origin.
    vec3<T> GetPointOnPlane() const
    {
        T n2 = A() * A() + B() * B() + C() * C();
        if (n2 == T(0))
            return {T(0), T(0), T(0)};
        T s = -D() / n2;
        return {A() * s, B() * s, C() * s};
    }
    T Distance(const vec3<T>& p) const { return A() * p.x + B() * p.y + C() * p.z + D(); }

    // The box corner (as numbered by SBox3::operator[]) farthest along the
    // normal; its opposite 7 - k is the nearest.
    int FarthestCorner() const
    {
        return (A() >= T(0) ? 1 : 0) | (B() >= T(0) ? 2 : 0) | (C() >= T(0) ? 4 : 0);
    }

    // 1 when the box lies wholly on the positive side, -1 wholly on the
    // negative side, 0 when the plane cuts it (or the box is empty).
    int Intersect(const SBox3& box) const
    {
        if (box.IsEmpty())
            return 0;
        int far = FarthestCorner();
        vec3<double> f = box[far];
        vec3<double> n = box[7 - far];
        double df = double(A()) * f.x + double(B()) * f.y + double(C()) * f.z + double(D());
        double dn = double(A()) * n.x + double(B()) * n.y + double(C()) * n.z + double(D());
        if (dn > 0.0)
            return 1;
        if (df < 0.0)
            return -1;
        return 0;
    }

    // The box that the plane's drawing covers, and the sphere derived from
    // it (its centre projected onto the plane, radius = the box's radius).
    const SBox3& GetWorldBox() const { return mWorldBox; }
    void SetWorldBox(const SBox3& box)
    {
        mWorldBox = box;
        mWorldBox.ResetRadius();
        if (box.IsEmpty())
        {
            mCenter = {T(0), T(0), T(0)};
            mRadius = T(0);
            return;
        }
        vec3<double> c = box.Center();
        vec3<T> ct{T(c.x), T(c.y), T(c.z)};
        T n2 = A() * A() + B() * B() + C() * C();
        if (n2 != T(0))
        {
            T s = Distance(ct) / n2;
            ct = {ct.x - A() * s, ct.y - B() * s, ct.z - C() * s};
        }
        mCenter = ct;
        mRadius = T(mWorldBox.Radius());
    }
    const vec3<T>& Center() const { return mCenter; }
    T Radius() const { return mRadius; }

    int SamplingCountU() const { return mSamplingU; }
    int SamplingCountV() const { return mSamplingV; }
    void SamplingCountU(int n) { mSamplingU = n > 1 ? n : 2; }
    void SamplingCountV(int n) { mSamplingV = n > 1 ? n : 2; }

    bool operator==(const XPlane& o) const
    {
        return A() == o.A() && B() == o.B() && C() == o.C() && D() == o.D();
    }

private:
    vec4<T> mCoefficients{T(0), T(0), T(1), T(0)};
    SBox3 mWorldBox;
    vec3<T> mCenter{T(0), T(0), T(0)};
    T mRadius = T(0);
    int mSamplingU = 2;
    int mSamplingV = 2;
};

// A reference-counted set of at most 8 clipping planes with a 16-bit mask of
// enabled planes and, per plane, the index of the box corner farthest along
// its normal.
class VYX_OBJECTS_API APlaneSetBase : public ARefCounted
{
public:
    static constexpr int kMaxPlanes = 8;

    static UString* InterfaceID();
    void* GetInterface(UString* id) override;
    UString* ClassName() override;

    int Count() const { return mCount; }
    uint16_t EnableMask() const { return mMask; }
    void EnableMask(uint16_t mask) { mMask = mask; }
    bool IsEnabled(int i) const { return i >= 0 && i < mCount && (mMask >> i) & 1; }
    // True for a set of double-precision planes.
    virtual bool IsDoublePrecision() const = 0;
    // Plane i widened to double.
    virtual vec4<double> PlaneCoefficients(int i) const = 0;
    // Signed distance of a point from plane i. Single-precision sets: each
    // product of a widened float coefficient and a double coordinate is formed
    // in double, rounded to float, and the three products and the constant are
    // summed in float in the order x, y, z, d. Double sets sum in double.
    virtual double Distance(int i, const vec3<double>& p) const = 0;
    const int* FarthestCorners() const { return mFarthest; }
    int FarthestCorner(int i) const { return (i >= 0 && i < mCount) ? mFarthest[i] : 0; }
    // Recomputes the farthest corner of one plane after it changed.
    void UpdateFarthestCorner(int slot);
    // A set holding the enabled planes of `a`, then those of `b` (at most 8;
    // planes beyond that are dropped), in double precision when either set
    // is. When either is null or has no enabled plane, the other itself is
    // answered. The result of a combination is a new set (count 0); null
    // when memory is short.
    static APlaneSetBase* CombinePlanes(APlaneSetBase* a, APlaneSetBase* b);

protected:
    APlaneSetBase() = default;
    int mCount = 0;
    uint16_t mMask = 0;
    int mFarthest[kMaxPlanes] = {};
};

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
        mMask = uint16_t(mMask | (1u << mCount));
        ++mCount;
        UpdateFarthestCorner(mCount - 1);
        return true;
    }
    // Sets the count (0..8); planes beyond it keep their values.
    void Count(int count) { mCount = count < 0 ? 0 : (count > kMaxPlanes ? kMaxPlanes : count); }
    using APlaneSetBase::Count;

private:
    static int Slot(int i) { return i < 0 ? 0 : (i >= kMaxPlanes ? kMaxPlanes - 1 : i); }
    XPlane<T> mPlanes[kMaxPlanes];
};
} // namespace Vyx::Objects
