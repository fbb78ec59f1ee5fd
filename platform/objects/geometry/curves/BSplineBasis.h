#pragma once

#include <cstddef>
#include <vector>

namespace Vyx::Objects
{
// The B-spline basis over a knot vector, shared by the free-form curves and
// surfaces: the knot span of a parameter and the p + 1 basis functions that
// are not zero there (the triangular scheme of Cox and de Boor).
class BSplineBasis
{
public:
    // The largest degree evaluated without taking memory.
    static constexpr int kMaxDegree = 15;

    // Why a control net cannot be evaluated; 0 when it can.
    enum EFault : int
    {
        eValid = 0,
        eBadDegree = 1,
        eTooFewControlPoints = 2,
        eBadKnotCount = 3,
        eDecreasingKnots = 4,
        eEmptyDomain = 5,
        eBadWeights = 6,
    };

    // Checks n control points of degree p over a knot vector of m knots.
    template <class T> static EFault Check(int n, int p, const T* knots, int m)
    {
        if (p < 1 || p > kMaxDegree)
            return eBadDegree;
        if (n < p + 1)
            return eTooFewControlPoints;
        if (m != n + p + 1 || !knots)
            return eBadKnotCount;
        for (int i = 1; i < m; ++i)
            if (knots[i] < knots[i - 1])
                return eDecreasingKnots;
        if (!(knots[p] < knots[n]))
            return eEmptyDomain;
        return eValid;
    }

    // The clamped uniform knot vector of n control points of degree p.
    template <class T> static std::vector<T> ClampedUniform(int n, int p)
    {
        std::vector<T> knots;
        if (n < p + 1 || p < 1)
            return knots;
        const int m = n + p + 1;
        knots.resize(static_cast<size_t>(m));
        const int inner = n - p; // spans
        for (int i = 0; i < m; ++i)
        {
            if (i <= p)
                knots[static_cast<size_t>(i)] = T(0);
            else if (i >= n)
                knots[static_cast<size_t>(i)] = T(1);
            else
                knots[static_cast<size_t>(i)] = T(i - p) / T(inner);
        }
        return knots;
    }

    // The span k (p <= k < n) with knots[k] <= u < knots[k + 1]; the last
    // span for u at the end of the domain.
    template <class T> static int FindSpan(int n, int p, T u, const T* knots)
    {
        if (u >= knots[n])
            return n - 1 - LastSpanSkip(n, knots);
        if (u <= knots[p])
            return p;
        int lo = p, hi = n;
        int mid = (lo + hi) / 2;
        while (u < knots[mid] || u >= knots[mid + 1])
        {
            if (u < knots[mid])
                hi = mid;
            else
                lo = mid;
            mid = (lo + hi) / 2;
        }
        return mid;
    }

    // The row length of the tables below.
    static constexpr int kStride = kMaxDegree + 1;

    // The inverted denominators of the basis recursion in a span, which do
    // not depend on the parameter: inverse[j * kStride + r], 1 <= j <= p,
    // r < j (0 for a zero denominator).
    template <class T> static void SpanInverses(int span, int p, const T* knots, double* inverse)
    {
        for (int j = 1; j <= p; ++j)
            for (int r = 0; r < j; ++r)
            {
                const double d = double(knots[span + r + 1]) - double(knots[span + 1 - j + r]);
                inverse[j * kStride + r] = d != 0.0 ? 1.0 / d : 0.0;
            }
    }

    // The p + 1 basis functions N[span - p .. span] at u, written to N, in
    // double precision, with the span's inverted denominators.
    template <class T>
    static void Functions(int span, double u, int p, const T* knots, const double* inverse, double* N)
    {
        double left[kStride], right[kStride];
        N[0] = 1.0;
        for (int j = 1; j <= p; ++j)
        {
            left[j] = u - double(knots[span + 1 - j]);
            right[j] = double(knots[span + j]) - u;
            double saved = 0.0;
            for (int r = 0; r < j; ++r)
            {
                const double temp = N[r] * inverse[j * kStride + r];
                N[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            N[j] = saved;
        }
    }

private:
    // Spans of zero length at the end (repeated end knots) are skipped.
    template <class T> static int LastSpanSkip(int n, const T* knots)
    {
        int skip = 0;
        while (n - 1 - skip > 0 && knots[n - 1 - skip] == knots[n])
            ++skip;
        return skip;
    }
};

} // namespace Vyx::Objects
