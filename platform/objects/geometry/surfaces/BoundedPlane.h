/*
 * Holds a flat four-sided patch as three vectors and answers two kinds of request from them: grid
 * samples for the Surface base, and overlap or containment tests against rays, spheres, boxes and
 * a cylinder. CanSample is the gate that sampling, bounds and the tests pass first, because the
 * later divisions need axes that span a plane. Behind it, Corners feeds the tests that work on
 * corner points, while Coordinates turns a point into (s, t) for the ray and sphere tests. The
 * tests widen the vectors to double and work from them afresh on each call, so no derived state
 * has to be kept in step with the setters.
 */
#pragma once

#include <cmath>

#include "platform/objects/geometry/curves/Ray.h"
#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Sphere.h"
#include "platform/objects/geometry/surfaces/Surface.h"

namespace Vyx::Objects
{
// A parallelogram of an origin and two axes U and V: the points origin +
// s·U + t·V for s, t in [0, 1], with the normal U x V. It samples an even
// grid over s and t; the default one, with both sampling counts 2, is the
// unit square of the xy plane. Axes that are zero or parallel make an empty
// plane: it samples nothing and meets nothing.
template <class T> class BoundedPlane : public Surface<T>
{
public:
    // Two samples per direction give just the four corners, which is enough for a flat patch.
    BoundedPlane() : Surface<T>(2, 2) {}
    BoundedPlane(const vec3<T>& origin, const vec3<T>& u, const vec3<T>& v)
        : Surface<T>(2, 2), mOrigin(origin), mU(u), mV(v)
    {
    }
    BoundedPlane(const BoundedPlane& other)
        : Surface<T>(other), mOrigin(other.mOrigin), mU(other.mU), mV(other.mV)
    {
    }
    BoundedPlane& operator=(const BoundedPlane& other)
    {
        Surface<T>::operator=(other);
        mOrigin = other.mOrigin;
        mU = other.mU;
        mV = other.mV;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"BoundedPlane<float>" : u"BoundedPlane<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        // Comparing pointers is enough because ids are interned. The float and double versions
        // have different ids, so a caller asking for one never receives the other.
        if (id && id == InterfaceID())
            return this;
        return Surface<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"BoundedPlane");
        return name;
    }

    const vec3<T>& Origin() const { return mOrigin; }
    void Origin(const vec3<T>& o) { mOrigin = o; }
    void Axes(vec3<T>& u, vec3<T>& v) const
    {
        u = mU;
        v = mV;
    }
    void Axes(const vec3<T>& u, const vec3<T>& v)
    {
        mU = u;
        mV = v;
    }
    // The unit normal U x V (zero for an empty plane).
    vec3<T> Normal() const { return CurveMath::Unit(CurveMath::Cross(mU, mV)); }

    bool CanSample() const override
    {
        const vec3<double> n = CurveMath::Cross(ShapeMath::Wide(mU), ShapeMath::Wide(mV));
        const double scale = CurveMath::Dot(ShapeMath::Wide(mU), ShapeMath::Wide(mU)) *
                             CurveMath::Dot(ShapeMath::Wide(mV), ShapeMath::Wide(mV));
        // |U x V|² equals |U|²|V|² sin², so the test asks for a sine above 1e-10 whatever the axis
        // lengths. The separate check of scale rejects a zero axis.
        return scale > 0.0 && CurveMath::Dot(n, n) > 1e-20 * scale;
    }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!CanSample() || nu < 2 || nv < 2)
            return false;
        const vec3<T> n = Normal();
        const vec3<double> o = ShapeMath::Wide(mOrigin), u = ShapeMath::Wide(mU), v = ShapeMath::Wide(mV);
        for (int j = 0; j < nv; ++j)
        {
            // Dividing by nv - 1 puts the last row exactly on t = 1, and the guard above keeps the
            // divisor from being zero. With nu = 3 and nv = 2, sample k = 4 is i = 1, j = 1, so s
            // = 0.5 and t = 1.
            const double t = double(j) / double(nv - 1);
            for (int i = 0; i < nu; ++i)
            {
                const double s = double(i) / double(nu - 1);
                const int k = j * nu + i;
                positions[k] = {T(o.x + s * u.x + t * v.x), T(o.y + s * u.y + t * v.y),
                                T(o.z + s * u.z + t * v.z)};
                normals[k] = n;
            }
        }
        return true;
    }

    SBox3 BoundingBox() override
    {
        SBox3 box;
        if (!CanSample())
            return box;
        vec3<double> c[4];
        Corners(c);
        for (const vec3<double>& p : c)
            box.IncludePoint(p);
        return box;
    }
    vec3<double> GeometryOffset() override { return ShapeMath::Wide(mOrigin); }

    // The parameter t at which the ray's line crosses the parallelogram;
    // false when it runs parallel to it or passes beside it.
    template <class U> bool Intersect(const Ray<U>& ray, U& t) const
    {
        if (!CanSample())
            return false;
        const vec3<double> n = CurveMath::Cross(ShapeMath::Wide(mU), ShapeMath::Wide(mV));
        const vec3<double> d = ShapeMath::Wide(ray.Direction());
        const vec3<double> q = CurveMath::Sub(ShapeMath::Wide(ray.Origin()), ShapeMath::Wide(mOrigin));
        const double k = CurveMath::Dot(n, d);
        if (k == 0.0)
            return false;
        // The direction is not normalised, so the result counts in lengths of it, and it may be
        // negative since the whole line is tested. For the unit square, origin (0.5, 0.5, 2) and
        // direction (0, 0, -4) give k = -4, n·q = 2 and s = 0.5.
        const double s = -CurveMath::Dot(n, q) / k;
        double a = 0.0, b = 0.0;
        Coordinates(CurveMath::Add(q, CurveMath::Scale(d, s)), a, b);
        if (a < 0.0 || a > 1.0 || b < 0.0 || b > 1.0)
            return false;
        t = U(s);
        return true;
    }

    bool Intersect(const Sphere<T>& sphere) const
    {
        // The sphere counts as solid: a patch wholly inside it intersects, and so does one that
        // just touches it.
        return CanSample() && Distance(ShapeMath::Wide(sphere.Center())) <= double(sphere.Radius());
    }
    bool ContainedIn(const Sphere<T>& sphere) const
    {
        vec3<double> c[4];
        // The comma operator fills c before the test reads it. Four corners suffice because a
        // sphere is convex and the patch is the hull of its corners.
        return CanSample() && (Corners(c), ShapeMath::AllInSphere(c, 4, ShapeMath::Wide(sphere.Center()),
                                                                  double(sphere.Radius())));
    }
    bool Intersect(const SBox3& box) const
    {
        if (!CanSample())
            return false;
        vec3<double> c[4];
        Corners(c);
        const vec3<double> edges[2] = {ShapeMath::Wide(mU), ShapeMath::Wide(mV)};
        const vec3<double> normal = CurveMath::Cross(edges[0], edges[1]);
        return ShapeMath::HullMeetsBox(c, 4, edges, 2, &normal, 1, box);
    }
    bool ContainedIn(const SBox3& box) const
    {
        vec3<double> c[4];
        return CanSample() && (Corners(c), ShapeMath::AllInBox(c, 4, box));
    }
    // The cylinder of the region tests (ShapeMath).
    bool Intersect(T halfHeight, T radius) const
    {
        vec3<double> c[4];
        return CanSample() &&
               (Corners(c), ShapeMath::PolygonMeetsCylinder(c, 4, double(halfHeight), double(radius)));
    }
    bool ContainedIn(T halfHeight, T radius) const
    {
        vec3<double> c[4];
        return CanSample() &&
               (Corners(c), ShapeMath::AllInCylinder(c, 4, double(halfHeight), double(radius)));
    }

private:
    void Corners(vec3<double> c[4]) const
    {
        const vec3<double> o = ShapeMath::Wide(mOrigin), u = ShapeMath::Wide(mU), v = ShapeMath::Wide(mV);
        // The corners run around the outline, so neighbours share an edge. Distance relies on this
        // order; swapping c[2] and c[3] would make it measure to the diagonals.
        c[0] = o;
        c[1] = CurveMath::Add(o, u);
        c[2] = CurveMath::Add(c[1], v);
        c[3] = CurveMath::Add(o, v);
    }
    // The (s, t) of the foot of q (relative to the origin) on the plane.
    void Coordinates(const vec3<double>& q, double& s, double& t) const
    {
        const vec3<double> u = ShapeMath::Wide(mU), v = ShapeMath::Wide(mV);
        const double a = CurveMath::Dot(u, u), b = CurveMath::Dot(u, v), c = CurveMath::Dot(v, v);
        const double d = CurveMath::Dot(q, u), e = CurveMath::Dot(q, v);
        // Solves the 2 x 2 normal equations by Cramer's rule. The determinant equals |U x V|², so
        // callers must have passed CanSample. With U = (2, 0, 0), V = (1, 1, 0) and q = (3, 1, 0),
        // it is 4 * 2 - 2 * 2 = 4, giving s = (12 - 8) / 4 = 1 and t = (16 - 12) / 4 = 1.
        const double det = a * c - b * b;
        s = (c * d - b * e) / det;
        t = (a * e - b * d) / det;
    }
    // The distance from a point to the parallelogram.
    double Distance(const vec3<double>& p) const
    {
        const vec3<double> q = CurveMath::Sub(p, ShapeMath::Wide(mOrigin));
        double s = 0.0, t = 0.0;
        Coordinates(q, s, t);
        if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)
        {
            const vec3<double> foot = CurveMath::Add(CurveMath::Scale(ShapeMath::Wide(mU), s),
                                                     CurveMath::Scale(ShapeMath::Wide(mV), t));
            return CurveMath::Length(CurveMath::Sub(q, foot));
        }
        // With the foot outside the patch, the nearest point lies on the outline, so the smallest
        // distance to the four edges is the answer. The modulo closes the loop from c[3] back to
        // c[0].
        vec3<double> c[4];
        Corners(c);
        double best = INFINITY;
        for (int k = 0; k < 4; ++k)
            best = std::fmin(best, ShapeMath::DistanceToSegment(p, c[k], c[(k + 1) % 4]));
        return best;
    }

    vec3<T> mOrigin{T(0), T(0), T(0)};
    vec3<T> mU{T(1), T(0), T(0)};
    vec3<T> mV{T(0), T(1), T(0)};
};

} // namespace Vyx::Objects
