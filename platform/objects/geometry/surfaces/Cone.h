/*
 * Builds a truncated cone with a top radius of 0 and gives it its own type identity, while the
 * geometry itself is left to the base.
 */
#pragma once

#include "platform/objects/geometry/surfaces/TruncatedCone.h"

namespace Vyx::Objects
{
// A cone: a truncated cone whose top radius is 0, its apex above the bottom
// centre.
template <class T> class Cone : public TruncatedCone<T>
{
public:
    Cone() : TruncatedCone<T>(vec3<T>{T(0), T(0), T(0)}, vec3<T>{T(0), T(0), T(1)}, T(1), T(1), T(0)) {}
    Cone(const vec3<T>& bottomCenter, const vec3<T>& heightDir, T height, T radius)
        : TruncatedCone<T>(bottomCenter, heightDir, height, radius, T(0))
    {
    }
    Cone(const Cone& other) = default;
    Cone& operator=(const Cone& other) = default;

    static UString* InterfaceID()
    {
        // The size of T picks the name, and each instantiation interns its id once, on the first
        // call.
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"Cone<float>" : u"Cone<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        // Ids match by pointer, not by text, so the caller must pass the interned string.
        if (id && id == InterfaceID())
            return this;
        return TruncatedCone<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"Cone");
        return name;
    }
};

} // namespace Vyx::Objects
