#pragma once

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Surface.h"

namespace Vyx::Objects
{
// A torus of a centre, an axis of symmetry, a major radius (centre to the
// tube's core circle) and a minor radius (the tube's), radii stored as
// absolute values. It samples U points around the axis by V around the
// tube (each first one repeated last), with outward normals. Tori of one
// ratio minor / major share one twin of major radius 1 about the z axis,
// named after that ratio. Its tests treat it as a solid ring; a torus with
// a radius of 0 or a zero axis samples nothing and meets nothing.
template <class T> class Torus : public Surface<T>
{
public:
    Torus() : Surface<T>(32, 16) {}
    Torus(const vec3<T>& center, T major, T minor, const vec3<T>& axis)
        : Surface<T>(32, 16), mCenter(center), mAxis(axis), mMajor(std::fabs(major)), mMinor(std::fabs(minor))
    {
    }
    Torus(const Torus& other)
        : Surface<T>(other), mCenter(other.mCenter), mAxis(other.mAxis), mMajor(other.mMajor),
          mMinor(other.mMinor)
    {
    }
    Torus& operator=(const Torus& other)
    {
        Surface<T>::operator=(other);
        mCenter = other.mCenter;
        mAxis = other.mAxis;
        mMajor = other.mMajor;
        mMinor = other.mMinor;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Torus<float>" : u"Torus<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Surface<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    // "Torus:" and the ratio of the radii: tori of one ratio sample alike.
    UString* Name() override
    {
        char text[48];
        std::snprintf(text, sizeof text, "Torus:%.9g", mMajor > T(0) ? double(mMinor) / double(mMajor) : 0.0);
        return Intern(text);
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    const vec3<T>& Axis() const { return mAxis; }
    void Axis(const vec3<T>& a) { mAxis = a; }
    T MajorRadius() const { return mMajor; }
    T MinorRadius() const { return mMinor; }
    void MajorRadius(T r)
    {
        mMajor = std::fabs(r);
        this->ResetShared();
    }
    void MinorRadius(T r)
    {
        mMinor = std::fabs(r);
        this->ResetShared();
    }

    bool CanSample() const override
    {
        return mMajor > T(0) && mMinor > T(0) && CurveMath::Length(mAxis) > T(0);
    }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!CanSample() || nu < 2 || nv < 2)
            return false;
        vec3<double> e1, e2;
        CurveMath::PlaneAxes(ShapeMath::Wide(mAxis), e1, e2);
        const vec3<double> n = CurveMath::Cross(e1, e2), c = ShapeMath::Wide(mCenter);
        const double R = double(mMajor), r = double(mMinor);
        for (int j = 0; j < nv; ++j)
        {
            const double phi = j + 1 == nv ? 0.0 : CurveMath::kTwoPi * double(j) / double(nv - 1);
            const double cp = std::cos(phi), sp = std::sin(phi);
            const double* ring = Surface<T>::Ring(nu);
            for (int i = 0; i < nu; ++i)
            {
                const double ct = ring[2 * i], st = ring[2 * i + 1];
                const vec3<double> radial =
                    CurveMath::Add(CurveMath::Scale(e1, ct), CurveMath::Scale(e2, st));
                const vec3<double> normal =
                    CurveMath::Add(CurveMath::Scale(radial, cp), CurveMath::Scale(n, sp));
                const vec3<double> p = CurveMath::Add(
                    c, CurveMath::Add(CurveMath::Scale(radial, R + r * cp), CurveMath::Scale(n, r * sp)));
                const int k = j * nu + i;
                positions[k] = {T(p.x), T(p.y), T(p.z)};
                normals[k] = {T(normal.x), T(normal.y), T(normal.z)};
            }
        }
        return true;
    }

    SBox3 BoundingBox() override
    {
        if (!CanSample())
            return SBox3();
        const vec3<double> n = CurveMath::Unit(ShapeMath::Wide(mAxis)), c = ShapeMath::Wide(mCenter);
        const double R = double(mMajor), r = double(mMinor);
        auto reach = [&](double nk) { return R * std::sqrt(std::fmax(0.0, 1.0 - nk * nk)) + r; };
        const vec3<double> e{reach(n.x), reach(n.y), reach(n.z)};
        return SBox3({c.x - e.x, c.y - e.y, c.z - e.z}, {c.x + e.x, c.y + e.y, c.z + e.z});
    }
    vec3<double> GeometryOffset() override { return ShapeMath::Wide(mCenter); }

    bool IsSharable() const override { return true; }
    APrimitive* SharedPrimitive(bool) override
    {
        return this->SharedOnce(
            [this]() -> APrimitive*
            {
                const T ratio = mMajor > T(0) ? mMinor / mMajor : T(0);
                auto* unit = new (std::nothrow)
                    Torus(vec3<T>{T(0), T(0), T(0)}, T(1), ratio, vec3<T>{T(0), T(0), T(1)});
                if (unit)
                {
                    unit->SamplingCountU(this->SamplingCountU());
                    unit->SamplingCountV(this->SamplingCountV());
                }
                return unit;
            });
    }
    bool RealizeModelMatrix(SharedMatrix* m, APrimitive* shared, APrimitiveContext*) override
    {
        if (!m || !shared)
            return true;
        vec3<T> u, v;
        CurveMath::PlaneAxes(mAxis, u, v);
        const vec3<T> n = CurveMath::Cross(u, v);
        CurveMath::SetAxes(*m, CurveMath::Scale(u, mMajor), CurveMath::Scale(v, mMajor),
                           CurveMath::Scale(n, mMajor));
        return true;
    }

    // Whether the solid ring meets the ball.
    bool Intersect(const Sphere<T>& sphere) const
    {
        return CanSample() && CoreDistance(sphere, false) - double(mMinor) <= double(sphere.Radius());
    }
    // Whether the solid ring lies in the ball.
    bool ContainedIn(const Sphere<T>& sphere) const
    {
        return CanSample() && CoreDistance(sphere, true) + double(mMinor) <= double(sphere.Radius());
    }

private:
    // The distance from the sphere's centre to the nearest (or farthest)
    // point of the core circle.
    double CoreDistance(const Sphere<T>& sphere, bool farthest) const
    {
        const vec3<double> n = CurveMath::Unit(ShapeMath::Wide(mAxis));
        const vec3<double> d = CurveMath::Sub(ShapeMath::Wide(sphere.Center()), ShapeMath::Wide(mCenter));
        const double h = CurveMath::Dot(d, n);
        const double rho = CurveMath::Length(CurveMath::Sub(d, CurveMath::Scale(n, h)));
        const double w = farthest ? rho + double(mMajor) : rho - double(mMajor);
        return std::sqrt(h * h + w * w);
    }

    vec3<T> mCenter{T(0), T(0), T(0)};
    vec3<T> mAxis{T(0), T(0), T(1)};
    T mMajor = T(1);
    T mMinor = T(0.25);

protected:
    // Four samples round each ring (the last repeats the first) leave three
    // distinct points, the fewest that still enclose a volume.
    int MinimumU() const override { return 4; }
    int MinimumV() const override { return 4; }
};

} // namespace Vyx::Objects
