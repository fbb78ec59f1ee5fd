#pragma once

#include "primitives/contour/ContourFill.h"
#include "primitives/contour/ContourSet.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Helpers shared by the contour tests: collecting the triangles of a fill and
// checking them against the area they are meant to cover.
namespace ContourTest
{
using Vyx::Tarvik::ZR_Contour_Set_Data;
using Vyx::Tarvik::ZR_Point;

struct Triangle
{
    ZR_Point p[3];
    int32_t index[3];
    const float* source[3];
};

struct Collector
{
    std::vector<Triangle> triangles;

    static void Output(const float* a, const float* b, const float* c, const int32_t* ia, const int32_t* ib,
                       const int32_t* ic, void* context)
    {
        Triangle t;
        const float* pts[3] = {a, b, c};
        const int32_t* ids[3] = {ia, ib, ic};
        for (int i = 0; i < 3; ++i)
        {
            t.p[i] = ZR_Point{pts[i][0], pts[i][1], pts[i][2]};
            t.index[i] = *ids[i];
            t.source[i] = pts[i];
        }
        static_cast<Collector*>(context)->triangles.push_back(t);
    }
};

// Fills the set; returns the triangles and whether the fill was complete.
inline std::vector<Triangle> Fill(ZR_Contour_Set_Data& set, bool* complete = nullptr)
{
    Collector collector;
    Vyx::Tarvik::ZR_Process_Contours(&set, &Collector::Output, &collector, complete);
    return collector.triangles;
}

// Coordinates of a point in the plane (u, v) given by two axes.
inline double Axis(const ZR_Point& p, int axis)
{
    return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
}

inline double SignedArea(const Triangle& t, int u = 0, int v = 1)
{
    return 0.5 * ((Axis(t.p[1], u) - Axis(t.p[0], u)) * (Axis(t.p[2], v) - Axis(t.p[0], v)) -
                  (Axis(t.p[2], u) - Axis(t.p[0], u)) * (Axis(t.p[1], v) - Axis(t.p[0], v)));
}

inline double TotalArea(const std::vector<Triangle>& tris, int u = 0, int v = 1)
{
    double sum = 0.0;
    for (const Triangle& t : tris)
        sum += std::fabs(SignedArea(t, u, v));
    return sum;
}

// A set of contours given as point lists.
struct Contours
{
    std::vector<std::vector<ZR_Point>> contours;
    std::vector<ZR_Point> points;
    std::vector<int32_t> counts;

    Contours(std::initializer_list<std::vector<ZR_Point>> list) : contours(list) { Flatten(); }
    explicit Contours(std::vector<std::vector<ZR_Point>> list) : contours(std::move(list)) { Flatten(); }

    void Flatten()
    {
        points.clear();
        counts.clear();
        for (const auto& c : contours)
        {
            counts.push_back(int32_t(c.size()));
            points.insert(points.end(), c.begin(), c.end());
        }
    }

    // Winding number (nonzero) or crossing parity (even-odd) at (px, py).
    int Winding(double px, double py, int u = 0, int v = 1) const
    {
        int w = 0;
        for (const auto& c : contours)
            for (size_t i = 0; i < c.size(); ++i)
            {
                const ZR_Point& a = c[i];
                const ZR_Point& b = c[(i + 1) % c.size()];
                double av = Axis(a, v), bv = Axis(b, v);
                if ((av > py) == (bv > py))
                    continue;
                double x = Axis(a, u) + (py - av) * (Axis(b, u) - Axis(a, u)) / (bv - av);
                if (x < px)
                    w += bv > av ? 1 : -1;
            }
        return w;
    }
    bool Inside(double px, double py, bool nonzero, int u = 0, int v = 1) const
    {
        int w = 0, parity = 0;
        for (const auto& c : contours)
            for (size_t i = 0; i < c.size(); ++i)
            {
                const ZR_Point& a = c[i];
                const ZR_Point& b = c[(i + 1) % c.size()];
                double av = Axis(a, v), bv = Axis(b, v);
                if ((av > py) == (bv > py))
                    continue;
                double x = Axis(a, u) + (py - av) * (Axis(b, u) - Axis(a, u)) / (bv - av);
                if (x < px)
                {
                    w += bv > av ? 1 : -1;
                    parity ^= 1;
                }
            }
        return nonzero ? w != 0 : parity != 0;
    }
};

inline bool InTriangle(const Triangle& t, double px, double py, int u = 0, int v = 1)
{
    double d[3];
    for (int i = 0; i < 3; ++i)
    {
        const ZR_Point& a = t.p[i];
        const ZR_Point& b = t.p[(i + 1) % 3];
        d[i] = (Axis(b, u) - Axis(a, u)) * (py - Axis(a, v)) - (Axis(b, v) - Axis(a, v)) * (px - Axis(a, u));
    }
    return (d[0] > 0 && d[1] > 0 && d[2] > 0) || (d[0] < 0 && d[1] < 0 && d[2] < 0);
}

// Samples a grid over the contours' bounds and counts the sample points
// whose coverage by triangles differs from the expected fill (inside:
// exactly once, outside: never). The grid is offset by irrational fractions
// so that it misses the edges of hand-made shapes.
inline int CoverageErrors(const Contours& shape, const std::vector<Triangle>& tris, bool nonzero,
                          int steps = 64, int u = 0, int v = 1)
{
    double lo[2] = {1e30, 1e30}, hi[2] = {-1e30, -1e30};
    for (const ZR_Point& p : shape.points)
    {
        lo[0] = std::fmin(lo[0], Axis(p, u));
        hi[0] = std::fmax(hi[0], Axis(p, u));
        lo[1] = std::fmin(lo[1], Axis(p, v));
        hi[1] = std::fmax(hi[1], Axis(p, v));
    }
    int errors = 0;
    for (int i = 0; i < steps; ++i)
        for (int j = 0; j < steps; ++j)
        {
            double px = lo[0] + (hi[0] - lo[0]) * (i + 0.41421356) / steps;
            double py = lo[1] + (hi[1] - lo[1]) * (j + 0.73205081) / steps;
            int covered = 0;
            for (const Triangle& t : tris)
                if (InTriangle(t, px, py, u, v))
                    ++covered;
            int expected = shape.Inside(px, py, nonzero, u, v) ? 1 : 0;
            if (covered != expected)
                ++errors;
        }
    return errors;
}

// Even-odd or nonzero area, integrated over the horizontal strips between
// the levels of all vertices and edge crossings (within a strip the filled
// width changes linearly, so the midpoint of each strip gives it exactly).
inline double FilledArea(const Contours& shape, bool nonzero, int sub = 4)
{
    // Strip levels: every vertex and every place where two edges cross.
    std::vector<double> levels;
    for (const ZR_Point& p : shape.points)
        levels.push_back(p.y);
    std::vector<std::pair<ZR_Point, ZR_Point>> edges;
    for (const auto& c : shape.contours)
        for (size_t i = 0; i < c.size(); ++i)
            edges.push_back({c[i], c[(i + 1) % c.size()]});
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size(); ++j)
        {
            const ZR_Point &a = edges[i].first, &b = edges[i].second;
            const ZR_Point &c = edges[j].first, &d = edges[j].second;
            double det = double(b.x - a.x) * (d.y - c.y) - double(b.y - a.y) * (d.x - c.x);
            if (det == 0.0)
                continue;
            double s = (double(c.x - a.x) * (d.y - c.y) - double(c.y - a.y) * (d.x - c.x)) / det;
            double t = (double(c.x - a.x) * (b.y - a.y) - double(c.y - a.y) * (b.x - a.x)) / det;
            if (s > 0 && s < 1 && t > 0 && t < 1)
                levels.push_back(a.y + s * (b.y - a.y));
        }
    std::sort(levels.begin(), levels.end());
    double area = 0.0;
    for (size_t k = 0; k + 1 < levels.size(); ++k)
    {
        double y0 = levels[k], y1 = levels[k + 1];
        if (y1 <= y0)
            continue;
        for (int s = 0; s < sub; ++s)
        {
            double y = y0 + (y1 - y0) * (s + 0.5) / sub;
            std::vector<std::pair<double, int>> xs;
            for (const auto& c : shape.contours)
                for (size_t i = 0; i < c.size(); ++i)
                {
                    const ZR_Point& a = c[i];
                    const ZR_Point& b = c[(i + 1) % c.size()];
                    if ((a.y > y) == (b.y > y))
                        continue;
                    xs.push_back({a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? 1 : -1});
                }
            std::sort(xs.begin(), xs.end());
            int w = 0;
            for (size_t i = 0; i + 1 < xs.size(); ++i)
            {
                w += nonzero ? xs[i].second : 1;
                bool in = nonzero ? w != 0 : (w % 2) != 0;
                if (in)
                    area += (xs[i + 1].first - xs[i].first) * (y1 - y0) / sub;
            }
        }
    }
    return area;
}

} // namespace ContourTest
