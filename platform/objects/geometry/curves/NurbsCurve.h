#pragma once

#include "platform/objects/geometry/curves/BSplineCurve.h"

namespace Vyx::Objects
{
// A rational B-spline curve: a B-spline curve with one weight per control
// point. Weights must be positive; a curve with a weight of 0 or below, or
// with a weight count that does not fit, is reported and samples nothing.
template <class T> class NurbsCurve : public BSplineCurve<T>
{
public:
    NurbsCurve() = default;
    NurbsCurve(int degree, const ListOfPoints3D<T>& controlPoints, const std::vector<T>& weights,
               const std::vector<T>& knots = {})
    {
        Set(degree, controlPoints, weights, knots);
    }
    NurbsCurve(const NurbsCurve& other) = default;
    NurbsCurve& operator=(const NurbsCurve& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"NurbsCurve<float>" : u"NurbsCurve<double>");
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
        static UString* const name = Intern(u"NurbsCurve");
        return name;
    }

    bool Set(int degree, const ListOfPoints3D<T>& controlPoints, const std::vector<T>& weights,
             const std::vector<T>& knots = {})
    {
        this->mDegree = degree;
        this->mPoints.assign(controlPoints.Data(), controlPoints.Data() + controlPoints.Count());
        this->mKnots = knots.empty() ? BSplineBasis::ClampedUniform<T>(controlPoints.Count(), degree) : knots;
        this->mWeights = weights.empty() ? std::vector<T>(this->mPoints.size(), T(1)) : weights;
        return this->Validate(KindText());
    }
    const std::vector<T>& Weights() const { return this->mWeights; }

protected:
    const char* KindText() const override { return "Invalid NURBS curve:"; }
};

} // namespace Vyx::Objects
