#pragma once

#include "platform/objects/geometry/surfaces/BSplineSurface.h"

namespace Vyx::Objects
{
// A rational B-spline surface: a B-spline surface with one weight per
// control point. Weights must be positive; a surface with a weight of 0 or
// below, or with a weight count that does not fit, is reported and samples
// nothing.
template <class T> class NurbsSurface : public BSplineSurface<T>
{
public:
    NurbsSurface() = default;
    NurbsSurface(int degreeU, int degreeV, int countU, int countV, const std::vector<vec3<T>>& points,
                 const std::vector<T>& weights, const std::vector<T>& knotsU = {},
                 const std::vector<T>& knotsV = {})
    {
        Set(degreeU, degreeV, countU, countV, points, weights, knotsU, knotsV);
    }
    NurbsSurface(const NurbsSurface& other) = default;
    NurbsSurface& operator=(const NurbsSurface& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"NurbsSurface<float>" : u"NurbsSurface<double>");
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
        static UString* const name = Intern(u"NurbsSurface");
        return name;
    }

    // Empty weights count as all 1.
    bool Set(int degreeU, int degreeV, int countU, int countV, const std::vector<vec3<T>>& points,
             const std::vector<T>& weights, const std::vector<T>& knotsU = {},
             const std::vector<T>& knotsV = {})
    {
        this->Assign(degreeU, degreeV, countU, countV, points, knotsU, knotsV);
        this->mWeights = weights.empty() ? std::vector<T>(points.size(), T(1)) : weights;
        return this->Validate(KindText());
    }

protected:
    const char* KindText() const override { return "Invalid NURBS surface:"; }
};

} // namespace Vyx::Objects
