/*
 * Samples a flat disk into a grid, and also describes it as a unit disk with a model matrix and an
 * offset. CanSample gates both EvaluateGrid and BoundingBox, so a disk that has no radius or no
 * normal yields false and an empty box. The matrix carries orientation and radius while
 * GeometryOffset carries the centre, so placing the twin takes both. Grid and matrix each derive
 * their axes from the normal through PlaneAxes.
 */
#pragma once

#include <cmath>
#include <new>

#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Surface.h"

namespace Vyx::Objects
{
// A flat disk of a centre, a normal and a radius (stored as its absolute
// value). It samples U points around (the first repeated last) by V rings
// from the rim to the centre, all with the normal. All disks share the unit
// disk about the z axis as their twin. A disk of radius 0 or with a zero
// normal samples nothing.
template <class T> class Disk : public Surface<T>
{
public:
    // Two V rings are enough for a flat shape: the rim and the centre.
    Disk() : Surface<T>(32, 2) {}
    Disk(const vec3<T>& center, T radius, const vec3<T>& normal)
        : Surface<T>(32, 2), mCenter(center), mNormal(normal), mRadius(std::fabs(radius))
    {
    }
    Disk(const Disk& other)
        : Surface<T>(other), mCenter(other.mCenter), mNormal(other.mNormal), mRadius(other.mRadius)
    {
    }
    Disk& operator=(const Disk& other)
    {
        Surface<T>::operator=(other);
        mCenter = other.mCenter;
        mNormal = other.mNormal;
        mRadius = other.mRadius;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Disk<float>" : u"Disk<double>");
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
        static UString* const name = Intern(u"Disk");
        return name;
    }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    const vec3<T>& Normal() const { return mNormal; }
    void Normal(const vec3<T>& n) { mNormal = n; }
    T Radius() const { return mRadius; }
    void Radius(T r) { mRadius = std::fabs(r); }

    bool CanSample() const override { return mRadius > T(0) && CurveMath::Length(mNormal) > T(0); }
    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!CanSample() || nu < 2 || nv < 2)
            return false;
        vec3<double> e1, e2;
        CurveMath::PlaneAxes(ShapeMath::Wide(mNormal), e1, e2);
        const vec3<double> n = CurveMath::Cross(e1, e2), c = ShapeMath::Wide(mCenter);
        const vec3<T> nt{T(n.x), T(n.y), T(n.z)};
        for (int j = 0; j < nv; ++j)
        {
            // Row 0 is the rim and the last row the centre: radius 6 with nv = 4 gives rows of
            // radius 6, 4, 2 and 0. The check that nv is at least 2 keeps the divisor above 0.
            const double r = double(mRadius) * double(nv - 1 - j) / double(nv - 1);
            const double* ring = Surface<T>::Ring(nu);
            for (int i = 0; i < nu; ++i)
            {
                const vec3<double> p =
                    CurveMath::Add(c, CurveMath::Add(CurveMath::Scale(e1, r * ring[2 * i]),
                                                     CurveMath::Scale(e2, r * ring[2 * i + 1])));
                // Rows follow one another, nu points each, so both arrays need room for nu * nv
                // entries.
                const int k = j * nu + i;
                positions[k] = {T(p.x), T(p.y), T(p.z)};
                normals[k] = nt;
            }
        }
        return true;
    }

    SBox3 BoundingBox() override
    {
        if (!CanSample())
            return SBox3();
        const vec3<double> n = CurveMath::Unit(ShapeMath::Wide(mNormal)), c = ShapeMath::Wide(mCenter);
        const double r = double(mRadius);
        // The disk extends along an axis by r times the sine of the angle between that axis and
        // the normal. Radius 5 with unit normal (0, 0.6, 0.8) gives reaches of 5, 4 and 3.
        // Rounding can leave nk * nk just above 1, and fmax then keeps the root from becoming NaN.
        auto reach = [&](double nk) { return r * std::sqrt(std::fmax(0.0, 1.0 - nk * nk)); };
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
                auto* unit =
                    new (std::nothrow) Disk(vec3<T>{T(0), T(0), T(0)}, T(1), vec3<T>{T(0), T(0), T(1)});
                if (unit)
                {
                    // The twin takes over this disk's sampling counts, so it is divided as finely
                    // as the disk it is made from.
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
        CurveMath::PlaneAxes(mNormal, u, v);
        const vec3<T> n = CurveMath::Cross(u, v);
        // The twin's x, y and z axes go to u, v and n, scaled by the radius: with radius 2 its rim
        // point (1, 0, 0) lands at 2u. The twin is flat, so scaling n moves none of its points.
        CurveMath::SetAxes(*m, CurveMath::Scale(u, mRadius), CurveMath::Scale(v, mRadius),
                           CurveMath::Scale(n, mRadius));
        return true;
    }

protected:
    // The last sample around repeats the first, so 4 samples leave three distinct points, the
    // fewest that span an area.
    int MinimumU() const override { return 4; }

private:
    vec3<T> mCenter{T(0), T(0), T(0)};
    vec3<T> mNormal{T(0), T(0), T(1)};
    T mRadius = T(1);
};

} // namespace Vyx::Objects
