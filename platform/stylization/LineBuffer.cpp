/*
 * Builds polylines in one flat point list, where each contour is a start index and a count. New
 * points always go to the last contour, so contours are filled one after another. Attribute
 * triples go to separate lists in call order, and lengths are computed from the points on request.
 */
#include "platform/stylization/LineBuffer.h"

#include <cmath>

namespace Vyx::Symbols
{
LineBuffer::LineBuffer(int pointCount, int dimension, bool twoD)
    : mDimension(dimension > 0 ? dimension : 3), mTwoD(twoD)
{
    // A negative count cast to size_t would ask for a huge block.
    if (pointCount > 0)
        mPoints.reserve(static_cast<size_t>(pointCount));
}

void LineBuffer::StartContour(double x, double y, double z)
{
    // The start index is read before the point is added: with 3 points held, the new contour gets
    // first 3.
    mContours.push_back({PointCount(), 0, false});
    AddPoint(x, y, z);
}

void LineBuffer::AddPoint(double x, double y, double z)
{
    mPoints.push_back({x, y, z});
    // Needs an existing contour, which both callers ensure.
    ++mContours.back().count;
}

void LineBuffer::MoveTo(double x, double y, double z)
{
    StartContour(x, y, z);
}

void LineBuffer::MoveTo(double x, double y, double z, int a, int b, int c)
{
    StartContour(x, y, z);
    // Only this form adds a contour triple, so list positions match contour numbers only if every
    // contour starts with it.
    mContourTriples.push_back({a, b, c});
}

void LineBuffer::LineTo(double x, double y, double z)
{
    if (mContours.empty())
        StartContour(x, y, z);
    else
        AddPoint(x, y, z);
}

void LineBuffer::LineTo(double x, double y, double z, int a, int b, int c)
{
    LineTo(x, y, z);
    mSegmentTriples.push_back({a, b, c});
}

void LineBuffer::Close()
{
    if (!mContours.empty())
        mContours.back().closed = true;
}

void LineBuffer::Close(int a, int b, int c)
{
    if (mContours.empty())
        return;
    // The closing segment has no point of its own but takes a triple like the others.
    mSegmentTriples.push_back({a, b, c});
    mContours.back().closed = true;
}

double LineBuffer::ContourLength(int contour, bool twoD) const
{
    if (contour < 0 || contour >= ContourCount())
        return 0.0;
    const Contour& c = mContours[static_cast<size_t>(contour)];
    auto distance = [&](const Point& p, const Point& q)
    {
        const double dx = q.x - p.x, dy = q.y - p.y, dz = twoD ? 0.0 : q.z - p.z;
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    double length = 0.0;
    for (int i = 1; i < c.count; ++i)
        length += distance(PointAt(c.first + i - 1), PointAt(c.first + i));
    // For (0,0), (3,0), (3,4) closed, the loop gives 3 + 4 and this adds 5, making 12.
    if (c.closed && c.count > 1)
        length += distance(PointAt(c.first + c.count - 1), PointAt(c.first));
    return length;
}
} // namespace Vyx::Symbols
