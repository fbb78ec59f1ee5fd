#pragma once

#include <cmath>
#include <cstdint>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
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

} // namespace Vyx::Objects
