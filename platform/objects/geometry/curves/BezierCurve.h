/*
 * Treats a list of control points as a single polynomial span by handing it to the B-spline base
 * with a matching degree. The class adds no data of its own; its overrides only give the base its
 * identity and message text.
 */
#pragma once

#include "platform/objects/geometry/curves/BSplineCurve.h"

namespace Vyx::Objects
{
// A Bezier curve of n control points (degree n - 1): the B-spline curve over
// the knots 0 (n times) and 1 (n times).
template <class T> class BezierCurve : public BSplineCurve<T>
{
public:
    BezierCurve() = default;
    explicit BezierCurve(const ListOfPoints3D<T>& controlPoints) { Set(controlPoints); }
    BezierCurve(const BezierCurve& other) = default;
    BezierCurve& operator=(const BezierCurve& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"BezierCurve<float>" : u"BezierCurve<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return BSplineCurve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"BezierCurve");
        return name;
    }

    // The degree follows from the count, so 4 points give a cubic. The empty third argument
    // supplies no knots of its own, leaving them to the base.
    bool Set(const ListOfPoints3D<T>& controlPoints)
    {
        return BSplineCurve<T>::Set(controlPoints.Count() - 1, controlPoints, {});
    }

protected:
    const char* KindText() const override { return "Invalid Bezier curve:"; }
};

} // namespace Vyx::Objects
