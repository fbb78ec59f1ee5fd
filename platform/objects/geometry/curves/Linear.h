#pragma once

#include <cmath>
#include <limits>

#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/geometry/curves/CurveMath.h"

namespace Vyx::Objects
{
// A straight curve: the points origin + t·direction for t in the curve's
// parameter range (every t for a line, t >= 0 for a ray, 0..1 for a
// segment, whose direction is end - start).
template <class T> class Linear : public Curve<T>
{
public:
    Linear() = default;
    Linear(const vec3<T>& origin, const vec3<T>& direction) : mOrigin(origin), mDirection(direction) {}
    Linear(const Linear& other) = default;
    Linear& operator=(const Linear& other) = default;

    const vec3<T>& LinearOrigin() const { return mOrigin; }
    const vec3<T>& LinearDirection() const { return mDirection; }
    bool HasFiniteData() const override { return this->Finite(mOrigin) && this->Finite(mDirection); }
    // The parameter range: [Lower(), Upper()].
    virtual T Lower() const { return -std::numeric_limits<T>::infinity(); }
    virtual T Upper() const { return std::numeric_limits<T>::infinity(); }

    vec3<T> PointAtDistance(T t) const { return CurveMath::Add(mOrigin, CurveMath::Scale(mDirection, t)); }

    // The interval [t0, t1] of the whole line (whatever the parameter range)
    // on the inner side of every enabled plane of the set (a·x + b·y + c·z + d
    // >= 0). False when the line misses that volume or its direction is 0.
    bool Intersect(const XPlaneSet<float>& planes, T& t0, T& t1) const
    {
        if (CurveMath::Length(mDirection) == T(0))
            return false;
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
        for (int i = 0; i < planes.Count(); ++i)
        {
            if (!planes.IsEnabled(i))
                continue;
            const vec4<double> c = planes.PlaneCoefficients(i);
            const double s =
                c.x * double(mOrigin.x) + c.y * double(mOrigin.y) + c.z * double(mOrigin.z) + c.w;
            const double k =
                c.x * double(mDirection.x) + c.y * double(mDirection.y) + c.z * double(mDirection.z);
            if (k == 0.0)
            {
                if (s < 0.0)
                    return false; // parallel and outside
                continue;
            }
            const double t = -s / k;
            if (k > 0.0)
                lo = std::fmax(lo, t);
            else
                hi = std::fmin(hi, t);
            if (lo > hi)
                return false;
        }
        if (!std::isfinite(lo) || !std::isfinite(hi))
            return false; // an unbounded piece cannot be drawn
        t0 = T(lo);
        t1 = T(hi);
        return true;
    }

    // The parameter t at which the whole line meets a plane; false when it
    // runs parallel to it.
    bool Intersect(const XPlane<float>& plane, T& t) const
    {
        const double k = double(plane.A()) * mDirection.x + double(plane.B()) * mDirection.y +
                         double(plane.C()) * mDirection.z;
        if (k == 0.0)
            return false;
        const double s = double(plane.A()) * mOrigin.x + double(plane.B()) * mOrigin.y +
                         double(plane.C()) * mOrigin.z + double(plane.D());
        t = T(-s / k);
        return true;
    }

    // The closest points of this curve and another straight curve, each
    // within its own parameter range: tThis on this one, tOther on the other.
    // False when either direction is 0, or when the two run parallel.
    template <class U> bool ClosestPointTo(const Linear<U>& other, T& tThis, U& tOther) const
    {
        const vec3<double> p1 = Curve<T>::Widen(mOrigin), d1 = Curve<T>::Widen(mDirection);
        const vec3<double> p2{double(other.LinearOrigin().x), double(other.LinearOrigin().y),
                              double(other.LinearOrigin().z)};
        const vec3<double> d2{double(other.LinearDirection().x), double(other.LinearDirection().y),
                              double(other.LinearDirection().z)};
        const vec3<double> r = CurveMath::Sub(p1, p2);
        const double a = CurveMath::Dot(d1, d1), e = CurveMath::Dot(d2, d2);
        const double b = CurveMath::Dot(d1, d2), c = CurveMath::Dot(d1, r), f = CurveMath::Dot(d2, r);
        const double denom = a * e - b * b;
        if (a == 0.0 || e == 0.0 || denom <= 1e-12 * a * e)
            return false;
        const double lo1 = double(Lower()), hi1 = double(Upper());
        const double lo2 = double(other.Lower()), hi2 = double(other.Upper());
        auto clamp = [](double x, double lo, double hi) { return x < lo ? lo : (x > hi ? hi : x); };
        // The unconstrained closest points, then alternately clamped.
        double s = clamp((b * f - c * e) / denom, lo1, hi1);
        double t = clamp((b * s + f) / e, lo2, hi2);
        s = clamp((b * t - c) / a, lo1, hi1);
        t = clamp((b * s + f) / e, lo2, hi2);
        tThis = T(s);
        tOther = U(t);
        return true;
    }

    bool IsSharable() const override { return false; }
    bool GetSamplePoints(int, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        const T lo = std::isfinite(double(Lower())) ? Lower() : T(0);
        const T hi = std::isfinite(double(Upper())) ? Upper() : lo + T(1);
        points.Add(PointAtDistance(lo));
        points.Add(PointAtDistance(hi));
        return true;
    }
    int ActiveCount(APrimitiveContext*) override { return 2; }
    vec3<double> GeometryOffset() override { return Curve<T>::Widen(mOrigin); }

protected:
    vec3<T> mOrigin{T(0), T(0), T(0)};
    vec3<T> mDirection{T(1), T(0), T(0)};
};

} // namespace Vyx::Objects
