#pragma once

#include <cstddef>
#include <vector>

#include "platform/stylization/StylizationExport.h"

namespace Vyx::Symbols
{
// A set of contours (polylines) of double-precision points, built with
// MoveTo / LineTo / Close. Each contour may carry attribute triples: one per
// segment (one list over all contours, indexed by a running segment number)
// or one per contour, given with the MoveTo / LineTo / Close forms that take
// three integers.
class VYX_STYLIZATION_API LineBuffer
{
public:
    struct Point
    {
        double x = 0.0, y = 0.0, z = 0.0;
    };
    struct Contour
    {
        int first = 0; // index of the first point
        int count = 0; // number of points
        bool closed = false;
    };
    struct Triple
    {
        int a = 0, b = 0, c = 0;
    };

    // `pointCount` reserves room; `dimension` is the point dimension the
    // buffer reports (0 leaves it to the points: 3); `twoD` marks a buffer
    // that holds screen points.
    LineBuffer(int pointCount, int dimension, bool twoD);

    void MoveTo(double x, double y, double z);
    void MoveTo(double x, double y, double z, int a, int b, int c);
    void LineTo(double x, double y, double z);
    void LineTo(double x, double y, double z, int a, int b, int c);
    void Close();
    void Close(int a, int b, int c);

    int PointCount() const { return static_cast<int>(mPoints.size()); }
    const Point& PointAt(int i) const { return mPoints[static_cast<size_t>(i)]; }
    Point& PointAt(int i) { return mPoints[static_cast<size_t>(i)]; }
    int ContourCount() const { return static_cast<int>(mContours.size()); }
    const Contour& ContourAt(int i) const { return mContours[static_cast<size_t>(i)]; }
    // The triples stored per segment and per contour.
    const std::vector<Triple>& SegmentTriples() const { return mSegmentTriples; }
    const std::vector<Triple>& ContourTriples() const { return mContourTriples; }
    bool HasSegmentTriples() const { return !mSegmentTriples.empty(); }
    bool HasContourTriples() const { return !mContourTriples.empty(); }
    int Dimension() const { return mDimension; }
    bool TwoD() const { return mTwoD; }
    // Length of a contour in x, y and z (x and y only when `twoD`), with the
    // closing segment of a closed contour.
    double ContourLength(int contour, bool twoD) const;

private:
    void StartContour(double x, double y, double z);
    void AddPoint(double x, double y, double z);

    std::vector<Point> mPoints;
    std::vector<Contour> mContours;
    std::vector<Triple> mSegmentTriples;
    std::vector<Triple> mContourTriples;
    int mDimension;
    bool mTwoD;
};
} // namespace Vyx::Symbols
