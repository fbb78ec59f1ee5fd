#pragma once

#include <cmath>
#include <vector>

#include "platform/objects/geometry/curves/BSplineBasis.h"
#include "platform/objects/geometry/surfaces/ShapeMath.h"
#include "platform/objects/geometry/surfaces/Surface.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx::Objects
{
// A tensor-product B-spline surface: degrees p and q, a net of U x V control
// points (U fastest) and a knot vector per direction (the clamped uniform
// one when none is given). Its samples are evenly spaced in the parameters
// over the domains [knot p, knot U] and [knot q, knot V], with normals from
// the partial derivatives (u x v). A surface whose data cannot be evaluated
// (a degree outside 1 to 15, too few control points, a net that its points
// do not fill, knot counts that do not fit, decreasing knots, an empty
// domain, weights that do not fit or are not all positive) is reported once
// when set and then samples nothing and has an empty box.
template <class T> class BSplineSurface : public Surface<T>
{
public:
    BSplineSurface() : Surface<T>(16, 16) {}
    BSplineSurface(int degreeU, int degreeV, int countU, int countV, const std::vector<vec3<T>>& points,
                   const std::vector<T>& knotsU = {}, const std::vector<T>& knotsV = {})
        : Surface<T>(16, 16)
    {
        Set(degreeU, degreeV, countU, countV, points, knotsU, knotsV);
    }
    BSplineSurface(const BSplineSurface& other) = default;
    BSplineSurface& operator=(const BSplineSurface& other) = default;

    static UString* InterfaceID()
    {
        static UString* const id =
            Intern(sizeof(T) == sizeof(float) ? u"BSplineSurface<float>" : u"BSplineSurface<double>");
        return id;
    }
    void* GetInterface(UString* id) override
    {
        if (id && id == InterfaceID())
            return this;
        return Surface<T>::GetInterface(id);
    }
    UString* ClassName() override { return InterfaceID(); }
    UString* Name() override
    {
        static UString* const name = Intern(u"BSplineSurface");
        return name;
    }

    // Replaces the surface's data; false (and a report) when it cannot be
    // evaluated. The data are kept either way.
    bool Set(int degreeU, int degreeV, int countU, int countV, const std::vector<vec3<T>>& points,
             const std::vector<T>& knotsU = {}, const std::vector<T>& knotsV = {})
    {
        Assign(degreeU, degreeV, countU, countV, points, knotsU, knotsV);
        mWeights.clear();
        return Validate(KindText());
    }

    int DegreeU() const { return mDegree[0]; }
    int DegreeV() const { return mDegree[1]; }
    int ControlCountU() const { return mCount[0]; }
    int ControlCountV() const { return mCount[1]; }
    const std::vector<vec3<T>>& ControlPoints() const { return mPoints; }
    const std::vector<T>& KnotsU() const { return mKnots[0]; }
    const std::vector<T>& KnotsV() const { return mKnots[1]; }
    const std::vector<T>& Weights() const { return mWeights; }
    bool IsValid() const { return mFault == BSplineBasis::eValid; }
    BSplineBasis::EFault Fault() const { return mFault; }

    bool CanSample() const override { return IsValid(); }

    bool EvaluateGrid(int nu, int nv, vec3<T>* positions, vec3<T>* normals) override
    {
        if (!IsValid() || nu < 2 || nv < 2)
            return false;
        const int p = mDegree[0], q = mDegree[1], cu = mCount[0];
        const Table& tu = BasisTable(0, nu);
        const Table& tv = BasisTable(1, nv);
        // Per row of samples the net is first blended along V (values and V
        // derivatives per control column), then each sample along U.
        thread_local std::vector<vec4<double>> rows;
        rows.resize(size_t(cu) * 2);
        vec4<double>* R = rows.data();
        vec4<double>* Rv = R + cu;
        const vec4<double>* P = mHomogeneous.data();
        for (int j = 0; j < nv; ++j)
        {
            const int bv = tv.spans[size_t(j)] - q;
            const double* Nv = tv.values.data() + size_t(j) * size_t(q + 1);
            const double* dNv = tv.derivatives.data() + size_t(j) * size_t(q + 1);
            for (int a = 0; a < cu; ++a)
            {
                vec4<double> s{0, 0, 0, 0}, sv{0, 0, 0, 0};
                for (int b = 0; b <= q; ++b)
                {
                    const vec4<double>& c = P[size_t(bv + b) * size_t(cu) + size_t(a)];
                    s = {s.x + Nv[b] * c.x, s.y + Nv[b] * c.y, s.z + Nv[b] * c.z, s.w + Nv[b] * c.w};
                    sv = {sv.x + dNv[b] * c.x, sv.y + dNv[b] * c.y, sv.z + dNv[b] * c.z, sv.w + dNv[b] * c.w};
                }
                R[a] = s;
                Rv[a] = sv;
            }
            for (int i = 0; i < nu; ++i)
            {
                const int bu = tu.spans[size_t(i)] - p;
                const double* Nu = tu.values.data() + size_t(i) * size_t(p + 1);
                const double* dNu = tu.derivatives.data() + size_t(i) * size_t(p + 1);
                vec4<double> s{0, 0, 0, 0}, su{0, 0, 0, 0}, sv{0, 0, 0, 0};
                for (int a = 0; a <= p; ++a)
                {
                    const vec4<double>& c = R[bu + a];
                    const vec4<double>& cv = Rv[bu + a];
                    s = {s.x + Nu[a] * c.x, s.y + Nu[a] * c.y, s.z + Nu[a] * c.z, s.w + Nu[a] * c.w};
                    su = {su.x + dNu[a] * c.x, su.y + dNu[a] * c.y, su.z + dNu[a] * c.z, su.w + dNu[a] * c.w};
                    sv = {sv.x + Nu[a] * cv.x, sv.y + Nu[a] * cv.y, sv.z + Nu[a] * cv.z, sv.w + Nu[a] * cv.w};
                }
                // The quotient rule of the rational surface (w = 1 without
                // weights).
                const double iw = 1.0 / s.w;
                const vec3<double> S{s.x * iw, s.y * iw, s.z * iw};
                const vec3<double> Su{(su.x - su.w * S.x) * iw, (su.y - su.w * S.y) * iw,
                                      (su.z - su.w * S.z) * iw};
                const vec3<double> Sv{(sv.x - sv.w * S.x) * iw, (sv.y - sv.w * S.y) * iw,
                                      (sv.z - sv.w * S.z) * iw};
                vec3<double> n = CurveMath::Cross(Su, Sv);
                const double len = CurveMath::Length(n);
                const int k = j * nu + i;
                positions[k] = {T(S.x), T(S.y), T(S.z)};
                if (len > 0.0)
                    normals[k] = {T(n.x / len), T(n.y / len), T(n.z / len)};
                else // a collapsed edge: the neighbour's normal
                    normals[k] = k > 0 ? normals[k - 1] : vec3<T>{T(0), T(0), T(1)};
            }
        }
        return true;
    }

    // The box of the control points, which holds the surface (convex hull).
    SBox3 BoundingBox() override
    {
        SBox3 box;
        if (!IsValid())
            return box;
        for (const vec3<T>& p : mPoints)
            box.IncludePoint(ShapeMath::Wide(p));
        return box;
    }
    vec3<double> GeometryOffset() override
    {
        return mPoints.empty() ? vec3<double>{0.0, 0.0, 0.0} : ShapeMath::Wide(mPoints.front());
    }

protected:
    virtual const char* KindText() const { return "Invalid B-spline surface:"; }

    void Assign(int degreeU, int degreeV, int countU, int countV, const std::vector<vec3<T>>& points,
                const std::vector<T>& knotsU, const std::vector<T>& knotsV)
    {
        mDegree[0] = degreeU;
        mDegree[1] = degreeV;
        mCount[0] = countU;
        mCount[1] = countV;
        mPoints = points;
        mKnots[0] = knotsU.empty() ? BSplineBasis::ClampedUniform<T>(countU, degreeU) : knotsU;
        mKnots[1] = knotsV.empty() ? BSplineBasis::ClampedUniform<T>(countV, degreeV) : knotsV;
    }

    bool Validate(const char* kind)
    {
        static const char* const reasons[] = {
            "",
            "a degree is outside 1 to 15",
            "it has too few control points for a degree",
            "a knot count does not fit its control points",
            "its knots decrease",
            "a domain is empty",
            "its weights do not fit its control points or are not all positive",
            "its control points do not fill its net"};
        int fault = BSplineBasis::eValid;
        const bool fills =
            mCount[0] > 0 && mCount[1] > 0 && size_t(mCount[0]) * size_t(mCount[1]) == mPoints.size();
        for (int d = 0; d < 2 && fault == BSplineBasis::eValid; ++d)
            fault = BSplineBasis::Check(mCount[d], mDegree[d], mKnots[d].data(), int(mKnots[d].size()));
        if (fault == BSplineBasis::eValid && !fills)
            fault = 7;
        if (fault == BSplineBasis::eValid && !mWeights.empty())
        {
            bool fits = mWeights.size() == mPoints.size();
            for (T w : mWeights)
                fits = fits && w > T(0);
            if (!fits)
                fault = BSplineBasis::eBadWeights;
        }
        mFault = fault == 7 ? BSplineBasis::eTooFewControlPoints : BSplineBasis::EFault(fault);
        mHomogeneous.clear();
        if (fault != BSplineBasis::eValid)
            ObjModel::Error(kind, reasons[fault]);
        else
        {
            mHomogeneous.resize(mPoints.size());
            for (size_t i = 0; i < mPoints.size(); ++i)
            {
                const double w = mWeights.empty() ? 1.0 : double(mWeights[i]);
                const vec3<T>& c = mPoints[i];
                mHomogeneous[i] = {w * double(c.x), w * double(c.y), w * double(c.z), w};
            }
        }
        this->ResetShared();
        return mFault == BSplineBasis::eValid;
    }

    int mDegree[2] = {3, 3};
    int mCount[2] = {0, 0};
    std::vector<vec3<T>> mPoints;
    std::vector<T> mKnots[2];
    std::vector<T> mWeights; // empty: not rational
    BSplineBasis::EFault mFault = BSplineBasis::eTooFewControlPoints;

private:
    // The basis of `count` evenly spaced samples over one knot vector: span,
    // p + 1 values and p + 1 derivatives per sample.
    struct Table
    {
        std::vector<T> knots;
        int degree = -1;
        int count = 0;
        std::vector<int> spans;
        std::vector<double> values;
        std::vector<double> derivatives;
    };

    // This thread's table of direction d (0 = U, 1 = V), rebuilt when the
    // knots, degree or count differ: surfaces of one family share it.
    const Table& BasisTable(int d, int count) const
    {
        static thread_local Table tables[2];
        Table& table = tables[d];
        const int p = mDegree[d], n = mCount[d];
        const std::vector<T>& kv = mKnots[d];
        if (table.degree == p && table.count == count && table.knots == kv)
            return table;
        const T* knots = kv.data();
        const double lo = double(knots[p]), hi = double(knots[n]);
        const double step = (hi - lo) / double(count - 1);
        table.knots = kv;
        table.degree = p;
        table.count = count;
        table.spans.resize(size_t(count));
        table.values.resize(size_t(count) * size_t(p + 1));
        table.derivatives.resize(size_t(count) * size_t(p + 1));
        double inverse[BSplineBasis::kStride * BSplineBasis::kStride];
        double lower[BSplineBasis::kStride];
        int span = -1;
        for (int i = 0; i < count; ++i)
        {
            const double u = i + 1 == count ? hi : lo + step * double(i);
            const int s = BSplineBasis::FindSpan(n, p, T(u), knots);
            if (s != span)
            {
                span = s;
                BSplineBasis::SpanInverses(span, p, knots, inverse);
            }
            table.spans[size_t(i)] = span;
            double* N = table.values.data() + size_t(i) * size_t(p + 1);
            double* dN = table.derivatives.data() + size_t(i) * size_t(p + 1);
            BSplineBasis::Functions(span, u, p, knots, inverse, N);
            // The functions of degree p - 1 in the same span (their
            // denominators are the first rows of the same table), then
            // N'(i, p) = p (N(i, p-1) / (k[i+p] - k[i]) - N(i+1, p-1) / (k[i+p+1] - k[i+1])).
            BSplineBasis::Functions(span, u, p - 1, knots, inverse, lower);
            for (int r = 0; r <= p; ++r)
            {
                const int idx = span - p + r;
                double v = 0.0;
                if (r > 0)
                {
                    const double den = double(knots[idx + p]) - double(knots[idx]);
                    if (den != 0.0)
                        v += lower[r - 1] / den;
                }
                if (r < p)
                {
                    const double den = double(knots[idx + p + 1]) - double(knots[idx + 1]);
                    if (den != 0.0)
                        v -= lower[r] / den;
                }
                dN[r] = double(p) * v;
            }
        }
        return table;
    }

    std::vector<vec4<double>> mHomogeneous;
};

} // namespace Vyx::Objects
