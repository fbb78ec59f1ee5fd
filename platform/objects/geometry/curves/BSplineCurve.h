#pragma once

#include <vector>

#include "platform/objects/geometry/curves/BSplineBasis.h"
#include "platform/objects/geometry/curves/Curve.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
// A B-spline curve of a degree, its control points and a knot vector (the
// clamped uniform one when none is given). Its samples are evenly spaced in
// the parameter over the domain [knot p, knot n]. A curve whose data cannot
// be evaluated (too few control points, a knot count that does not fit,
// decreasing knots, an empty domain) is reported once when made and then
// samples nothing and has an empty box.
template <class T> class BSplineCurve : public Curve<T>
{
public:
    BSplineCurve() = default;
    BSplineCurve(int degree, const ListOfPoints3D<T>& controlPoints, const std::vector<T>& knots = {})
    {
        Set(degree, controlPoints, knots);
    }
    BSplineCurve(const BSplineCurve& other) = default;
    BSplineCurve& operator=(const BSplineCurve& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"BSplineCurve<float>" : u"BSplineCurve<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Curve<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"BSplineCurve");
        return name;
    }

    // Replaces the curve's data; false (and a report) when it cannot be
    // evaluated. The data are kept either way.
    bool Set(int degree, const ListOfPoints3D<T>& controlPoints, const std::vector<T>& knots = {})
    {
        mDegree = degree;
        mPoints.assign(controlPoints.Data(), controlPoints.Data() + controlPoints.Count());
        mKnots = knots.empty() ? BSplineBasis::ClampedUniform<T>(controlPoints.Count(), degree) : knots;
        return Validate(KindText());
    }

    int Degree() const { return mDegree; }
    int ControlPointCount() const { return static_cast<int>(mPoints.size()); }
    const std::vector<vec3<T>>& ControlPoints() const { return mPoints; }
    const std::vector<T>& Knots() const { return mKnots; }
    bool IsValid() const { return mFault == BSplineBasis::eValid; }
    BSplineBasis::EFault Fault() const { return mFault; }

    bool GetSamplePoints(int count, ListOfPoints3D<T>& points, APrimitiveContext*) override
    {
        points.Clear();
        if (!IsValid() || count < 2 || !points.SetCapacity(count))
            return false;
        points.SetCount(count);
        Evaluate(count, points.Data());
        return true;
    }

    // Writes `count` evenly spaced curve points (count >= 2, valid curve).
    void Evaluate(int count, vec3<T>* out) const
    {
        const int n = ControlPointCount(), p = mDegree;
        const T* knots = mKnots.data();
        const T lo = knots[p], hi = knots[n];
        const T* w = mWeights.empty() ? nullptr : mWeights.data();
        T N[BSplineBasis::kMaxDegree + 1];
        for (int i = 0; i < count; ++i)
        {
            const T u = i + 1 == count ? hi : lo + (hi - lo) * (T(i) / T(count - 1));
            const int span = BSplineBasis::FindSpan(n, p, u, knots);
            BSplineBasis::Functions(span, u, p, knots, N);
            T x = T(0), y = T(0), z = T(0), h = T(0);
            for (int j = 0; j <= p; ++j)
            {
                const int k = span - p + j;
                const T b = w ? N[j] * w[k] : N[j];
                const vec3<T>& c = mPoints[static_cast<size_t>(k)];
                x += b * c.x;
                y += b * c.y;
                z += b * c.z;
                h += b;
            }
            out[i] = w ? vec3<T>{x / h, y / h, z / h} : vec3<T>{x, y, z};
        }
    }

    // The box of the control points, which holds the curve (convex hull).
    SBox3 BoundingBox() override
    {
        if (!IsValid())
            return SBox3();
        return Curve<T>::BoxOf(mPoints.data(), ControlPointCount());
    }
    vec3<double> GeometryOffset() override
    {
        return mPoints.empty() ? vec3<double>{0.0, 0.0, 0.0} : Curve<T>::Widen(mPoints.front());
    }

protected:
    virtual const char* KindText() const { return "Invalid B-spline curve:"; }
    bool Validate(const char* kind)
    {
        static const char* const reasons[] = {
            "",
            "its degree is outside 1 to 15",
            "it has too few control points for its degree",
            "its knot count does not fit its control points",
            "its knots decrease",
            "its domain is empty",
            "its weights do not fit its control points or are not all positive"};
        mFault =
            BSplineBasis::Check(ControlPointCount(), mDegree, mKnots.data(), static_cast<int>(mKnots.size()));
        if (mFault == BSplineBasis::eValid && !mWeights.empty())
        {
            bool fits = mWeights.size() == mPoints.size();
            for (T w : mWeights)
                fits = fits && w > T(0);
            if (!fits)
                mFault = BSplineBasis::eBadWeights;
        }
        if (mFault != BSplineBasis::eValid)
            ObjModel::Error(kind, reasons[mFault]);
        this->ResetShared();
        return mFault == BSplineBasis::eValid;
    }

    int mDegree = 3;
    std::vector<vec3<T>> mPoints;
    std::vector<T> mKnots;
    std::vector<T> mWeights; // empty: not rational
    BSplineBasis::EFault mFault = BSplineBasis::eTooFewControlPoints;
};

} // namespace Vyx::Objects
