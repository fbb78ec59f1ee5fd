#pragma once

#include <cmath>
#include <cstdint>

#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/geometry/surfaces/Surface.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{
// A plane a·x + b·y + c·z + d = 0 with the coefficients (a, b, c, d). The
// signed distance of a point is a·x + b·y + c·z + d (a true distance when
// the normal has unit length); positive on the side the normal points to.
//
// As a surface the plane samples a square patch over the world box it was
// last given (SetWorldBox): centred on the box centre's foot on the plane,
// reaching the box's radius along both plane axes, so that the patch covers
// every point of the plane within the stored sphere (that centre and radius)
// and thus any view whose bounding sphere lies inside it. Without a stored
// box it samples nothing. Its own box is the fixed huge box of unbounded
// primitives, its geometry offset the origin; both sampling counts default
// to 2.
template <class T> class XPlane : public Surface<T>
{
public:
    XPlane() : Surface<T>(2, 2) {}
    explicit XPlane(const vec4<T>& coefficients) : Surface<T>(2, 2), mCoefficients(coefficients) {}
    // The plane n·x = d.
    XPlane(const vec3<T>& normal, T d) : Surface<T>(2, 2) { Set(normal, d); }

    static XPlane FromPointNormal(const vec3<T>& point, const vec3<T>& normal)
    {
        return XPlane(normal, normal.x * point.x + normal.y * point.y + normal.z * point.z);
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"XPlane<float>" : u"XPlane<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Surface<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"XPlane");
        return name;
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

    // Whether the plane meets the solid cylinder about the z axis of half
    // height h and radius r, centred at the origin: the cylinder's extent
    // along the normal reaches the plane.
    bool Intersect(T halfHeight, T radius) const
    {
        if (halfHeight < T(0) || radius < T(0))
            return false;
        const double a = double(A()), b = double(B()), c = double(C());
        const double reach = double(radius) * std::sqrt(a * a + b * b) + double(halfHeight) * std::fabs(c);
        return (a != 0.0 || b != 0.0 || c != 0.0) && std::fabs(double(D())) <= reach;
    }

    // The four corners of the patch over the stored box, counter-clockwise
    // about the normal; false without a stored box.
    bool GetPlaneBoundary(vec3<T> corners[4]) const
    {
        vec3<T> u, v;
        if (!PatchAxes(u, v))
            return false;
        const T r = mRadius;
        const T su[4] = {-r, r, r, -r}, sv[4] = {-r, -r, r, r};
        for (int k = 0; k < 4; ++k)
            corners[k] = CurveMath::Add(
                mCenter, CurveMath::Add(CurveMath::Scale(u, su[k]), CurveMath::Scale(v, sv[k])));
        return true;
    }

    bool CanSample() const override
    {
        return !mWorldBox.IsEmpty() && (A() != T(0) || B() != T(0) || C() != T(0));
    }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        vec3<T> u, v;
        if (nu < 2 || nv < 2 || !PatchAxes(u, v))
            return false;
        const vec3<T> n = PlaneNormal();
        const double r = double(mRadius);
        for (int j = 0; j < nv; ++j)
        {
            const double sv = r * (-1.0 + 2.0 * double(j) / double(nv - 1));
            for (int i = 0; i < nu; ++i)
            {
                const double su = r * (-1.0 + 2.0 * double(i) / double(nu - 1));
                const int k = j * nu + i;
                positions[k] = {T(double(mCenter.x) + su * double(u.x) + sv * double(v.x)),
                                T(double(mCenter.y) + su * double(u.y) + sv * double(v.y)),
                                T(double(mCenter.z) + su * double(u.z) + sv * double(v.z))};
                normals[k] = n;
            }
        }
        return true;
    }
    SBox3 BoundingBox() override
    {
        const double h = 6981463572480.0;
        return SBox3({-h, -h, -h}, {h, h, h});
    }
    vec3<double> GeometryOffset() override { return {0.0, 0.0, 0.0}; }

    bool operator==(const XPlane& o) const
    {
        return A() == o.A() && B() == o.B() && C() == o.C() && D() == o.D();
    }

private:
    vec4<T> mCoefficients{T(0), T(0), T(1), T(0)};
    // The plane axes of the patch, crossing along the normal.
    bool PatchAxes(vec3<T>& u, vec3<T>& v) const
    {
        if (!CanSample())
            return false;
        CurveMath::PlaneAxes(PlaneNormal(), u, v);
        return true;
    }

    SBox3 mWorldBox;
    vec3<T> mCenter{T(0), T(0), T(0)};
    T mRadius = T(0);
};

} // namespace Vyx::Objects
