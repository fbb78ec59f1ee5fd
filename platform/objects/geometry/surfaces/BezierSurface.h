#pragma once

#include "platform/objects/geometry/surfaces/BSplineSurface.h"

namespace Vyx::Objects
{
// A Bezier surface: a net of U x V control points (U fastest) whose degrees
// are U - 1 and V - 1, over the clamped knots of one span (the Bernstein
// basis).
template <class T> class BezierSurface : public BSplineSurface<T>
{
public:
    BezierSurface() = default;
    BezierSurface(int countU, int countV, const std::vector<vec3<T>>& points) { Set(countU, countV, points); }
    BezierSurface(const BezierSurface& other) = default;
    BezierSurface& operator=(const BezierSurface& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"BezierSurface<float>" : u"BezierSurface<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return BSplineSurface<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"BezierSurface");
        return name;
    }

    bool Set(int countU, int countV, const std::vector<vec3<T>>& points)
    {
        return BSplineSurface<T>::Set(countU - 1, countV - 1, countU, countV, points);
    }

protected:
    const char* KindText() const override { return "Invalid Bezier surface:"; }
};

} // namespace Vyx::Objects
