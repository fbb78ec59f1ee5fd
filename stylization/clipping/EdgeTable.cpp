/*
 * Splits a planar section into triangles and joins neighbours into larger convex pieces.
 * Triangulate resets the table and runs the contour fill, whose callback feeds AddTriangle; that
 * stores each triangle as a polygon and files its three edges under keys that neighbours share.
 * MergePieces must follow, and it uses up the edges while joining the polygons on their two sides.
 * Edges refer to polygons and vertices by index, so a merge has to renumber the edges still in the
 * table.
 */
#include "stylization/clipping/EdgeTable.h"

#include <cmath>
#include <vector>

#include "primitives/contour/ContourFill.h"
#include "primitives/contour/ContourSet.h"

namespace Vyx::Graphics
{

namespace
{
vec3<float> Sub(const vec3<float>& a, const vec3<float>& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
vec3<float> Cross(const vec3<float>& a, const vec3<float>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Dot(const vec3<float>& a, const vec3<float>& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The contour service's triangle callback: hands the triangle to its table.
void TriangleCallback(const float* a, const float* b, const float* c, void* context)
{
    static_cast<EdgeTable*>(context)->AddTriangle({a[0], a[1], a[2]}, {b[0], b[1], b[2]}, {c[0], c[1], c[2]});
}
} // namespace

// The weights differ, so the hash depends on the order of the ends, which Key fixes beforehand.
// The pair (1, 0, 0), (0, 1, 0) gives 11 + 37 = 48.
uint64_t EdgeTable::VertexPairHasher::Hash(const VertexPair& key) const
{
    float h = 11.0f * key.first.x;
    h += 17.0f * key.first.y;
    h += 23.0f * key.first.z;
    h += 31.0f * key.second.x;
    h += 37.0f * key.second.y;
    h += 41.0f * key.second.z;
    // The float sum truncated to an unsigned 64-bit integer, done piece by
    // piece so that no conversion leaves its range: values from 2^63 up lose
    // 2^63 and get the top bit, negative ones wrap around 2^64.
    constexpr double two63 = 9223372036854775808.0;
    const double v = double(h);
    if (std::isnan(v))
        return 0;
    if (v >= two63)
    {
        const double rest = v - two63;
        if (rest >= two63)
            return UINT64_MAX;
        return uint64_t(int64_t(rest)) | (uint64_t(1) << 63);
    }
    if (v <= -two63)
        return uint64_t(1) << 63;
    return uint64_t(int64_t(v));
}

bool EdgeTable::VertexPairHasher::Equals(const VertexPair& stored, const VertexPair& probe) const
{
    return Polygon::Agree(stored.first, probe.first) && Polygon::Agree(stored.second, probe.second);
}

EdgeTable::EdgeTable() : mEdges(kBucketCount) {}

// Two neighbouring triangles with the same turn run along their shared edge in opposite
// directions. Sorting the ends gives both the same key, and swapped lets AddEdge turn the vertex
// indices to match.
EdgeTable::VertexPair EdgeTable::Key(const vec3<float>& a, const vec3<float>& b, bool& swapped)
{
    swapped = Polygon::Compare(a, b) > 0;
    return swapped ? VertexPair(b, a) : VertexPair(a, b);
}

bool EdgeTable::Triangulate(const Objects::ListOfPoints3D<float>& section, const vec3<float>& normal)
{
    // Needed before the contours are processed, since AddTriangle orients each triangle by it.
    mNormal = normal;
    std::vector<Tarvik::ZR_Point> points;
    points.reserve(size_t(section.Count()));
    for (int i = 0; i < section.Count(); ++i)
        points.push_back({section[i].x, section[i].y, section[i].z});
    mPolygons.Clear();
    mEdges.Clear();
    // A simple polygon of n vertices gives n - 2 triangles, so room for n is enough.
    if (!mPolygons.SetCapacity(section.Count()))
        return false;
    if (points.empty())
        return true;
    auto* set = new Tarvik::ZR_Contour_Set_Data(int32_t(points.size()), points.data(), false);
    if (!set)
        return false;
    set->AddRef();
    if (!set->OwnArrays())
    {
        set->Release();
        return false;
    }
    Tarvik::ZR_Output_Closure closure{&TriangleCallback, this};
    Tarvik::ZR_Process_Contours(set, &Tarvik::ZR_Forward_Output, &closure);
    set->Release();
    return true;
}

void EdgeTable::AddTriangle(const vec3<float>& p1, const vec3<float>& p2, const vec3<float>& p3)
{
    Polygon t;
    vec3<float> c0 = p1, c1 = p2, c2 = p3;
    // A triangle with two agreeing corners has no area and would file an edge of no length.
    if (Polygon::Agree(c0, c1) || Polygon::Agree(c1, c2) || Polygon::Agree(c2, c0))
        return;
    // Gives all triangles the same turn about mNormal. With normal (0, 0, 1), the corners (0,0),
    // (0,1), (1,0) give -1, and swapping the first and last makes it +1.
    if (Dot(Cross(Sub(c1, c0), Sub(c2, c1)), mNormal) < 0.0f)
        std::swap(c0, c2);
    if (!t.Add(c0) || !t.Add(c1) || !t.Add(c2))
        return;
    if (!mPolygons.Add(t))
        return;
    const int k = mPolygons.Count() - 1;
    AddEdge(c0, c1, k, 0, 1);
    AddEdge(c1, c2, k, 1, 2);
    AddEdge(c2, c0, k, 2, 0);
}

void EdgeTable::AddEdge(const vec3<float>& a, const vec3<float>& b, int polygon, int i, int j)
{
    bool swapped = false;
    const VertexPair key = Key(a, b, swapped);
    // The indices follow the key's order, not the triangle's, so first names the same point on
    // both sides of an edge. MergePolygons relies on this.
    const EdgeSide side{polygon, swapped ? j : i, swapped ? i : j};
    if (EdgeSet* found = mEdges.Find(key))
    {
        // A third triangle on one edge replaces the second.
        found->side2 = side;
        return;
    }
    EdgeSet value;
    value.side1 = side;
    mEdges.Add(key, value);
}

// Each edge gets one try and is removed whether or not the merge happens, so the loop ends with an
// empty edge table.
void EdgeTable::MergePieces(int maxVertices)
{
    while (mEdges.Count() > 0)
    {
        const VertexPair* firstKey = mEdges.KeyAt(0);
        const EdgeSet* firstValue = mEdges.ValueAt(0);
        if (!firstKey || !firstValue)
            break;
        const VertexPair key = *firstKey;
        const EdgeSet value = *firstValue;
        // The two shared vertices count once in the size test: two triangles give 3 + 3 - 2 = 4
        // vertices, and with a limit of 6 a pentagon and a quad are refused at 7.
        const int a = value.side1.polygon, b = value.side2.polygon;
        // A polygon never merges with itself: after earlier merges both
        // sides of an edge can name the same piece.
        if (b != -1 && a != b && a >= 0 && a < mPolygons.Count() && b < mPolygons.Count() &&
            mPolygons[a].Count() + mPolygons[b].Count() - 2 <= maxVertices)
            MergePolygons(value);
        mEdges.Remove(key);
    }
}

bool EdgeTable::MergePolygons(const EdgeSet& edge)
{
    const int ia = edge.side1.polygon, ib = edge.side2.polygon;
    const Polygon& A = mPolygons[ia];
    const Polygon& B = mPolygons[ib];
    const int nA = A.Count(), nB = B.Count();
    if (nA == 0 || nB == 0)
        return false;
    const int a1 = A.Wrap(edge.side1.first), a2 = A.Wrap(edge.side1.second);
    const int b1 = B.Wrap(edge.side2.first), b2 = B.Wrap(edge.side2.second);
    // The direction is 1 when the second end follows the first in the polygon's own order,
    // wrapping included, and -1 otherwise.
    const int dirA = a1 == A.Wrap(a2 - 1) ? 1 : -1;
    const int dirB = b1 == B.Wrap(b2 - 1) ? 1 : -1;

    // The joined outline must stay convex at both ends of the shared edge, the only corners whose
    // angles change.
    if (!SameTurn(A.At(a1 - dirA), A.At(a1), A.At(a2), B.At(b1 - dirB)) ||
        !SameTurn(A.At(a2 + dirA), A.At(a2), A.At(a1), B.At(b2 + dirB)))
        return false;

    // Built aside, so a failed append leaves the polygons and edges as they were.
    Polygon merged;
    std::vector<int> mapA(size_t(nA), 0), mapB(size_t(nB), 0);
    auto append = [&merged](const vec3<float>& p) { return merged.Add(p) ? merged.Count() - 1 : -1; };
    // Copies A and, where its walk crosses the shared edge, inserts B's other vertices. A = (0,0),
    // (1,0), (1,1) and B = (0,0), (1,1), (0,1) give the square (0,0), (1,0), (1,1), (0,1), with
    // mapB = 0, 2, 3.
    for (int i = 0; i < nA; ++i)
    {
        const int at = append(A[i]);
        if (at < 0)
            return false;
        mapA[size_t(i)] = at;
        const int next = A.Wrap(i + 1);
        if (i == a1)
        {
            mapB[size_t(b1)] = at;
            if (next == a2)
                for (int k = B.Wrap(b1 - dirB); k != b2; k = B.Wrap(k - dirB))
                {
                    const int added = append(B[k]);
                    if (added < 0)
                        return false;
                    mapB[size_t(k)] = added;
                }
        }
        if (i == a2)
        {
            mapB[size_t(b2)] = at;
            if (next == a1)
                for (int k = B.Wrap(b2 + dirB); k != b1; k = B.Wrap(k + dirB))
                {
                    const int added = append(B[k]);
                    if (added < 0)
                        return false;
                    mapB[size_t(k)] = added;
                }
        }
    }
    // A and B refer to the slots about to change: the counts are kept.
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    mPolygons.SetAt(ia, merged);
    // Emptied and not removed, because removal would shift the polygon indices held by the edges.
    mPolygons.SetAt(ib, Polygon());

    for (auto it = mEdges.GetIterator(); it.MoveNext();)
    {
        EdgeSet& set = it.Current().mValue;
        for (EdgeSide* side : {&set.side1, &set.side2})
        {
            if (side->polygon == ia)
            {
                side->first = mapA[size_t(wrap(side->first, nA))];
                side->second = mapA[size_t(wrap(side->second, nA))];
            }
            else if (side->polygon == ib)
            {
                side->polygon = ia;
                side->first = mapB[size_t(wrap(side->first, nB))];
                side->second = mapB[size_t(wrap(side->second, nB))];
            }
        }
    }
    return true;
}

// Tells whether p2 and p3 lie strictly on the same side of the line from p0 to p1. A point on that
// line makes the product zero, so a straight corner refuses the merge.
bool EdgeTable::SameTurn(const vec3<float>& p0, const vec3<float>& p1, const vec3<float>& p2, const vec3<float>& p3)
{
    const vec3<float> u = Sub(p1, p0);
    return Dot(Cross(u, Sub(p2, p1)), Cross(u, Sub(p3, p1))) > 0.0f;
}

} // namespace Vyx::Graphics
