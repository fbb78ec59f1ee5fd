/*
 * Answers geometric questions about contours held as arrays of float points, joining the last
 * point back to the first and computing in double so that differences and products of floats lose
 * little. The functions share no state: the axis choice is written to the caller's record, the
 * rest is returned. Axis choice and normal both sum edge terms into an area vector, while the
 * convexity test walks the edges once with the small vector helpers. The inside test works in x
 * and y whatever axes were chosen.
 */
#include "primitives/contour/ContourGeometry.h"

#include <algorithm>
#include <cmath>

namespace Vyx::Tarvik
{

void ZR_Choose_Axes(ZR_Contour_Processing_Info* info, int32_t pointCount, const ZR_Point* points)
{
    if (!info)
        return;
    // Each sum grows to twice the signed area seen along its axis. The unit square in x and y
    // gives nx = ny = 0 and nz = 2, so z is dropped.
    double nx = 0.0, ny = 0.0, nz = 0.0;
    // Areas are compared with the square of the points' extent, so that the
    // choice does not depend on the set's scale.
    float x0 = 0.0f, x1 = 0.0f, y0 = 0.0f, y1 = 0.0f, z0 = 0.0f, z1 = 0.0f;
    if (points && pointCount > 0)
    {
        x0 = x1 = points[0].x;
        y0 = y1 = points[0].y;
        z0 = z1 = points[0].z;
        for (int32_t i = 0; i < pointCount; ++i)
        {
            const ZR_Point& p = points[i];
            const ZR_Point& q = points[i + 1 < pointCount ? i + 1 : 0];
            nx += (double(p.y) + double(q.y)) * (double(q.z) - double(p.z));
            ny += (double(p.z) + double(q.z)) * (double(q.x) - double(p.x));
            nz += (double(p.x) + double(q.x)) * (double(q.y) - double(p.y));
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
            z0 = std::min(z0, p.z);
            z1 = std::max(z1, p.z);
        }
    }
    double extent = std::fmax(double(x1) - x0, std::fmax(double(y1) - y0, double(z1) - z0));
    // With an extent of 10 the threshold is 1e-4. When all points coincide it is 0, the strict
    // comparisons below fail, and the choice falls through to x and y.
    const double flat = 1e-6 * extent * extent;
    double a = std::fabs(nx), b = std::fabs(ny), c = std::fabs(nz);
    if (a < flat && b < flat && c < flat && points && pointCount > 1)
    {
        // No enclosed area: take the plane of the first corner that is not
        // collinear with the last point.
        const ZR_Point& last = points[pointCount - 1];
        for (int32_t i = 0; i + 1 < pointCount; ++i)
        {
            const ZR_Point& p = points[i];
            const ZR_Point& q = points[i + 1];
            double ex = double(q.x) - p.x, ey = double(q.y) - p.y, ez = double(q.z) - p.z;
            double fx = double(p.x) - last.x, fy = double(p.y) - last.y, fz = double(p.z) - last.z;
            // a, b and c are reused here for the corner's cross product. The search stops at the
            // first component above flat; the other two still hold values no larger than flat, so
            // the comparisons after the loop pick that component.
            a = std::fabs(ey * fz - ez * fy);
            if (a > flat)
                break;
            b = std::fabs(ez * fx - ex * fz);
            if (b > flat)
                break;
            c = std::fabs(ex * fy - ey * fx);
            if (c > flat || i + 1 == pointCount - 1)
                break;
        }
    }
    // Ties need a definite outcome: a equal to b with both above c drops y, and any tie with c for
    // the largest drops z.
    if (a > b && a > c)
    {
        info->mAxisU = 1;
        info->mAxisV = 2;
    }
    else if (a > b)
    {
        info->mAxisU = 0;
        info->mAxisV = 1;
    }
    else if (b > c)
    {
        info->mAxisU = 0;
        info->mAxisV = 2;
    }
    else
    {
        info->mAxisU = 0;
        info->mAxisV = 1;
    }
}

ZR_Point ZR_Contour_Normal(int32_t pointCount, const ZR_Point* points)
{
    double nx = 0.0, ny = 0.0, nz = 0.0;
    if (points && pointCount > 0)
    {
        for (int32_t i = 0; i < pointCount; ++i)
        {
            const ZR_Point& p = points[i == 0 ? pointCount - 1 : i - 1];
            const ZR_Point& q = points[i];
            double px = p.x, py = p.y, pz = p.z, qx = q.x, qy = q.y, qz = q.z;
            // Each of these lines reduces to twice a component of the cross product of p and q, so
            // the unit square yields a z of 4. The result is not unit length, and an empty contour
            // gives the zero vector.
            nx += (py + qy) * (qz - pz) - (qy - py) * (pz + qz);
            ny += (pz + qz) * (qx - px) - (qx + px) * (qz - pz);
            nz += (qy - py) * (qx + px) - (py + qy) * (qx - px);
        }
    }
    return ZR_Point{float(nx), float(ny), float(nz)};
}

namespace
{
struct Vec3
{
    double x, y, z;
};

Vec3 EdgeOf(const ZR_Point* points, int32_t pointCount, int32_t k)
{
    // Edge k runs from point k - 1 to point k, cyclically.
    int32_t to = k % pointCount;
    int32_t from = (to + pointCount - 1) % pointCount;
    return Vec3{double(points[to].x) - points[from].x, double(points[to].y) - points[from].y,
                double(points[to].z) - points[from].z};
}

bool IsZero(const Vec3& v)
{
    return v.x == 0.0 && v.y == 0.0 && v.z == 0.0;
}

// A zero component keeps the previous sign, so an edge parallel to an axis does not count as a
// change of direction.
int Sign(double v, int previous)
{
    return v > 0.0 ? 1 : (v < 0.0 ? -1 : previous);
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
} // namespace

int32_t ZR_Classify_Convexity(int32_t pointCount, const ZR_Point* points)
{
    if (pointCount == 3)
        return 0;
    if (!points || pointCount < 3)
        return 0;
    // First nonzero edge, starting with the one into the last point.
    int32_t k = pointCount - 1;
    int32_t used = 0;
    Vec3 prev = EdgeOf(points, pointCount, k);
    while (IsZero(prev))
    {
        // Every edge has zero length, so all points coincide and there is no turn to judge.
        if (++used >= pointCount)
            return 0;
        ++k;
        prev = EdgeOf(points, pointCount, k);
    }
    int signs[3] = {Sign(prev.x, 0), Sign(prev.y, 0), Sign(prev.z, 0)};
    Vec3 prevCross{0.0, 0.0, 0.0};
    int changes = 0;
    int32_t result = 0;
    bool reversed = false, turned = false;
    // Go once around, ending with the first edge again, so that every turn
    // is seen (repeated points are skipped on the way).
    for (int32_t step = 1; step <= pointCount; ++step)
    {
        Vec3 e = EdgeOf(points, pointCount, k + step);
        if (IsZero(e))
            continue;
        int s[3] = {Sign(e.x, signs[0]), Sign(e.y, signs[1]), Sign(e.z, signs[2])};
        // One convex revolution flips each component's sign at most twice, six flips over three
        // axes. Going twice around a square in x and y makes eight, which returns 2 even if a
        // reversed turn was already found.
        for (int i = 0; i < 3; ++i)
            if (s[i] != signs[i])
                ++changes;
        if (changes > 6)
            return 2;
        Vec3 c = Cross(prev, e);
        if (IsZero(c))
        {
            // An edge continuing straight on leaves prev as it is, since the direction is the
            // same.
            if (Dot(prev, e) > 0.0)
                continue;
            // The contour turns back on itself. Alone this is a straight
            // zigzag, but together with any real turn it makes the contour
            // overlap itself, which a convex contour never does.
            reversed = true;
            prev = e;
            signs[0] = s[0], signs[1] = s[1], signs[2] = s[2];
            continue;
        }
        turned = true;
        // The first turn is compared with a zero vector and cannot trigger this. Comparing
        // neighbouring turns is enough in a plane: if the turns are not all alike, some adjacent
        // pair differs.
        if (Dot(c, prevCross) < 0.0)
            result = 1;
        prev = e;
        prevCross = c;
        signs[0] = s[0], signs[1] = s[1], signs[2] = s[2];
    }
    if (result == 0 && reversed && turned)
        result = 1;
    return result;
}

bool ZR_Point_In_Contours(const ZR_Contour_Set_Data* set, float px, float py)
{
    if (!set || !set->mPoints || !set->mCounts || set->mContourCount <= 0)
        return false;
    const bool evenOdd = set->mFillRule == 0;
    int32_t counter = 0;
    int32_t base = 0;
    for (int32_t ci = 0; ci < set->mContourCount; ++ci)
    {
        int32_t n = set->mCounts[ci] > 0 ? set->mCounts[ci] : 0;
        // Counts reaching past the point array end the walk, and the contours already visited
        // decide the answer.
        if (base + n > set->mPointCount)
            break;
        const ZR_Point* pts = set->mPoints + base;
        base += n;
        for (int32_t i = 0; i < n; ++i)
        {
            const ZR_Point& a = pts[i == 0 ? n - 1 : i - 1];
            const ZR_Point& b = pts[i];
            // Counts crossings to the left of the point. For the square (0,0), (2,0), (2,2), (0,2)
            // and the point (1,1), the left edge runs down at x = 0 and gives -1, the right edge
            // at x = 2 is ignored, so the point is inside.
            if ((double(b.y) - py) * (double(a.y) - py) < 0.0)
            {
                double x = a.x + (double(py) - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
                if (px > x)
                    counter = evenOdd ? 1 - counter : counter + (b.y > a.y ? 1 : -1);
            }
            else if (b.y == py && a.y != py && px > b.x)
            {
                // The edge ends on the point's level: see where the contour
                // goes next.
                float cy = py;
                // Edges that start on the level match neither branch, so a run of level points is
                // handled once, where it is entered. It counts only if the contour leaves on the
                // other side; a peak that merely touches the level adds nothing. The search finds
                // a point off the level at the latest when it comes round to a.
                for (int32_t j = 1; j <= n; ++j)
                {
                    const ZR_Point& c = pts[(i + j) % n];
                    if (c.y != py)
                    {
                        cy = c.y;
                        break;
                    }
                }
                if (a.y < py && py < cy)
                    counter = evenOdd ? 1 - counter : counter + 1;
                else if (a.y > py && py > cy)
                    counter = evenOdd ? 1 - counter : counter - 1;
            }
        }
    }
    return counter != 0;
}

} // namespace Vyx::Tarvik
