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
    bool HasFiniteData() const override
    {
        for (T k : mKnots)
            if (!this->Finite(k))
                return false;
        for (T w : mWeights)
            if (!this->Finite(w))
                return false;
        return this->AllFinite(mPoints.data(), mPoints.size());
    }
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
    void Evaluate(int count, vec3<T>* out) const { Evaluate(0, count, count, out); }

    // Samples first .. first + n - 1 of `count`. The basis functions of
    // evenly spaced samples depend only on the knots, the degree and the
    // count, which curves of one family share: each thread keeps the table of
    // the last such set it sampled (span and p + 1 basis values per sample,
    // in double precision) and only the weighted sums are done per curve.
    void Evaluate(int first, int n, int count, vec3<T>* out) const
    {
        const BasisTable& table = Table(count);
        const int p = mDegree, stride = p + 1;
        const T* w = mWeights.empty() ? nullptr : mWeights.data();
        const vec3<T>* c = mPoints.data();
        for (int i = first; i < first + n; ++i)
        {
            const int base = table.spans[static_cast<size_t>(i)] - p;
            const double* N = table.values.data() + static_cast<size_t>(i) * static_cast<size_t>(stride);
            double x = 0.0, y = 0.0, z = 0.0, h = 0.0;
            for (int j = 0; j <= p; ++j)
            {
                const double bw = w ? N[j] * double(w[base + j]) : N[j];
                x += bw * double(c[base + j].x);
                y += bw * double(c[base + j].y);
                z += bw * double(c[base + j].z);
                h += bw;
            }
            // The division is done in T: single-precision curves divide in
            // single precision, which is what their points keep.
            const T inv = T(1) / T(h);
            out[i - first] = vec3<T>{T(x) * inv, T(y) * inv, T(z) * inv};
        }
    }

    // Samples straight into the builder, a block at a time, without a list.
    bool SamplePoints(Devices::IVertexBufferBuilder* vb, Devices::IIndexBufferBuilder*, ListOfInts& counts,
                      APrimitiveContext* ctx) override
    {
        const int count = counts.Count() > 0 ? counts[0] : this->ActiveCount(ctx);
        if (!vb || !IsValid() || count < 2)
            return false;
        constexpr int kBlock = 128;
        vec3<T> block[kBlock];
        const bool offset = ctx && ctx->OffsetFlag();
        const vec3<double> o = offset ? ctx->Offset() : vec3<double>{0.0, 0.0, 0.0};
        for (int first = 0; first < count; first += kBlock)
        {
            const int n = count - first < kBlock ? count - first : kBlock;
            Evaluate(first, n, count, block);
            if (offset)
                for (int i = 0; i < n; ++i)
                    block[i] = {T(double(block[i].x) - o.x), T(double(block[i].y) - o.y),
                                T(double(block[i].z) - o.z)};
            if (vb->AddPositions(n, reinterpret_cast<const T*>(block)) < 0)
                return false;
        }
        return true;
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
    // The basis of `count` evenly spaced samples over one knot vector.
    struct BasisTable
    {
        std::vector<T> knots;
        int degree = -1;
        int count = 0;
        std::vector<int> spans;
        std::vector<double> values;
    };

    // This thread's table, rebuilt when the knots, degree or count differ.
    const BasisTable& Table(int count) const
    {
        static thread_local BasisTable table;
        if (table.degree == mDegree && table.count == count && table.knots == mKnots)
            return table;
        const int cp = ControlPointCount(), p = mDegree;
        const T* knots = mKnots.data();
        const double lo = double(knots[p]), hi = double(knots[cp]);
        const double step = (hi - lo) / double(count - 1);
        table.knots = mKnots;
        table.degree = p;
        table.count = count;
        table.spans.resize(static_cast<size_t>(count));
        table.values.resize(static_cast<size_t>(count) * static_cast<size_t>(p + 1));
        double inverse[BSplineBasis::kStride * BSplineBasis::kStride];
        int span = -1;
        for (int i = 0; i < count; ++i)
        {
            const double u = i + 1 == count ? hi : lo + step * double(i);
            const int s = BSplineBasis::FindSpan(cp, p, T(u), knots);
            if (s != span)
            {
                span = s;
                BSplineBasis::SpanInverses(span, p, knots, inverse);
            }
            table.spans[static_cast<size_t>(i)] = span;
            BSplineBasis::Functions(span, u, p, knots, inverse,
                                    table.values.data() +
                                        static_cast<size_t>(i) * static_cast<size_t>(p + 1));
        }
        return table;
    }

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
