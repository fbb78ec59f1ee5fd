/*
 * Describes an arc by its centre, start point, normal and signed angle, and derives the radius and
 * plane axes from them on demand. Axes is the common first step: sampling, the model matrix, the
 * nearest-point search and the sphere test all measure angles from the start direction it returns,
 * and each handles its failure separately. Drawing can go through a shared unit arc, which depends
 * on the angle and sampling count but not on position, radius or orientation. That is why changing
 * the angle drops the twin and moving the centre does not.
 */
#pragma once

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/geometry/curves/PrimitiveEnums.h"
#include "platform/objects/geometry/surfaces/Sphere.h"

namespace Vyx::Objects
{
// A circular arc: from its start point about its centre, turning
// counter-clockwise about the normal by the arc angle (radians). The radius
// is the distance from the centre to the start point. Arcs of one angle
// share a unit arc from (1, 0, 0) about the z axis as their twin.
template <class T> class CircleArc : public Curve<T>
{
public:
    CircleArc() = default;
    CircleArc(const vec3<T>& center, const vec3<T>& startPoint, const vec3<T>& normal, T angle)
        : mCenter(center), mStart(startPoint), mNormal(normal), mAngle(angle)
    {
    }
    CircleArc(const CircleArc& other)
        : Curve<T>(other), mCenter(other.mCenter), mStart(other.mStart), mNormal(other.mNormal),
          mAngle(other.mAngle)
    {
    }
    CircleArc& operator=(const CircleArc& other)
    {
        Curve<T>::operator=(other);
        mCenter = other.mCenter;
        mStart = other.mStart;
        mNormal = other.mNormal;
        mAngle = other.mAngle;
        return *this;
    }

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"CircleArc<float>" : u"CircleArc<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Curve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    // The arc's kind and its angle (to six digits), which fix its shape.
    UString* Name() override
    {
        // Built on each call because it depends on the angle; the default arc gives
        // "CircleArc(3.14159)". The limit of 44 in the digit loop leaves room in the 48 units for
        // the closing bracket and the terminator.
        char16_t text[48];
        const char* prefix = "CircleArc(";
        int k = 0;
        while (*prefix)
            text[k++] = char16_t(*prefix++);
        char digits[24];
        std::snprintf(digits, sizeof(digits), "%.6g", double(mAngle));
        for (const char* d = digits; *d && k < 44; ++d)
            text[k++] = char16_t(*d);
        text[k++] = u')';
        text[k] = 0;
        return Intern(text);
    }

    const vec3<T>& Center() const { return mCenter; }
    // Moves the centre and the start point together.
    void Center(const vec3<T>& c)
    {
        // Must run before mCenter changes, since it needs the old centre to find the offset. With
        // centre (0, 0, 0) and start (1, 0, 0), moving to (5, 0, 0) puts the start at (6, 0, 0),
        // so radius and start direction are kept.
        mStart = CurveMath::Add(c, CurveMath::Sub(mStart, mCenter));
        mCenter = c;
    }
    const vec3<T>& StartPoint() const { return mStart; }
    const vec3<T>& Norm() const { return mNormal; }
    T Angle() const { return mAngle; }
    bool HasFiniteData() const override
    {
        return this->Finite(mCenter) && this->Finite(mStart) && this->Finite(mNormal) && this->Finite(mAngle);
    }
    void Angle(T a)
    {
        mAngle = a;
        // The twin was built with the old angle, so it has to be made anew.
        this->ResetShared();
    }
    // Measures the full distance, while Axes drops any part along the normal. The start point
    // therefore has to lie in the arc's plane for the first sample to fall on it.
    T Radius() const { return CurveMath::Length(CurveMath::Sub(mStart, mCenter)); }

    bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        vec3<T> u, v;
        if (count < 2 || !Axes(u, v) || !points.SetCapacity(count))
            return false;
        const double r = double(Radius());
        for (int i = 0; i < count; ++i)
        {
            // Dividing by count - 1 puts samples on both ends, which is why a count below 2 is
            // refused. Five samples of a half turn fall at 0, 45, 90, 135 and 180 degrees; a
            // negative angle runs clockwise.
            const double a = double(mAngle) * double(i) / double(count - 1);
            const T c = T(std::cos(a) * r), s = T(std::sin(a) * r);
            points.Add(
                CurveMath::Add(mCenter, CurveMath::Add(CurveMath::Scale(u, c), CurveMath::Scale(v, s))));
        }
        return true;
    }

    SBox3 BoundingBox() override
    {
        ListOfPoints3D<T> points;
        if (!GetSamplePoints(65, points, nullptr))
            return SBox3();
        // The samples lie on the arc; the chords between them stay within
        // r(1 - cos(step / 2)) of it.
        SBox3 box = Curve<T>::BoxOf(points.Data(), points.Count());
        // 65 samples make 64 chords, so half a step is the angle over 128. For radius 1 and a half
        // turn the margin is about 0.0003.
        box.Enlarge(double(Radius()) * (1.0 - std::cos(std::fabs(double(mAngle)) / 128.0)));
        return box;
    }
    vec3<double> GeometryOffset() override { return Curve<T>::Widen(mCenter); }

    bool IsSharable() const override { return true; }
    APrimitive* SharedPrimitive(bool) override
    {
        return this->SharedOnce(
            [this]() -> APrimitive*
            {
                // Start (1, 0, 0) and normal z make the twin's own axes x and y, the frame that
                // RealizeModelMatrix maps from. It takes this arc's sampling count because its
                // samples stand in for this arc's.
                auto* unit = new (std::nothrow) CircleArc(
                    vec3<T>{T(0), T(0), T(0)}, vec3<T>{T(1), T(0), T(0)}, vec3<T>{T(0), T(0), T(1)}, mAngle);
                if (unit)
                    static_cast<Curve<T>*>(unit)->SamplingCount(this->SamplingCount());
                return unit;
            });
    }
    bool RealizeModelMatrix(SharedMatrix* m, APrimitive* shared, APrimitiveContext*) override
    {
        vec3<T> u, v;
        if (!m || !shared || !Axes(u, v))
            return true;
        const T r = Radius();
        // Sends the unit arc's point (cos a, sin a, 0) to r·(cos a·u + sin a·v), the offset from
        // the centre. The centre itself is left to GeometryOffset. An arc without axes returns
        // earlier with the matrix untouched.
        CurveMath::SetAxes(*m, CurveMath::Scale(u, r), CurveMath::Scale(v, r),
                           CurveMath::Scale(CurveMath::Cross(u, v), r));
        return true;
    }

    // The point of the arc nearest to q; false for an arc of radius 0.
    bool ClosestPointTo(const vec3<T>& q, vec3<T>& p) const
    {
        vec3<T> u, v;
        if (!Axes(u, v))
            return false;
        const double r = double(Radius());
        vec3<T> d = CurveMath::Sub(q, mCenter);
        const double x = double(CurveMath::Dot(d, u)), y = double(CurveMath::Dot(d, v));
        // On the axis all points of the arc are equally far, so angle 0, the start point, is
        // chosen.
        double a = (x == 0.0 && y == 0.0) ? 0.0 : std::atan2(y, x);
        if (!OnArc(a))
        {
            // The nearer end.
            vec3<T> e0 = PointAt(0.0, u, v, r), e1 = PointAt(double(mAngle), u, v, r);
            // Distance grows as the direction turns away from that of q, so outside the arc one of
            // the two ends is nearest. A tie goes to the start.
            p = CurveMath::Length(CurveMath::Sub(q, e0)) <= CurveMath::Length(CurveMath::Sub(q, e1)) ? e0
                                                                                                     : e1;
            return true;
        }
        p = PointAt(a, u, v, r);
        return true;
    }

    EIntersectionResult Intersect(const Sphere<T>& sphere) const
    {
        vec3<T> u, v;
        // Without axes there is no arc to measure, so the centre alone decides and the answer is
        // never crossing.
        if (!Axes(u, v))
            return sphere.Contains(mCenter) ? eIntersectInside : eIntersectNone;
        const double r = double(Radius());
        vec3<T> n = CurveMath::Cross(u, v);
        vec3<T> d = CurveMath::Sub(sphere.Center(), mCenter);
        const double h = double(CurveMath::Dot(d, n));
        const double x = double(CurveMath::Dot(d, u)), y = double(CurveMath::Dot(d, v));
        const double rho = std::sqrt(x * x + y * y);
        const double R = double(sphere.Radius());
        auto distance = [&](double a)
        {
            const double px = r * std::cos(a) - x, py = r * std::sin(a) - y;
            return std::sqrt(px * px + py * py + h * h);
        };
        const double a = rho == 0.0 ? 0.0 : std::atan2(y, x);
        // The ends are the first candidates for both extremes. The full circle's nearest and
        // farthest points replace them below only where the arc really contains them.
        double nearest = std::fmin(distance(0.0), distance(double(mAngle)));
        double farthest = std::fmax(distance(0.0), distance(double(mAngle)));
        // A sphere centred on the axis has no in-plane direction, and all points of the arc are
        // equally far from it.
        if (rho == 0.0)
            nearest = farthest = std::sqrt(h * h + r * r);
        else
        {
            if (OnArc(a))
                nearest = std::sqrt(h * h + (rho - r) * (rho - r));
            // The farthest point of the circle lies opposite the nearest, half a turn on. For a
            // unit half arc about the origin and a sphere of radius 1.5 at (0, 2, 0), the nearest
            // point at 90 degrees is on the arc (distance 1), but 270 degrees is not, so the ends
            // give the farthest, about 2.24: crossing.
            if (OnArc(a + CurveMath::kTwoPi / 2.0))
                farthest = std::sqrt(h * h + (rho + r) * (rho + r));
        }
        if (farthest <= R)
            return eIntersectInside;
        if (nearest <= R)
            return eIntersectCrossing;
        return eIntersectNone;
    }

private:
    // Gives u towards the start point and v a quarter turn counter-clockwise from it, both of unit
    // length. Returns false, leaving u and v unset, when the normal is zero or the start point
    // lies on the axis.
    bool Axes(vec3<T>& u, vec3<T>& v) const
    {
        vec3<T> n = CurveMath::Unit(mNormal);
        vec3<T> d = CurveMath::Sub(mStart, mCenter);
        d = CurveMath::Sub(d, CurveMath::Scale(n, CurveMath::Dot(d, n)));
        if (CurveMath::Length(d) == T(0) || CurveMath::Length(n) == T(0))
            return false;
        u = CurveMath::Unit(d);
        v = CurveMath::Cross(n, u);
        return true;
    }
    // Whether the direction at angle a (from the start, about the normal)
    // falls within the arc.
    bool OnArc(double a) const
    {
        const double span = double(mAngle);
        if (std::fabs(span) >= CurveMath::kTwoPi)
            return true;
        // Mirroring the angle for a clockwise arc lets one test serve both directions. With an
        // angle of -90 degrees, a = -45 becomes 45 and is on the arc, while a = 45 becomes -45,
        // wraps to 315 and is not.
        double t = span >= 0.0 ? a : -a;
        t = std::fmod(t, CurveMath::kTwoPi);
        // fmod keeps the sign of its argument, so negative results still need a turn added.
        if (t < 0.0)
            t += CurveMath::kTwoPi;
        return t <= std::fabs(span);
    }
    vec3<T> PointAt(double a, const vec3<T>& u, const vec3<T>& v, double r) const
    {
        return CurveMath::Add(mCenter, CurveMath::Add(CurveMath::Scale(u, T(std::cos(a) * r)),
                                                      CurveMath::Scale(v, T(std::sin(a) * r))));
    }

    vec3<T> mCenter{T(0), T(0), T(0)};
    vec3<T> mStart{T(1), T(0), T(0)};
    vec3<T> mNormal{T(0), T(0), T(1)};
    // Signed and not reduced to one turn. Even a full turn leaves the curve open, as IsClosed is
    // not overridden.
    T mAngle = T(3.14159265358979323846);
};

} // namespace Vyx::Objects
