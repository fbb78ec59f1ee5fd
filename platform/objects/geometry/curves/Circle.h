#pragma once

#include <cmath>
#include <new>

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/geometry/curves/PrimitiveEnums.h"
#include "platform/objects/geometry/surfaces/Sphere.h"

namespace Vyx::Objects
{
// A circle of a centre, a radius (stored as its absolute value) and the
// normal of its plane. Its samples run from centre + r·u once around (u, v
// the plane axes of the normal, CurveMath::PlaneAxes) and repeat the first
// last. All circles share the unit circle about the z axis as their twin;
// the model matrix scales and turns it into place.
template <class T> class Circle : public Curve<T>
{
public:
    Circle() = default;
    Circle(const vec3<T>& center, T radius, const vec3<T>& normal)
        : mCenter(center), mRadius(std::fabs(radius)), mNormal(normal)
    {
    }
    Circle(const Circle& other)
        : Curve<T>(other), mCenter(other.mCenter), mRadius(other.mRadius), mNormal(other.mNormal)
    {
    }
    Circle& operator=(const Circle& other)
    {
        Curve<T>::operator=(other);
        mCenter = other.mCenter;
        mRadius = other.mRadius;
        mNormal = other.mNormal;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Circle<float>" : u"Circle<double>");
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
        static UString* const name = Intern(u"Circle");
        return name;
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    T Radius() const { return mRadius; }
    void Radius(T r) { mRadius = std::fabs(r); }
    const vec3<T>& Norm() const { return mNormal; }
    void Norm(const vec3<T>& n) { mNormal = n; }
    bool IsClosed() const override { return true; }
    bool HasFiniteData() const override
    {
        return this->Finite(mCenter) && this->Finite(mRadius) && this->Finite(mNormal);
    }

    bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        if (count < 2)
            return false;
        vec3<T> u, v;
        CurveMath::PlaneAxes(mNormal, u, v);
        if (!points.SetCapacity(count))
            return false;
        for (int i = 0; i + 1 < count; ++i)
        {
            const double a = CurveMath::kTwoPi * double(i) / double(count - 1);
            const T c = T(std::cos(a) * double(mRadius)), s = T(std::sin(a) * double(mRadius));
            points.Add(
                CurveMath::Add(mCenter, CurveMath::Add(CurveMath::Scale(u, c), CurveMath::Scale(v, s))));
        }
        points.Add(points.Data()[0]);
        return true;
    }

    SBox3 BoundingBox() override
    {
        // Per axis the circle reaches r·sqrt(1 - n_k^2) from its centre.
        vec3<T> n = CurveMath::Unit(mNormal);
        if (CurveMath::Length(n) == T(0))
            n = {T(0), T(0), T(1)};
        const double r = double(mRadius);
        vec3<double> e{r * std::sqrt(std::fmax(0.0, 1.0 - double(n.x) * n.x)),
                       r * std::sqrt(std::fmax(0.0, 1.0 - double(n.y) * n.y)),
                       r * std::sqrt(std::fmax(0.0, 1.0 - double(n.z) * n.z))};
        vec3<double> c = Curve<T>::Widen(mCenter);
        return SBox3({c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z + e.z});
    }
    vec3<double> GeometryOffset() override { return Curve<T>::Widen(mCenter); }

    bool IsSharable() const override { return true; }
    APrimitive* SharedPrimitive(bool) override
    {
        return this->SharedOnce(
            [this]() -> APrimitive*
            {
                auto* unit =
                    new (std::nothrow) Circle(vec3<T>{T(0), T(0), T(0)}, T(1), vec3<T>{T(0), T(0), T(1)});
                if (unit)
                    static_cast<Curve<T>*>(unit)->SamplingCount(this->SamplingCount());
                return unit;
            });
    }
    bool RealizeModelMatrix(SharedMatrix* m, APrimitive* shared, APrimitiveContext*) override
    {
        if (!m || !shared)
            return true;
        vec3<T> u, v;
        CurveMath::PlaneAxes(mNormal, u, v);
        vec3<T> n = CurveMath::Cross(u, v);
        CurveMath::SetAxes(*m, CurveMath::Scale(u, mRadius), CurveMath::Scale(v, mRadius),
                           CurveMath::Scale(n, mRadius));
        return true;
    }

    // The point of the circle nearest to q (any circle point when q lies on
    // the axis); false for a circle of radius 0.
    bool ClosestPointTo(const vec3<T>& q, vec3<T>& p) const
    {
        if (mRadius == T(0))
            return false;
        vec3<T> n = CurveMath::Unit(mNormal);
        vec3<T> d = CurveMath::Sub(q, mCenter);
        vec3<T> inPlane = CurveMath::Sub(d, CurveMath::Scale(n, CurveMath::Dot(d, n)));
        if (CurveMath::Length(inPlane) == T(0))
        {
            vec3<T> v;
            CurveMath::PlaneAxes(mNormal, inPlane, v);
        }
        p = CurveMath::Add(mCenter, CurveMath::Scale(CurveMath::Unit(inPlane), mRadius));
        return true;
    }

    // Inside: the whole circle lies in the sphere; crossing: part of it does;
    // none: no point of it does.
    EIntersectionResult Intersect(const Sphere<T>& sphere) const
    {
        vec3<T> n = CurveMath::Unit(mNormal);
        vec3<T> d = CurveMath::Sub(sphere.Center(), mCenter);
        const double h = double(CurveMath::Dot(d, n));
        vec3<T> inPlane = CurveMath::Sub(d, CurveMath::Scale(n, T(h)));
        const double rho = double(CurveMath::Length(inPlane));
        const double r = double(mRadius), R = double(sphere.Radius());
        const double nearest = std::sqrt(h * h + (rho - r) * (rho - r));
        const double farthest = std::sqrt(h * h + (rho + r) * (rho + r));
        if (farthest <= R)
            return eIntersectInside;
        if (nearest <= R)
            return eIntersectCrossing;
        return eIntersectNone;
    }

private:
    vec3<T> mCenter{T(0), T(0), T(0)};
    T mRadius = T(1);
    vec3<T> mNormal{T(0), T(0), T(1)};
};

} // namespace Vyx::Objects
