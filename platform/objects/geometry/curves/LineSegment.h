/*
 * Keeps a bounded straight piece in Linear's origin and direction, where the direction is the full
 * vector from start to end, not a unit vector. The end point is computed on demand, and the
 * setters rewrite these fields so that the untouched end holds. The bounds 0 and 1 feed Linear's
 * clamping and sampling, whose two samples are therefore the two ends.
 */
#pragma once

#include "platform/objects/geometry/curves/Linear.h"

namespace Vyx::Objects
{
// The segment from a start point to an end point (parameter 0 to 1 along
// end - start).
template <class T> class LineSegment : public Linear<T>
{
public:
    LineSegment() : Linear<T>({T(0), T(0), T(0)}, {T(1), T(0), T(0)}) {}
    LineSegment(const vec3<T>& start, const vec3<T>& end) : Linear<T>(start, CurveMath::Sub(end, start)) {}
    LineSegment(const LineSegment& other) = default;
    LineSegment& operator=(const LineSegment& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"LineSegment<float>" : u"LineSegment<double>");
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
        static UString* const name = Intern(u"LineSegment");
        return name;
    }

    vec3<T> Start() const { return this->mOrigin; }
    vec3<T> End() const { return CurveMath::Add(this->mOrigin, this->mDirection); }
    // Setting one end keeps the other.
    void Start(const vec3<T>& p)
    {
        // Read before mOrigin changes, because End() depends on it. With ends (0,0,0) and (1,0,0),
        // moving the start to (3,0,0) gives direction (-2,0,0); assigning mOrigin first would push
        // the end to (4,0,0).
        const vec3<T> end = End();
        this->mOrigin = p;
        this->mDirection = CurveMath::Sub(end, p);
    }
    void End(const vec3<T>& p) { this->mDirection = CurveMath::Sub(p, this->mOrigin); }
    T Lower() const override { return T(0); }
    T Upper() const override { return T(1); }

    SBox3 BoundingBox() override
    {
        vec3<T> points[2] = {Start(), End()};
        return Curve<T>::BoxOf(points, 2);
    }
};

} // namespace Vyx::Objects
