/*
 * Gives a truncated cone one radius for both ends, in the constructor and in the radius setter,
 * and leaves the rest of the geometry to that base.
 */
#pragma once

#include "platform/objects/geometry/surfaces/TruncatedCone.h"

namespace Vyx::Objects
{
// A cylinder: a truncated cone whose two radii are one; its radius setter
// sets both.
template <class T> class Cylinder : public TruncatedCone<T>
{
public:
    Cylinder() = default;
    Cylinder(const vec3<T>& bottomCenter, const vec3<T>& heightDir, T height, T radius)
        : TruncatedCone<T>(bottomCenter, heightDir, height, radius, radius)
    {
    }
    Cylinder(const Cylinder& other) = default;
    Cylinder& operator=(const Cylinder& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"Cylinder<float>" : u"Cylinder<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return TruncatedCone<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Cylinder");
        return name;
    }

    using TruncatedCone<T>::Radius;
    // Without the using line above, this override would hide the base's other overloads of the
    // same name.
    void Radius(T r) override
    {
        // The qualified call runs the base's setter; an unqualified one would call this override
        // again without end. Radius(3) thus sets 3 at both ends.
        TruncatedCone<T>::Radius(r);
        this->TopRadius(r);
    }
    // Whether the solid cylinder lies in the ball.
    bool ContainedIn(const Sphere<T>& sphere) const { return this->Contained(sphere); }
};

} // namespace Vyx::Objects
