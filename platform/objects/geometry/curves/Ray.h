#pragma once

#include "platform/objects/geometry/curves/Linear.h"

namespace Vyx::Objects
{
// A half-infinite line from its origin along its direction. Its box is the
// fixed huge box of unbounded primitives.
template <class T> class Ray : public Linear<T>
{
public:
    Ray() = default;
    Ray(const vec3<T>& origin, const vec3<T>& direction) : Linear<T>(origin, direction) {}
    // A copy in another precision, element by element.
    template <class U>
    explicit Ray(const Ray<U>& other)
        : Linear<T>(vec3<T>{T(other.Origin().x), T(other.Origin().y), T(other.Origin().z)},
                    vec3<T>{T(other.Direction().x), T(other.Direction().y), T(other.Direction().z)})
    {
    }
    Ray(const Ray& other) = default;
    Ray& operator=(const Ray& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Ray<float>" : u"Ray<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Linear<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Ray");
        return name;
    }

    const vec3<T>& Origin() const { return this->mOrigin; }
    void Origin(const vec3<T>& p) { this->mOrigin = p; }
    const vec3<T>& Direction() const { return this->mDirection; }
    void Direction(const vec3<T>& d) { this->mDirection = d; }
    T Lower() const override { return T(0); }

    using Linear<T>::ClosestPointTo;
    // Where this ray meets the segment `edge` spans (its origin to origin +
    // direction): 1 when they meet there, params[0] this ray's parameter
    // (at least 0) and params[1] the edge's (0 to 1); 0 when their closest
    // points lie apart or outside those ranges (params still the closest
    // points of the two lines); -1 when they run parallel or a direction is 0.
    int ClosestPointTo(const Ray& edge, T params[2]) const
    {
        const vec3<double> p1 = Curve<T>::Widen(this->mOrigin), d1 = Curve<T>::Widen(this->mDirection);
        const vec3<double> p2 = Curve<T>::Widen(edge.mOrigin), d2 = Curve<T>::Widen(edge.mDirection);
        const vec3<double> r = CurveMath::Sub(p1, p2);
        const double a = CurveMath::Dot(d1, d1), e = CurveMath::Dot(d2, d2);
        const double b = CurveMath::Dot(d1, d2), c = CurveMath::Dot(d1, r), f = CurveMath::Dot(d2, r);
        const double denom = a * e - b * b;
        if (a == 0.0 || e == 0.0 || denom <= 1e-12 * a * e)
            return -1;
        const double s = (b * f - c * e) / denom;
        const double t = (a * f - b * c) / denom;
        params[0] = T(s);
        params[1] = T(t);
        const vec3<double> q1 = CurveMath::Add(p1, CurveMath::Scale(d1, s));
        const vec3<double> q2 = CurveMath::Add(p2, CurveMath::Scale(d2, t));
        const double gap = CurveMath::Length(CurveMath::Sub(q1, q2));
        const double size = std::sqrt(a) * std::fabs(s) + std::sqrt(e) + CurveMath::Length(r);
        const double eps = 1e-6;
        if (s < -eps || t < -eps || t > 1.0 + eps || gap > 1e-5 * (size + 1.0))
            return 0;
        return 1;
    }

    SBox3 BoundingBox() override
    {
        const double h = 6981463572480.0;
        return SBox3({-h, -h, -h}, {h, h, h});
    }
};

} // namespace Vyx::Objects
