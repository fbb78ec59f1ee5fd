#pragma once

#include <cmath>

#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Surface.h"

namespace Vyx::Objects
{
// A truncated cone of a bottom centre, a height direction, a height, a
// bottom radius and a top radius (lengths stored as absolute values). Its
// side samples U points around (the first repeated last) by V rings from
// the bottom to the top, with outward normals; the ends are open. Its
// tests treat it as a solid. A height of 0, both radii 0 or a zero height
// direction make an empty cone: it samples nothing and meets nothing.
template <class T> class TruncatedCone : public Surface<T>
{
public:
    TruncatedCone() : Surface<T>(32, 2) {}
    TruncatedCone(const vec3<T>& bottomCenter, const vec3<T>& heightDir, T height, T radius, T topRadius)
        : Surface<T>(32, 2), mBottom(bottomCenter), mDir(heightDir), mHeight(std::fabs(height)),
          mRadius(std::fabs(radius)), mTopRadius(std::fabs(topRadius))
    {
    }
    TruncatedCone(const TruncatedCone& other)
        : Surface<T>(other), mBottom(other.mBottom), mDir(other.mDir), mHeight(other.mHeight),
          mRadius(other.mRadius), mTopRadius(other.mTopRadius)
    {
    }
    TruncatedCone& operator=(const TruncatedCone& other)
    {
        Surface<T>::operator=(other);
        mBottom = other.mBottom;
        mDir = other.mDir;
        mHeight = other.mHeight;
        mRadius = other.mRadius;
        mTopRadius = other.mTopRadius;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"TruncatedCone<float>" : u"TruncatedCone<double>");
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
        static UString* const name = Intern(u"TruncatedCone");
        return name;
    }

    const vec3<T>& BottomCenter() const { return mBottom; }
    void BottomCenter(const vec3<T>& c) { mBottom = c; }
    const vec3<T>& HeightDir() const { return mDir; }
    void HeightDir(const vec3<T>& d) { mDir = d; }
    T Height() const { return mHeight; }
    void Height(T h) { mHeight = std::fabs(h); }
    // The bottom radius (a cylinder keeps both radii equal).
    T Radius() const { return mRadius; }
    virtual void Radius(T r) { mRadius = std::fabs(r); }
    T TopRadius() const { return mTopRadius; }
    void TopRadius(T r) { mTopRadius = std::fabs(r); }

    bool CanSample() const override
    {
        return mHeight > T(0) && (mRadius > T(0) || mTopRadius > T(0)) && CurveMath::Length(mDir) > T(0);
    }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!CanSample() || nu < 2 || nv < 2)
            return false;
        vec3<double> e1, e2, n;
        Frame(e1, e2, n);
        const vec3<double> b = ShapeMath::Wide(mBottom);
        const double H = double(mHeight), r0 = double(mRadius), r1 = double(mTopRadius);
        const double k = (r1 - r0) / H, inv = 1.0 / std::sqrt(1.0 + k * k);
        for (int j = 0; j < nv; ++j)
        {
            const double f = double(j) / double(nv - 1), z = H * f, r = r0 + (r1 - r0) * f;
            const double* ring = Surface<T>::Ring(nu);
            for (int i = 0; i < nu; ++i)
            {
                const vec3<double> radial =
                    CurveMath::Add(CurveMath::Scale(e1, ring[2 * i]), CurveMath::Scale(e2, ring[2 * i + 1]));
                const vec3<double> p =
                    CurveMath::Add(b, CurveMath::Add(CurveMath::Scale(n, z), CurveMath::Scale(radial, r)));
                const vec3<double> m = CurveMath::Scale(CurveMath::Sub(radial, CurveMath::Scale(n, k)), inv);
                const int idx = j * nu + i;
                positions[idx] = {T(p.x), T(p.y), T(p.z)};
                normals[idx] = {T(m.x), T(m.y), T(m.z)};
            }
        }
        return true;
    }

    SBox3 BoundingBox() override
    {
        SBox3 box;
        if (!CanSample())
            return box;
        vec3<double> e1, e2, n;
        Frame(e1, e2, n);
        const vec3<double> b = ShapeMath::Wide(mBottom);
        const vec3<double> t = CurveMath::Add(b, CurveMath::Scale(n, double(mHeight)));
        auto reach = [&](double nk, double r) { return r * std::sqrt(std::fmax(0.0, 1.0 - nk * nk)); };
        const double rs[2] = {double(mRadius), double(mTopRadius)};
        const vec3<double> cs[2] = {b, t};
        for (int s = 0; s < 2; ++s)
        {
            const vec3<double> e{reach(n.x, rs[s]), reach(n.y, rs[s]), reach(n.z, rs[s])};
            box.IncludePoint(CurveMath::Sub(cs[s], e));
            box.IncludePoint(CurveMath::Add(cs[s], e));
        }
        return box;
    }
    vec3<double> GeometryOffset() override { return ShapeMath::Wide(mBottom); }

    // The parameters where the ray's line enters and leaves the solid, t0 <=
    // t1; false when it misses, for a zero direction or an empty cone.
    template <class U> bool Intersect(const Ray<U>& ray, U& t0, U& t1) const
    {
        if (!CanSample())
            return false;
        vec3<double> e1, e2, n;
        Frame(e1, e2, n);
        const vec3<double> q = CurveMath::Sub(ShapeMath::Wide(ray.Origin()), ShapeMath::Wide(mBottom));
        const vec3<double> dw = ShapeMath::Wide(ray.Direction());
        if (CurveMath::Dot(dw, dw) == 0.0)
            return false;
        const vec3<double> o{CurveMath::Dot(q, e1), CurveMath::Dot(q, e2), CurveMath::Dot(q, n)};
        const vec3<double> d{CurveMath::Dot(dw, e1), CurveMath::Dot(dw, e2), CurveMath::Dot(dw, n)};
        double lo = -INFINITY, hi = INFINITY;
        if (!ShapeMath::Slab(o.z, d.z, 0.0, double(mHeight), lo, hi))
            return false;
        // Within the height: x² + y² <= (r0 + k z)².
        const double r0 = double(mRadius), k = (double(mTopRadius) - r0) / double(mHeight);
        const double w0 = r0 + k * o.z, w1 = k * d.z;
        const double a = d.x * d.x + d.y * d.y - w1 * w1;
        const double b = 2.0 * (o.x * d.x + o.y * d.y - w0 * w1);
        const double c = o.x * o.x + o.y * o.y - w0 * w0;
        double s0 = 0.0, s1 = 0.0;
        if (!std::isfinite(lo) || !std::isfinite(hi))
        {
            // Parallel to the ends: the whole line runs within the height.
            if (!ShapeMath::QuadraticInterval(a, b, c, -INFINITY, INFINITY, s0, s1) || !std::isfinite(s0) ||
                !std::isfinite(s1))
                return false;
        }
        else if (!ShapeMath::QuadraticInterval(a, b, c, lo, hi, s0, s1))
            return false;
        t0 = U(s0);
        t1 = U(s1);
        return true;
    }

    // Whether the solid meets the ball: the distance from the ball's centre
    // to the solid, taken in the half plane through the axis.
    bool Intersect(const Sphere<T>& sphere) const
    {
        if (!CanSample())
            return false;
        double rho = 0.0, z = 0.0;
        Meridian(ShapeMath::Wide(sphere.Center()), rho, z);
        const double H = double(mHeight), r0 = double(mRadius), r1 = double(mTopRadius);
        if (z >= 0.0 && z <= H && rho <= r0 + (r1 - r0) * z / H)
            return true;
        const vec3<double> p{rho, z, 0.0};
        const vec3<double> a{0.0, 0.0, 0.0}, b{r0, 0.0, 0.0}, c{r1, H, 0.0}, d{0.0, H, 0.0};
        const double dist = std::fmin(
            ShapeMath::DistanceToSegment(p, a, b),
            std::fmin(ShapeMath::DistanceToSegment(p, b, c), ShapeMath::DistanceToSegment(p, c, d)));
        return dist <= double(sphere.Radius());
    }
    // Whether the solid lies in the ball: both end circles do.
    bool Contained(const Sphere<T>& sphere) const
    {
        if (!CanSample())
            return false;
        double rho = 0.0, z = 0.0;
        Meridian(ShapeMath::Wide(sphere.Center()), rho, z);
        const double R = double(sphere.Radius()), H = double(mHeight);
        const double r0 = double(mRadius), r1 = double(mTopRadius);
        return std::sqrt(z * z + (rho + r0) * (rho + r0)) <= R &&
               std::sqrt((z - H) * (z - H) + (rho + r1) * (rho + r1)) <= R;
    }

protected:
    int MinimumU() const override { return 4; }

    void Frame(vec3<double>& e1, vec3<double>& e2, vec3<double>& n) const
    {
        CurveMath::PlaneAxes(ShapeMath::Wide(mDir), e1, e2);
        n = CurveMath::Cross(e1, e2);
    }
    // The distance of p from the axis and its height above the bottom.
    void Meridian(const vec3<double>& p, double& rho, double& z) const
    {
        const vec3<double> n = CurveMath::Unit(ShapeMath::Wide(mDir));
        const vec3<double> q = CurveMath::Sub(p, ShapeMath::Wide(mBottom));
        z = CurveMath::Dot(q, n);
        rho = CurveMath::Length(CurveMath::Sub(q, CurveMath::Scale(n, z)));
    }

    vec3<T> mBottom{T(0), T(0), T(0)};
    vec3<T> mDir{T(0), T(0), T(1)};
    T mHeight = T(1);
    T mRadius = T(1);
    T mTopRadius = T(1);
};

} // namespace Vyx::Objects
