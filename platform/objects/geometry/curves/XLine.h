/*
 * Exposes Linear's origin and direction as an unbounded line. It leaves Lower and Upper at
 * Linear's infinities, so closest-point searches are not clamped on this side, while sampling
 * falls back to parameters 0 and 1 and yields Point() and Point() + Direction().
 */
#pragma once

#include "platform/objects/geometry/curves/Linear.h"

namespace Vyx::Objects
{
// An infinite line through a point along a direction. Its box is the
// fixed huge box of unbounded primitives.
template <class T> class XLine : public Linear<T>
{
public:
    XLine() = default;
    XLine(const vec3<T>& point, const vec3<T>& direction) : Linear<T>(point, direction) {}
    // A copy in another precision, element by element.
    template <class U>
    explicit XLine(const XLine<U>& other)
        : Linear<T>(vec3<T>{T(other.Point().x), T(other.Point().y), T(other.Point().z)},
                    vec3<T>{T(other.Direction().x), T(other.Direction().y), T(other.Direction().z)})
    {
    }
    XLine(const XLine& other) = default;
    XLine& operator=(const XLine& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id = Intern(sizeof(T) == sizeof(float) ? u"XLine<float>" : u"XLine<double>");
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
        static UString* const name = Intern(u"XLine");
        return name;
    }

    const vec3<T>& Point() const { return this->mOrigin; }
    void Point(const vec3<T>& p) { this->mOrigin = p; }
    const vec3<T>& Direction() const { return this->mDirection; }
    // Stored as given, without normalising, so parameters count in multiples of d: with d =
    // (0,0,2), t = 3 lies 6 units from the point. A zero vector makes the inherited intersection
    // and closest-point tests return false.
    void Direction(const vec3<T>& d) { this->mDirection = d; }

    SBox3 BoundingBox() override
    {
        // The box is centred on the origin and ignores the line's own point and direction.
        const double h = 6981463572480.0;
        return SBox3({-h, -h, -h}, {h, h, h});
    }
};

} // namespace Vyx::Objects
