#pragma once

#include <cmath>

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/curves/CurveMath.h"

namespace Vyx::Objects
{
// An ellipse of a centre, the direction of its major axis, the normal of its
// plane and its two radii (stored as absolute values). Points at parameter t
// are centre + a·cos t·u + b·sin t·v, u the major axis made perpendicular to
// the normal and v = normal x u. Its samples go once around and repeat the
// first last.
template <class T> class Ellipse : public Curve<T>
{
public:
    Ellipse() = default;
    Ellipse(const vec3<T>& center, const vec3<T>& majorAxis, const vec3<T>& normal, T majorRadius,
            T minorRadius)
        : mCenter(center), mMajor(majorAxis), mNormal(normal), mA(std::fabs(majorRadius)),
          mB(std::fabs(minorRadius))
    {
    }
    Ellipse(const Ellipse& other) = default;
    Ellipse& operator=(const Ellipse& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"Ellipse<float>" : u"Ellipse<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Curve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Ellipse");
        return name;
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    const vec3<T>& MajorAxis() const { return mMajor; }
    void MajorAxis(const vec3<T>& a) { mMajor = a; }
    const vec3<T>& Norm() const { return mNormal; }
    void Norm(const vec3<T>& n) { mNormal = n; }
    // The unit direction of the minor axis, normal x major axis in the
    // ellipse's plane; zero when the axes leave it undefined.
    vec3<T> MinorAxis() const
    {
        vec3<T> u, v;
        return Axes(u, v) ? v : vec3<T>{T(0), T(0), T(0)};
    }
    // Turns the plane to hold the major axis and this minor axis: the normal
    // becomes their unit cross product (zero for parallel axes).
    void MinorAxis(const vec3<T>& minor) { mNormal = CurveMath::Unit(CurveMath::Cross(mMajor, minor)); }
    T MajorRadius() const { return mA; }
    void MajorRadius(T r) { mA = std::fabs(r); }
    T MinorRadius() const { return mB; }
    void MinorRadius(T r) { mB = std::fabs(r); }
    bool IsClosed() const override { return true; }
    bool HasFiniteData() const override
    {
        return this->Finite(mCenter) && this->Finite(mMajor) && this->Finite(mNormal) && this->Finite(mA) &&
               this->Finite(mB);
    }

    bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        vec3<T> u, v;
        if (count < 2 || !Axes(u, v) || !points.SetCapacity(count))
            return false;
        for (int i = 0; i + 1 < count; ++i)
            points.Add(PointAt(CurveMath::kTwoPi * double(i) / double(count - 1), u, v));
        points.Add(points.Data()[0]);
        return true;
    }
    SBox3 BoundingBox() override
    {
        vec3<T> u, v;
        if (!Axes(u, v))
            return SBox3();
        // Per axis k the ellipse reaches sqrt((a u_k)^2 + (b v_k)^2).
        const double a = double(mA), b = double(mB);
        vec3<double> e{std::hypot(a * u.x, b * v.x), std::hypot(a * u.y, b * v.y),
                       std::hypot(a * u.z, b * v.z)};
        vec3<double> c = Curve<T>::Widen(mCenter);
        return SBox3({c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z + e.z});
    }
    vec3<double> GeometryOffset() override { return Curve<T>::Widen(mCenter); }

protected:
    bool Axes(vec3<T>& u, vec3<T>& v) const
    {
        vec3<T> n = CurveMath::Unit(mNormal);
        vec3<T> d = CurveMath::Sub(mMajor, CurveMath::Scale(n, CurveMath::Dot(mMajor, n)));
        if (CurveMath::Length(d) == T(0) || CurveMath::Length(n) == T(0))
            return false;
        u = CurveMath::Unit(d);
        v = CurveMath::Cross(n, u);
        return true;
    }
    vec3<T> PointAt(double t, const vec3<T>& u, const vec3<T>& v) const
    {
        return CurveMath::Add(mCenter, CurveMath::Add(CurveMath::Scale(u, T(double(mA) * std::cos(t))),
                                                      CurveMath::Scale(v, T(double(mB) * std::sin(t)))));
    }

private:
    vec3<T> mCenter{T(0), T(0), T(0)};
    vec3<T> mMajor{T(1), T(0), T(0)};
    vec3<T> mNormal{T(0), T(0), T(1)};
    T mA = T(1);
    T mB = T(1);
};

} // namespace Vyx::Objects
