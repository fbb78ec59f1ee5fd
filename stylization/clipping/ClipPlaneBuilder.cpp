/*
 * Turns a sectioning polyline into sets of clip planes, one set per convex piece. Build flattens
 * the points, derives a unit normal, inverts the section on request and splits it when it is
 * concave or has too many vertices. GenerateBoundaryReps then makes planes from the edges, relying
 * on the section, normal, border and edge table that Build leaves behind; whether an edge table
 * exists decides between one piece and many. The 2D steps are Process objects, which Apply runs in
 * the section's own plane.
 */
#include "stylization/clipping/ClipPlaneBuilder.h"

#include <cmath>
#include <new>

#include "platform/objects/geometry/curves/Ray.h"

namespace Vyx::Graphics
{

namespace
{
using Point = vec3<float>;

Point Add(const Point& a, const Point& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Point Sub(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Point Scale(const Point& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Point Cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const Point& a)
{
    return std::sqrt(Dot(a, a));
}
// Unit length; a zero vector stays zero.
Point Unit(const Point& a)
{
    const float l = Length(a);
    return l == 0.0f ? a : Scale(a, 1.0f / l);
}
bool IsZero(const Point& a)
{
    return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f;
}

// The turn at point i: cross(p[i] - p[i-1], p[i+1] - p[i]).
float Turn(const ListOfPoint2D& p, int i)
{
    // Positive for a left turn: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 0 = 1. Points on one line
    // give 0.
    const float dx1 = p[i].x - p[i - 1].x, dy1 = p[i].y - p[i - 1].y;
    const float dx2 = p[i + 1].x - p[i].x, dy2 = p[i + 1].y - p[i].y;
    return dx1 * dy2 - dy1 * dx2;
}

// The plane through a point with a unit normal, so that its value is the
// signed distance.
Objects::XPlane<float> PlaneThrough(const Point& point, const Point& normal)
{
    return Objects::XPlane<float>::FromPointNormal(point, Unit(normal));
}
} // namespace

void ClipPlaneBuilder::Process::Execute(ListOfPoint2D&, const vec2<float>[4]) {}
void ClipPlaneBuilder::Process::Execute(ListOfPoint2D&) {}

// The result is 1 when all interior points turn left, 2 when none does, and 0 for mixed turns or
// fewer than three points. A straight run counts as not left.
void ClipPlaneBuilder::PolyLineDirection::Execute(ListOfPoint2D& points)
{
    mDirection = 0;
    const int n = points.Count();
    if (n < 3)
        return;
    const bool first = Turn(points, 1) > 0.0f;
    mDirection = first ? 1 : 2;
    for (int i = 2; n >= 4 && i <= n - 2; ++i)
        if ((Turn(points, i) > 0.0f) != first)
        {
            mDirection = 0;
            return;
        }
}

void ClipPlaneBuilder::ConcavePolygon2d::Execute(ListOfPoint2D& points)
{
    mConcave = 0;
    const int n = points.Count();
    if (n < 4)
        return;
    // A point in the middle of a straight edge also counts as concave: (0,0), (1,0), (2,0), (2,2),
    // (0,2), (0,0) turns by 0 and then by 2, so the tests differ.
    const bool first = Turn(points, 1) > 0.0f;
    for (int i = 2; i <= n - 2; ++i)
        if ((Turn(points, i) > 0.0f) != first)
        {
            mConcave = 1;
            return;
        }
}

// Makes the section a hole in the rectangle: a slit runs from the leftmost point to the left side,
// the path goes once round the rectangle and returns through the same slit. No section point lies
// further left, so the slit crosses none of the section's edges.
void ClipPlaneBuilder::InvertCloseSectioning2d::Execute(ListOfPoint2D& p, const vec2<float> r[4])
{
    const int n = p.Count();
    if (n == 0)
        return;
    int k = 0;
    for (int i = 1; i < n; ++i)
        if (p[i].x < p[k].x)
            k = i;
    const vec2<float> q{r[0].x, p[k].y};
    ListOfPoint2D out;
    if (!out.SetCapacity(n + 7))
        return;
    for (int i = 0; i <= k; ++i)
        out.Add(p[i]);
    for (const vec2<float>& v : {q, r[1], r[2], r[3], r[0], q, p[k]})
        out.Add(v);
    for (int i = k + 1; i < n; ++i)
        out.Add(p[i]);
    p = out;
    // Marks the rectangle's part of the path. With k = 2, points 3 to 8 are q, r[1], r[2], r[3],
    // r[0], q, and point 9 is p[k] again.
    mStart = k + 1;
    mEnd = k + 6;
}

void ClipPlaneBuilder::CloseSectioning2d::Execute(ListOfPoint2D& p, const vec2<float> r[4])
{
    const int n = p.Count();
    if (n < 2)
        return;
    // Each ray starts at the neighbour of an end and runs through that end, so the end can only
    // move along the line of its own segment.
    const Objects::Ray<float> a({p[1].x, p[1].y, 0.0f}, {p[0].x - p[1].x, p[0].y - p[1].y, 0.0f});
    const Objects::Ray<float> b({p[n - 2].x, p[n - 2].y, 0.0f},
                                {p[n - 1].x - p[n - 2].x, p[n - 1].y - p[n - 2].y, 0.0f});
    int ia = -1, ib = -1;
    for (int e = 0; e < 4; ++e)
    {
        const vec2<float>& from = r[e];
        const vec2<float>& to = r[(e + 1) % 4];
        const Objects::Ray<float> edge({from.x, from.y, 0.0f}, {to.x - from.x, to.y - from.y, 0.0f});
        float t[2];
        if (a.ClosestPointTo(edge, t) == 1)
        {
            ia = e;
            const Point hit = a.PointAtDistance(t[0]);
            p[0] = {hit.x, hit.y};
        }
        if (b.ClosestPointTo(edge, t) == 1)
        {
            ib = e;
            const Point hit = b.PointAtDistance(t[0]);
            p[n - 1] = {hit.x, hit.y};
        }
    }
    // Both ends must lie on the rectangle for the walk along its corners;
    // otherwise the section closes with a straight segment.
    bool walk = false;
    if (ia >= 0 && ib >= 0)
    {
        if (ia != ib)
            walk = true;
        else
            switch (ia)
            {
            case 0:
                walk = p[n - 1].y > p[0].y;
                break;
            case 1:
                walk = p[0].x > p[n - 1].x;
                break;
            case 2:
                walk = p[0].y > p[n - 1].y;
                break;
            default:
                walk = p[n - 1].x > p[0].x;
                break;
            }
    }
    if (walk)
    {
        // r[e] is the first corner of edge e, and adding 3 modulo 4 steps one corner back. From ib
        // = 2 to ia = 0 this adds r[2] and r[1], then stops at the edge that holds p[0].
        int j = ib;
        do
        {
            p.Add(r[j]);
            j = (j + 3) % 4;
        } while (j != ia);
    }
    p.Add(p[0]);
    // Consecutive points that agree are one.
    ListOfPoint2D out;
    for (int i = 0; i < p.Count(); ++i)
    {
        if (out.Count() > 0 && Polygon::Agree(out[out.Count() - 1].x, p[i].x) &&
            Polygon::Agree(out[out.Count() - 1].y, p[i].y))
            continue;
        out.Add(p[i]);
    }
    p = out;
}

ClipPlaneBuilder::ClipPlaneBuilder() = default;

// The edge table is not copied, so the copy has the section but no pieces until Decompose runs on
// it.
ClipPlaneBuilder::ClipPlaneBuilder(const ClipPlaneBuilder& other)
    : mPoints(other.mPoints), mSection(other.mSection), mBorder(other.mBorder), mNormal(other.mNormal),
      mBox(other.mBox), mBound(other.mBound), mCapPlane0(other.mCapPlane0), mCapPlane1(other.mCapPlane1),
      mUseCapPlane0(other.mUseCapPlane0), mUseCapPlane1(other.mUseCapPlane1), mInvert(other.mInvert),
      mMaxPieceVertices(other.mMaxPieceVertices)
{
}

ClipPlaneBuilder& ClipPlaneBuilder::operator=(const ClipPlaneBuilder& other)
{
    if (this == &other)
        return *this;
    mPoints = other.mPoints;
    mSection = other.mSection;
    mBorder = other.mBorder;
    mNormal = other.mNormal;
    mBox = other.mBox;
    mBound = other.mBound;
    mCapPlane0 = other.mCapPlane0;
    mCapPlane1 = other.mCapPlane1;
    mUseCapPlane0 = other.mUseCapPlane0;
    mUseCapPlane1 = other.mUseCapPlane1;
    mInvert = other.mInvert;
    mMaxPieceVertices = other.mMaxPieceVertices;
    mEdgeTable.reset();
    return *this;
}

ClipPlaneBuilder::~ClipPlaneBuilder() = default;

vec3<float> ClipPlaneBuilder::Centroid(const Objects::ListOfPoints3D<float>& points)
{
    Point sum{0, 0, 0};
    for (int i = 0; i < points.Count(); ++i)
        sum = Add(sum, points[i]);
    const float n = float(points.Count());
    return n > 0 ? Scale(sum, 1.0f / n) : sum;
}

vec3<float> ClipPlaneBuilder::ProjectToPlane(const vec3<float>& p, const Objects::XPlane<float>& plane)
{
    // Needs a unit normal, since the distance is used as a length along it: for z = 2 with normal
    // (0, 0, 1), the point (1, 1, 5) has distance 3 and lands on (1, 1, 2).
    return Sub(p, Scale(plane.PlaneNormal(), plane.Distance(p)));
}

// Runs a process in 2D coordinates with origin c, u along the first edge and v = mNormal x u. The
// first two points must differ, or u and v become zero and the points collapse. The normal must be
// set before, as its sign decides which way the section turns in 2D.
void ClipPlaneBuilder::Apply(Process& process)
{
    const int n = mSection.Count();
    if (n < 2)
        return;
    const Point c = Centroid(mSection);
    const Point u = Unit(Sub(mSection[1], mSection[0]));
    const Point v = Unit(Cross(mNormal, u));
    ListOfPoint2D flat;
    if (!flat.SetCapacity(n))
        return;
    for (int i = 0; i < n; ++i)
    {
        const Point d = Sub(mSection[i], c);
        flat.Add({Dot(d, u), Dot(d, v)});
    }
    if (process.mNeedsRectangle)
    {
        const Objects::XPlane<float> plane = PlaneThrough(c, mNormal);
        Objects::SBox3 box;
        if (!mBound.IsEmpty())
        {
            Point corners[8];
            mBound.ToPoints<float>(corners);
            for (const Point& k : corners)
            {
                const Point d = Sub(ProjectToPlane(k, plane), c);
                box.IncludePoint(vec3<double>{Dot(d, u), Dot(d, v), 0.0});
            }
        }
        for (int i = 0; i < flat.Count(); ++i)
            box.IncludePoint(vec3<double>{flat[i].x, flat[i].y, 0.0});
        // A margin keeps every section point strictly inside the rectangle,
        // so that the end rays of an open section leave it through an edge.
        const double margin = 1e-3 * std::fmax(box.mMax.x - box.mMin.x, box.mMax.y - box.mMin.y) + 1e-4;
        // For a box 10 wide and 4 high the margin is 1e-3 * 10 + 1e-4 = 0.0101; the constant part
        // still widens a box without extent.
        box.Grow({margin, margin, 0.0});
        const vec2<float> rectangle[4] = {{float(box.mMin.x), float(box.mMin.y)},
                                          {float(box.mMin.x), float(box.mMax.y)},
                                          {float(box.mMax.x), float(box.mMax.y)},
                                          {float(box.mMax.x), float(box.mMin.y)}};
        process.Execute(flat, rectangle);
    }
    else
        process.Execute(flat);
    if (process.mWriteBack)
    {
        mSection.Clear();
        for (int i = 0; i < flat.Count(); ++i)
            mSection.Add(Add(c, Add(Scale(u, flat[i].x), Scale(v, flat[i].y))));
    }
    // The indices refer to the inverted list, so the border is read after the write-back.
    // IsBoundaryEdge uses it later to leave out the rectangle's edges.
    if (auto* invert = dynamic_cast<InvertCloseSectioning2d*>(&process))
        if (invert->mStart >= 0 && invert->mStart < invert->mEnd && invert->mEnd < mSection.Count())
        {
            mBorder.Clear();
            for (int i = invert->mStart; i <= invert->mEnd; ++i)
                mBorder.Add(mSection[i]);
        }
}

bool ClipPlaneBuilder::Build()
{
    if (mPoints.Count() < 2)
        return false;
    Reset();
    Point sum{0, 0, 0};
    for (int i = 0; i < mPoints.Count(); ++i)
    {
        if (mSection.Count() > 0 && Polygon::Agree(mSection[mSection.Count() - 1], mPoints[i]))
            continue;
        mSection.Add(mPoints[i]);
        sum = Add(sum, mPoints[i]);
    }
    if (mSection.Count() == 0)
        return false;
    // Taken before the closing point is added, which would weigh the first point twice.
    const Point c = Scale(sum, 1.0f / float(mSection.Count()));
    if (!(mSection.Count() >= 2 && Polygon::Agree(mSection[0], mSection[mSection.Count() - 1])))
        mSection.Add(Point(mSection[0]));

    // Newell's normal, and every point moved onto the plane it gives.
    Point newell{0, 0, 0};
    // Each term is twice the signed area of the triangle c, p[i], p[i+1], so the sum follows the
    // winding even for a concave section. A counter-clockwise square of side 2 in the xy plane
    // gives four terms of 2, together (0, 0, 8).
    for (int i = 0; i + 1 < mSection.Count(); ++i)
        newell = Add(newell, Cross(Sub(mSection[i], c), Sub(mSection[i + 1], c)));
    const Objects::XPlane<float> plane = PlaneThrough(c, newell);
    for (int i = 0; i < mSection.Count(); ++i)
        mSection[i] = ProjectToPlane(mSection[i], plane);

    mNormal = newell;
    FitNormal();
    if (mSection.Count() > 2 && IsZero(mNormal))
    {
        // The first three points lie on one line: the Newell normal stands.
        mNormal = Unit(newell);
        if (IsZero(mNormal))
            return false;
    }
    if (!IsPlanar())
        return false;

    for (int i = 0; i < mSection.Count(); ++i)
        mBox.IncludePoint(mSection[i]);
    mBound.IncludeBox(mBox);

    if (!Polygon::Agree(mSection[0], mSection[mSection.Count() - 1]))
        Close();
    // Inversion comes before Decompose because the path round the hole is concave and has to be
    // split into convex pieces.
    if (mInvert)
        Invert();
    return Decompose();
}

bool ClipPlaneBuilder::Decompose()
{
    ConcavePolygon2d concave;
    Apply(concave);
    // The closing point is not a vertex of its own: a square has 5 points but 4 vertices.
    // Returning without an edge table leaves the whole section as one piece.
    if (!concave.mConcave && mSection.Count() - 1 <= mMaxPieceVertices)
        return true;
    if (!mEdgeTable)
    {
        mEdgeTable.reset(new (std::nothrow) EdgeTable());
        if (!mEdgeTable)
            return false;
    }
    if (!mEdgeTable->Triangulate(mSection, mNormal))
        return false;
    mEdgeTable->MergePieces(mMaxPieceVertices);
    return true;
}

// Adds to the set and returns whether it holds anything. Pass an empty set after a successful
// Build, because the fallback below also tests the set's count.
bool ClipPlaneBuilder::GenerateBoundaryReps(BoundaryRepSet& set)
{
    if (!mEdgeTable)
    {
        PolyLineDirection direction;
        Apply(direction);
        Polygon piece;
        // The repeated closing point stays in the piece; the edge between it and the first point
        // has no length, and IsBoundaryEdge drops it.
        for (int i = 0; i < mSection.Count(); ++i)
            piece.Add(mSection[i]);
        BoundaryRep rep;
        // Direction 2 means that the points turn against mNormal, so the side planes have to be
        // flipped.
        if (BuildBoundaryRep(piece, direction.mDirection == 2, rep, false))
            set.Add(rep);
    }
    else
    {
        const Objects::_ArrayList<Polygon>& polygons = mEdgeTable->Polygons();
        int last = -1;
        for (int i = 0; i < polygons.Count(); ++i)
        {
            if (polygons[i].IsEmpty())
                continue;
            last = i;
            BoundaryRep rep;
            if (BuildBoundaryRep(polygons[i], false, rep, true))
                set.Add(rep);
        }
        // When no piece gave planes, the last one that is not empty is built again without the
        // overlap test.
        if (set.Count() == 0 && last >= 0)
        {
            BoundaryRep rep;
            if (BuildBoundaryRep(polygons[last], false, rep, false))
                set.Add(rep);
        }
    }
    return set.Count() > 0;
}

bool ClipPlaneBuilder::BuildBoundaryRep(const Polygon& piece, bool flip, BoundaryRep& rep, bool testOverlap) const
{
    const int n = piece.Count();
    if (testOverlap && n > 0)
    {
        float minX = piece[0].x, maxX = piece[0].x, minY = piece[0].y, maxY = piece[0].y;
        for (int i = 1; i < n; ++i)
        {
            minX = std::fmin(minX, piece[i].x);
            maxX = std::fmax(maxX, piece[i].x);
            minY = std::fmin(minY, piece[i].y);
            maxY = std::fmax(maxY, piece[i].y);
        }
        if (float(mBox.mMin.x) > maxX || minX > float(mBox.mMax.x) || float(mBox.mMin.y) > maxY ||
            minY > float(mBox.mMax.y))
            return false;
    }
    for (int i = 0; i < n; ++i)
    {
        const Point& a = piece[i];
        const Point& b = piece[(i + 1) % n];
        if (IsBoundaryEdge(a, b))
            continue;
        // Points to the left of the edge, which is into a piece that runs counter-clockwise about
        // mNormal.
        Point m = Unit(Cross(mNormal, Sub(b, a)));
        if (flip)
            m = Scale(m, -1.0f);
        // The value is the signed distance to the side, negative within the piece. With m = (0, 1,
        // 0) and a = (0, 3, 0) the plane is (0, -1, 0, 3): y = 4 gives -1 and y = 1 gives 2.
        rep.Add({-m.x, -m.y, -m.z, Dot(m, a)});
    }
    if (mUseCapPlane0)
        rep.Add(mCapPlane0);
    if (mUseCapPlane1)
        rep.Add(mCapPlane1);
    return rep.Count() > 0;
}

bool ClipPlaneBuilder::IsBoundaryEdge(const vec3<float>& a, const vec3<float>& b) const
{
    // An edge without length has no direction and would give a plane with a zero normal.
    if (Polygon::Agree(a, b))
        return true;
    if (mInvert && mBorder.Count() >= 3)
        for (int i = 1; i < mBorder.Count(); ++i)
        {
            // Both directions are compared, so it does not matter which way a piece runs along the
            // border.
            const Point& p = mBorder[i - 1];
            const Point& q = mBorder[i];
            if ((Polygon::Agree(p, b) && Polygon::Agree(q, a)) || (Polygon::Agree(p, a) && Polygon::Agree(q, b)))
                return true;
        }
    return false;
}

void ClipPlaneBuilder::FitNormal()
{
    const int n = mSection.Count();
    if (n < 2)
        return;
    if (n != 2)
    {
        // At a counter-clockwise corner this product points against the normal: (1, 0, 0) x (0,
        // -1, 0) = (0, 0, -1). At a reflex corner it is the other way round, so the incoming
        // normal settles the sign.
        Point fitted = Cross(Sub(mSection[1], mSection[0]), Sub(mSection[1], mSection[2]));
        if (Dot(fitted, mNormal) < 0.0f)
            fitted = Scale(fitted, -1.0f);
        mNormal = Unit(fitted);
        return;
    }
    const Point a = Sub(mSection[1], mSection[0]);
    if (std::fabs(Dot(mNormal, a)) > kPointTolerance)
        return;
    // Perpendicular to the segment within xy: a = (3, 4, 0) gives (-4, 3, 0). A segment near the z
    // axis has hardly any length there, so a = (0, 0, 2) takes (2, 0, 0) instead.
    Point candidate{-a.y, a.x, 0.0f};
    if (std::fabs(a.x) < 1.0f / 64.0f && std::fabs(a.y) < 1.0f / 64.0f)
    {
        const Point other{a.z, 0.0f, -a.x};
        if (Length(other) > kPointTolerance)
            candidate = other;
    }
    if (Dot(candidate, mNormal) < 0.0f)
        candidate = Scale(candidate, -1.0f);
    mNormal = Unit(candidate);
}

bool ClipPlaneBuilder::IsConcave()
{
    ConcavePolygon2d concave;
    Apply(concave);
    return concave.mConcave != 0;
}

bool ClipPlaneBuilder::IsClosed() const
{
    return mSection.Count() >= 2 && Polygon::Agree(mSection[0], mSection[mSection.Count() - 1]);
}

bool ClipPlaneBuilder::IsPlanar() const
{
    if (mSection.Count() < 3)
        return true;
    // The tolerance applies to distances from the plane through the first point, so mNormal must
    // be settled before this test.
    const Objects::XPlane<float> plane = PlaneThrough(mSection[0], mNormal);
    for (int i = 1; i < mSection.Count(); ++i)
        if (std::fabs(double(plane.Distance(mSection[i]))) > kPlanarTolerance)
            return false;
    return true;
}

bool ClipPlaneBuilder::Invert()
{
    InvertCloseSectioning2d invert;
    invert.mNeedsRectangle = true;
    invert.mWriteBack = true;
    Apply(invert);
    return true;
}

bool ClipPlaneBuilder::Close()
{
    // The ends are first carried out to the bound in 3D; the 2D step then looks for the rectangle
    // along the same end segments.
    ExtendEndsToBound();
    CloseSectioning2d close;
    close.mNeedsRectangle = true;
    close.mWriteBack = true;
    Apply(close);
    return true;
}

void ClipPlaneBuilder::ExtendEndsToBound()
{
    const int n = mSection.Count();
    if (n < 2 || mBound.IsEmpty())
        return;
    const vec3<double> cd = mBound.Center();
    const Point c{float(cd.x), float(cd.y), float(cd.z)};
    const Objects::Ray<float> a(mSection[1], Sub(mSection[0], mSection[1]));
    const Objects::Ray<float> b(mSection[n - 2], Sub(mSection[n - 1], mSection[n - 2]));
    // A hit computed in float lies only roughly on its face, so the test allows a slack that grows
    // with the bound: a radius of 99 gives 1e-3.
    const double slack = 1e-5 * (mBound.Radius() + 1.0);
    auto inside = [&](const Point& h)
    {
        return h.x >= mBound.mMin.x - slack && h.x <= mBound.mMax.x + slack && h.y >= mBound.mMin.y - slack &&
               h.y <= mBound.mMax.y + slack && h.z >= mBound.mMin.z - slack && h.z <= mBound.mMax.z + slack;
    };
    for (int face = 0; face < 6; ++face)
    {
        Point f = c;
        // Faces come in pairs per axis: face 3 is axis 1 and odd, thus the upper y face.
        const int axis = face / 2;
        const double value = face % 2 == 0 ? mBound.mMin[axis] : mBound.mMax[axis];
        (axis == 0 ? f.x : axis == 1 ? f.y : f.z) = float(value);
        const Objects::XPlane<float> plane = Objects::XPlane<float>::FromPointNormal(f, Sub(c, f));
        float t = 0.0f;
        if (a.Intersect(plane, t) && t > 0.0f)
        {
            const Point h = a.PointAtDistance(t);
            // An end moves only outwards: hits nearer than its present place are passed over, so
            // the farthest one within the bound stands.
            if (Length(Sub(h, mSection[1])) > Length(Sub(mSection[0], mSection[1])) && inside(h))
                mSection[0] = h;
        }
        if (b.Intersect(plane, t) && t > 0.0f)
        {
            const Point h = b.PointAtDistance(t);
            if (Length(Sub(h, mSection[n - 2])) > Length(Sub(mSection[n - 1], mSection[n - 2])) && inside(h))
                mSection[n - 1] = h;
        }
    }
}

void ClipPlaneBuilder::Reset()
{
    // GenerateBoundaryReps takes its pieces from this table whenever it exists, so an old one must
    // not survive into the next build.
    mEdgeTable.reset();
    mSection.Clear();
    mBound.Clear();
    mBorder.Clear();
}

} // namespace Vyx::Graphics
