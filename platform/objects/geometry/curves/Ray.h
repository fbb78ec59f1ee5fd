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

    SBox3 BoundingBox() override
    {
        const double h = 6981463572480.0;
        return SBox3({-h, -h, -h}, {h, h, h});
    }
};

} // namespace Vyx::Objects
