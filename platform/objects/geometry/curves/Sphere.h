#pragma once

#include <cmath>

#include "platform/objects/geometry/curves/CurveMath.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Objects
{
// A sphere of a centre and a radius (stored as its absolute value); the
// shape that regions are tested against.
template <class T> class Sphere : public ARefCounted
{
public:
    Sphere() = default;
    Sphere(const vec3<T>& center, T radius) : mCenter(center), mRadius(std::fabs(radius)) {}
    template <class U>
    explicit Sphere(const Sphere<U>& other)
        : mCenter{T(other.Center().x), T(other.Center().y), T(other.Center().z)}, mRadius(T(other.Radius()))
    {
    }
    Sphere(const Sphere& other) : ARefCounted(other), mCenter(other.mCenter), mRadius(other.mRadius) {}
    Sphere& operator=(const Sphere& other)
    {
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
        return ARefCounted::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }

    const vec3<T>& Center() const { return mCenter; }
    void Center(const vec3<T>& c) { mCenter = c; }
    T Radius() const { return mRadius; }
    void Radius(T r) { mRadius = std::fabs(r); }
    bool Contains(const vec3<T>& p) const { return CurveMath::Length(CurveMath::Sub(p, mCenter)) <= mRadius; }

private:
    vec3<T> mCenter{T(0), T(0), T(0)};
    T mRadius = T(1);
};

} // namespace Vyx::Objects
