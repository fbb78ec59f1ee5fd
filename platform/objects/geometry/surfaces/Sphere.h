/*
 * Samples a sphere into a grid and answers ray, sphere, box and cylinder queries about the ball it
 * encloses. The queries widen the centre and radius to double and mostly reduce to comparing a
 * distance with the radius, with touching counted as meeting. For sharing, the shape is split in
 * three: a unit sphere, a matrix that holds only the radius, and GeometryOffset, which gives the
 * centre. CanSample, true for a radius above 0, guards the grid, the bounding box and the
 * Intersect and ContainedIn queries.
 */
#pragma once

#include <cmath>
#include <new>

#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/geometry/curves/PrimitiveEnums.h"
#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Surface.h"

namespace Vyx::Objects
{
// A sphere of a centre and a radius (stored as its absolute value). It
// samples as U meridians (the first repeated last) by V parallels from the
// south pole to the north one, with outward normals; all spheres share the
// unit sphere as their twin, scaled into place by the model matrix. Its
// tests treat it as a ball; a sphere of radius 0 samples nothing and meets
// nothing.
template <class T> class Sphere : public Surface<T>
{
public:
    Sphere() = default;
    Sphere(const vec3<T>& center, T radius) : mCenter(center), mRadius(std::fabs(radius)) {}
    // Converts between scalar types through the public getters, because Sphere<U> is another class
    // with its own private members. From the base only the sampling counts are carried over. A
    // double radius too small for float, such as 1e-60, becomes 0, and the new sphere then samples
    // nothing.
    template <class U>
    explicit Sphere(const Sphere<U>& other)
        : mCenter{T(other.Center().x), T(other.Center().y), T(other.Center().z)}, mRadius(T(other.Radius()))
    {
        this->SamplingCountU(other.SamplingCountU());
        this->SamplingCountV(other.SamplingCountV());
    }
    Sphere(const Sphere& other) : Surface<T>(other), mCenter(other.mCenter), mRadius(other.mRadius) {}
    Sphere& operator=(const Sphere& other)
    {
        Surface<T>::operator=(other);
        mCenter = other.mCenter;
        mRadius = other.mRadius;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Sphere<float>" : u"Sphere<double>");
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
        static UString* const name = Intern(u"Sphere");
        return name;
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    T Radius() const { return mRadius; }
    void Radius(T r) { mRadius = std::fabs(r); }
    // Works in T rather than double and does not ask CanSample, so a sphere of radius 0 still
    // contains its own centre.
    bool Contains(const vec3<T>& p) const { return CurveMath::Length(CurveMath::Sub(p, mCenter)) <= mRadius; }

    bool CanSample() const override { return mRadius > T(0); }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!CanSample() || nu < 2 || nv < 2)
            return false;
        constexpr double kPi = CurveMath::kTwoPi / 2.0;
        const double r = double(mRadius);
        const vec3<double> c = ShapeMath::Wide(mCenter);
        const double* ring = Surface<T>::Ring(nu);
        for (int j = 0; j < nv; ++j)
        {
            // The latitude runs evenly from -90 to 90 degrees: nv = 3 gives -90, 0 and 90. At
            // least two rows are needed, or the divisor would be 0.
            const double phi = -kPi / 2.0 + kPi * double(j) / double(nv - 1);
            // The cosine of a rounded half pi is not exactly 0, so the pole rows get exact values.
            // Otherwise the nu points of a pole would form a tiny ring instead of coinciding.
            const double cp = j == 0 || j == nv - 1 ? 0.0 : std::cos(phi);
            const double sp = j == 0 ? -1.0 : (j == nv - 1 ? 1.0 : std::sin(phi));
            for (int i = 0; i < nu; ++i)
            {
                const double nx = cp * ring[2 * i], ny = cp * ring[2 * i + 1];
                const int k = j * nu + i;
                // The direction from the centre has length 1 by construction, so it serves as the
                // normal and, scaled by r, as the offset of the position.
                normals[k] = {T(nx), T(ny), T(sp)};
                positions[k] = {T(c.x + r * nx), T(c.y + r * ny), T(c.z + r * sp)};
            }
        }
        return true;
    }

    // The box of the ball (empty for radius 0).
    SBox3 BoundingBox() override
    {
        if (!CanSample())
            return SBox3();
        const vec3<double> c = ShapeMath::Wide(mCenter);
        const double r = double(mRadius);
        return SBox3({c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r});
    }
    vec3<double> GeometryOffset() override { return ShapeMath::Wide(mCenter); }

    bool IsSharable() const override { return true; }
    APrimitive* SharedPrimitive(bool) override
    {
        return this->SharedOnce(
            [this]() -> APrimitive*
            {
                auto* unit = new (std::nothrow) Sphere(vec3<T>{T(0), T(0), T(0)}, T(1));
                if (unit)
                {
                    // The counts must be copied by hand because the twin is built from a centre
                    // and a radius alone.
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
        // A sphere needs no rotation, so the radius goes on the diagonal: with radius 3 the twin's
        // north pole (0, 0, 1) lands at (0, 0, 3), before the centre is applied.
        CurveMath::SetAxes(*m, vec3<T>{mRadius, T(0), T(0)}, vec3<T>{T(0), mRadius, T(0)},
                           vec3<T>{T(0), T(0), mRadius});
        return true;
    }

    // The parameters where the ray's line enters and leaves the ball, t0 <=
    // t1; false when it misses, for a zero direction or radius 0.
    template <class U> bool Intersect(const Ray<U>& ray, U& t0, U& t1) const
    {
        if (!CanSample())
            return false;
        // Moving the origin into the ball's frame reduces the test to |o + t * d| <= r.
        const vec3<double> o = CurveMath::Sub(ShapeMath::Wide(ray.Origin()), ShapeMath::Wide(mCenter));
        const vec3<double> d = ShapeMath::Wide(ray.Direction());
        const double a = CurveMath::Dot(d, d), r = double(mRadius);
        // With a zero direction the quadratic below would be constant, and an origin inside the
        // ball would report an endless interval as a hit.
        if (a == 0.0)
            return false;
        double s0 = 0.0, s1 = 0.0;
        // Squaring that condition gives a quadratic in t. Origin (0, 0, -5), direction (0, 0, 1)
        // and a ball of radius 2 at the origin give 1, -10 and 21, so t runs from 3 to 7. The
        // limits are infinite, so t may be negative, behind the ray's origin.
        if (!ShapeMath::QuadraticInterval(a, 2.0 * CurveMath::Dot(o, d), CurveMath::Dot(o, o) - r * r,
                                          -INFINITY, INFINITY, s0, s1))
            return false;
        // The outputs are written only on a hit. They count in lengths of the direction, which
        // need not be a unit vector: doubling it halves both.
        t0 = U(s0);
        t1 = U(s1);
        return true;
    }

    // Inside: this ball lies in the other; crossing: the two meet otherwise;
    // none: they do not meet.
    EIntersectionResult Intersect(const Sphere& other) const
    {
        if (!CanSample())
            return eIntersectNone;
        const double d =
            CurveMath::Length(CurveMath::Sub(ShapeMath::Wide(mCenter), ShapeMath::Wide(other.mCenter)));
        const double r = double(mRadius), R = double(other.mRadius);
        // The order of the operands matters. With r = 1 and R = 3, a distance of 2 is inside, 4 is
        // crossing and 5 is none; with the radii swapped, a distance of 2 is crossing, since only
        // this ball in the other counts as inside.
        if (d + r <= R)
            return eIntersectInside;
        if (d <= r + R)
            return eIntersectCrossing;
        return eIntersectNone;
    }
    bool Intersect(const SBox3& box) const
    {
        // The distance is 0 for a centre within the box, so a ball wholly inside it also
        // intersects.
        return CanSample() && !box.IsEmpty() &&
               ShapeMath::DistanceToBox(ShapeMath::Wide(mCenter), box) <= double(mRadius);
    }
    bool ContainedIn(const SBox3& box) const
    {
        if (!CanSample() || box.IsEmpty())
            return false;
        const vec3<double> c = ShapeMath::Wide(mCenter);
        const double r = double(mRadius);
        // The ball reaches exactly r from its centre along each axis, so these six comparisons are
        // enough.
        return c.x - r >= box.mMin.x && c.y - r >= box.mMin.y && c.z - r >= box.mMin.z &&
               c.x + r <= box.mMax.x && c.y + r <= box.mMax.y && c.z + r <= box.mMax.z;
    }
    // The cylinder of the region tests (ShapeMath).
    bool Intersect(T halfHeight, T radius) const
    {
        // The half height comes first and the radius second; both are plain T, so swapped
        // arguments would still compile.
        return CanSample() && halfHeight >= T(0) && radius >= T(0) &&
               ShapeMath::DistanceToCylinder(ShapeMath::Wide(mCenter), double(halfHeight), double(radius)) <=
                   double(mRadius);
    }
    bool ContainedIn(T halfHeight, T radius) const
    {
        if (!CanSample())
            return false;
        const vec3<double> c = ShapeMath::Wide(mCenter);
        const double r = double(mRadius);
        // Negative sizes need no check of their own: r is above 0 here, so both left sides are
        // positive. A ball at (3, 4, 1) of radius 1 needs a half height of at least 2 and a radius
        // of at least 6.
        return std::fabs(c.z) + r <= double(halfHeight) &&
               std::sqrt(c.x * c.x + c.y * c.y) + r <= double(radius);
    }

protected:
    int MinimumU() const override { return 4; }
    // The first and last rows collapse into the poles, so at least one more row is needed between
    // them to give the sphere any width.
    int MinimumV() const override { return 3; }

private:
    vec3<T> mCenter{T(0), T(0), T(0)};
    T mRadius = T(1);
};

} // namespace Vyx::Objects
