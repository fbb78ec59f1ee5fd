/*
 * Builds a table of a triangle mesh's unique edges and extracts feature edges and view-dependent
 * contours from it as line positions. Initialize fills the table once per pair of buffers: edges
 * and face normals in one task, the map of coinciding vertices in another, then the adjacency that
 * needs both. GetFeatureEdges marks edges by angle and GetContour by facing; each caches its
 * selection and maps the positions only while it runs. When clipping or joining is asked for, the
 * selection passes through ConnectEdges, which orders it into chains, and then through ClipEdges
 * and ReconnectEdges or through BuildPolylines. Slot 0 of the table is reserved, so a negative
 * index can mean an edge walked backwards.
 */
#include "stylization/edges/TempEdge.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <deque>
#include <new>
#include <type_traits>

#include <tbb/task_group.h>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/analysis/FaceWrapper.h"
#include "platform/devices/meshes/analysis/MeshData.h"
#include "platform/devices/meshes/analysis/MeshEdgeMatchChannel.h"
#include "stylization/lines/LineConnectivity.h"

namespace Vyx::Graphics
{
namespace
{
// The top byte is 1, not 0, so edges of a mesh without colours pass the transparency test in
// ConstructEdges: 0x01000000 >> 24 gives 1.
constexpr uint32_t kNoColorStream = 0x01000000u;
constexpr float kDegrees = 0.017453292f;

// Rounding can carry the dot product of two unit vectors slightly past 1, for instance to
// 1.0000001; the clamp keeps the result a valid cosine.
inline float Clamp1(float v)
{
    return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

inline float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The clip-space point p (w = 1) times m.
inline void ToClip(const Objects::ADevMatrix& m, const float* p, float* out)
{
    // Points are row vectors, so the matrix's fourth row is the translation and its fourth column
    // yields w.
    for (int c = 0; c < 4; ++c)
        out[c] = p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + m(3, c);
}
} // namespace

// The two halves of Initialize; they write disjoint members.
struct ConstructEdgesTask
{
    // Both references must stay valid until the task group has been waited for; the task owns
    // neither object.
    TempEdge& edges;
    const Devices::MeshData& mesh;
    void operator()() const { edges.ConstructEdges(mesh); }
};

struct ConstructBondVtxMapTask
{
    TempEdge& edges;
    const Devices::MeshData& mesh;
    void operator()() const { edges.ConstructBondVtxMap(mesh); }
};

TempEdge::TempEdge() = default;
TempEdge::TempEdge(const TempEdge& other) = default;
TempEdge& TempEdge::operator=(const TempEdge& other) = default;
TempEdge::~TempEdge() = default;

// Tells whether w depends on the point. The three entries are the factors of x, y and z in w; with
// all of them zero w is constant and the view is parallel.
bool TempEdge::IsPerspective(const Devices::ADrawContext& context)
{
    const Objects::ADevMatrix& p = context.Projection();
    return p.M14() != 0.0f || p.M24() != 0.0f || p.M34() != 0.0f;
}

// Tells whether the table still fits these buffers. The same pointers are not enough, because a
// buffer can be refilled in place; its revision then differs from the one noted in Initialize. A
// null vertex buffer never matches, a null index buffer matches only a table built without one.
bool TempEdge::Describes(const Devices::AVertexBuffer* vertices, const Devices::AIndexBuffer* indices) const
{
    return vertices && mVertices.Get() == vertices && mIndices.Get() == indices &&
           vertices->Revision() == mVertexRevision && (!indices || indices->Revision() == mIndexRevision);
}

// Sets the position pointer for the length of one query. GetPosition by vertex depends on it, so
// each query calls this first and UnmapPositions before it returns successfully.
bool TempEdge::MapPositions()
{
    mPositions = nullptr;
    if (!mVertices || mPositionStream < 0)
        return false;
    const uint8_t* data = mVertices->StreamData(mPositionStream);
    if (!data)
        return false;
    mPositions = reinterpret_cast<const float*>(data);
    return true;
}

void TempEdge::UnmapPositions()
{
    mPositions = nullptr;
}

// Rebuilds everything for a new pair of buffers. It returns true even when the analysis or an
// allocation fails; such a table holds no edge beyond slot 0, and the queries recognise it by a
// size below 2 and return false.
bool TempEdge::Initialize(Devices::AVertexBuffer* vertices, Devices::AIndexBuffer* indices,
                          Objects::EPrimitiveType type)
{
    mVertices = vertices;
    mIndices = indices;
    // Noted at the start, these revisions let Describes detect a later change to either buffer.
    mVertexRevision = vertices ? vertices->Revision() : 0;
    mIndexRevision = indices ? indices->Revision() : 0;
    ClearEdges();
    mFaceNormals.clear();
    mBond.clear();
    mAdjacency.Clear();
    // The cached selections refer to edge indices of the previous table and would pick unrelated
    // edges in the new one.
    mFeatureCache = FeatureCache();
    mContourCache = ContourCache();
    mPositionStream = -1;
    mHasColors = false;
    mVertexCount = vertices ? vertices->VertexCount() : 0;
    Devices::AVertexFormat* format = vertices ? vertices->VertexFormat() : nullptr;
    mHasNormals = format && format->Contains(Devices::eUsageNormal);
    // Leaves just the reserved slot, the state every early return below falls back to.
    if (!ResizeEdges(1))
        return true;

    Objects::AutoPtr<Devices::MeshData> mesh(new (std::nothrow) Devices::MeshData);
    if (!mesh || !mesh->Initialize(indices, vertices, type) || !mesh->InitializeVertexBindings(0.0) ||
        !mesh->BuildVertexFaceChannel() || !mesh->BuildEdgeMatchChannel())
        return true;
    // Its memory serves the edge table.
    mesh->ReleaseVertexFaceChannel();
    // The wrapper lives on the stack while a member points at it, so the member has to be reset on
    // every path out of this function.
    Devices::FaceWrapper wrapper(mesh->IndexBuffer(), 1 + 2, Objects::EPRIMITIVE_TRIANGLELIST);
    mFaceWrapper = &wrapper;

    // The streams, read in place.
    auto field = [&](int usage, const float*& data, int& stride, int& offset)
    {
        const int i = format->IndexOf(usage);
        if (i < 0)
            return -1;
        const Devices::VertexField& f = format->Field(i);
        data = reinterpret_cast<const float*>(vertices->StreamData(f.stream));
        // Stride and offset are later applied to float and 32-bit colour pointers, so they count
        // four-byte elements: a stride of 3 means positions packed without gaps.
        stride = vertices->Stride(f.stream);
        offset = f.offset;
        return data ? f.stream : -1;
    };
    const float* positions = nullptr;
    mPositionStream = field(Devices::eUsagePosition, positions, mPositionStride, mPositionOffset);
    mPositions = positions;
    mNormals = nullptr;
    // If the format names normals but their data cannot be read, the table is built as for a mesh
    // without them, and the shading-normal cosines are left out.
    if (mHasNormals && field(Devices::eUsageNormal, mNormals, mNormalStride, mNormalOffset) < 0)
        mHasNormals = false;
    const float* colors = nullptr;
    const int ci = format->IndexOf(Devices::eUsageColor);
    if (ci >= 0 && format->Field(ci).type == Devices::eFieldUByte4Norm &&
        field(Devices::eUsageColor, colors, mColorStride, mColorOffset) >= 0)
    {
        mColors = reinterpret_cast<const uint32_t*>(colors);
        mHasColors = true;
    }

    // Edges are made at corners whose twin is not higher (boundaries
    // included) and whose first vertex is not transparent; the table is
    // sized for all such corners and cut to the edges made.
    const int* twins = mesh->EdgeMatchChannel()->Twins();
    const int cornerCount = mesh->EdgeMatchChannel()->CornerCount();
    // Counting starts at 1 for the reserved slot. Transparent edges are counted too, so this is an
    // upper bound that ConstructEdges cuts down.
    size_t candidates = 1;
    for (int c = 0; c < cornerCount; ++c)
        candidates += twins[c] <= c && (twins[c] >= Devices::MeshEdgeMatchChannel::kBoundary ||
                                        twins[c] == Devices::MeshEdgeMatchChannel::kNonManifold);
    const size_t triangles = size_t(mesh->TriangleCount());
    try
    {
        mFaceNormals.resize(triangles);
    }
    catch (const std::bad_alloc&)
    {
        mFaceNormals.clear();
        }
    // Normals and edge arrays are obtained before the tasks start, so ConstructEdges writes into
    // storage of full size. If either is refused, the table shrinks to slot 0 and the pointers
    // into the buffers and to the local wrapper are dropped.
    if (mFaceNormals.size() != triangles || !ResizeEdges(candidates))
    {
        mFaceNormals.clear();
            ResizeEdges(1);
        mFaceWrapper = nullptr;
        mPositions = nullptr;
        mNormals = nullptr;
        mColors = nullptr;
        return true;
    }

    tbb::task_group group;
    group.run(ConstructEdgesTask{*this, *mesh});
    group.run(ConstructBondVtxMapTask{*this, *mesh});
    // Both results are needed from here on: the adjacency combines the edges' end vertices with
    // the bond map.
    group.wait();

    mFaceWrapper = nullptr;
    mPositions = nullptr;
    mNormals = nullptr;
    mColors = nullptr;
    // The analysis is let go first: its memory serves the adjacency.
    mesh = nullptr;
    ConstructAdjacentEdges();
    return true;
}

vec3<float> TempEdge::GetPosition(int vertex) const
{
    const float* p = mPositions + size_t(vertex) * size_t(mPositionStride) + size_t(mPositionOffset);
    return vec3<float>{p[0], p[1], p[2]};
}

vec3<float> TempEdge::GetPosition(int face, int corner) const
{
    return GetPosition(int(mFaceWrapper->Vertex(3 * face + corner)));
}

vec3<float> TempEdge::GetNormal(int face, int corner) const
{
    const float* n = mNormals + size_t(mFaceWrapper->Vertex(3 * face + corner)) * size_t(mNormalStride) +
                     size_t(mNormalOffset);
    return vec3<float>{n[0], n[1], n[2]};
}

// The colour of an edge is that of the corner it starts from; the end vertex has no influence.
uint32_t TempEdge::EdgeColor(int face, int corner) const
{
    if (!mHasColors)
        return kNoColorStream;
    return mColors[size_t(mFaceWrapper->Vertex(3 * face + corner)) * size_t(mColorStride) + size_t(mColorOffset)];
}

// Takes two face indices and relies on their normals being of unit length. A face of zero area has
// a zero normal and gives 0, the cosine of a right angle.
float TempEdge::CosCreaseAngle(int a, int b) const
{
    const vec3<float>& na = mFaceNormals[size_t(a)];
    const vec3<float>& nb = mFaceNormals[size_t(b)];
    return Clamp1(na.x * nb.x + na.y * nb.y + na.z * nb.z);
}

// Takes two twin corners, not faces. The triangles run along their shared edge in opposite
// directions, so the vertex at corner a coincides with the one after b, and the reverse. The
// normals of both sides are compared at each end.
float TempEdge::CosShadingNormalAngle(int a, int b) const
{
    auto normal = [&](int corner) { return GetNormal(corner / 3, corner % 3); };
    auto dot = [](const vec3<float>& u, const vec3<float>& v) { return u.x * v.x + u.y * v.y + u.z * v.z; };
    const int nextA = Devices::FaceWrapper::NextCorner(a), nextB = Devices::FaceWrapper::NextCorner(b);
    // The smaller cosine is the larger angle, so one sharp end is enough: cosines of 0.9 and 0.5
    // give 0.5, an angle of 60 degrees.
    return Clamp1(std::min(dot(normal(a), normal(nextB)), dot(normal(b), normal(nextA))));
}

// Compares the directions of two signed edge indices, a negative one standing for the edge walked
// from end to start. Both directions are taken as start minus end, so the shared sign cancels and
// two edges continuing straight on give 1.
float TempEdge::CosEdgeAngle(int a, int b) const
{
    auto direction = [&](int e)
    {
        const int i = e < 0 ? -e : e;
        vec3<float> d = GetPosition(StartOf(i)) - GetPosition(EndOf(i));
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // An edge without length keeps the zero vector and yields 0 against any other, so it is
        // joined only where the limit allows at least a right angle.
        if (length > 0)
            d = vec3<float>{d.x / length, d.y / length, d.z / length};
        return e < 0 ? vec3<float>{-d.x, -d.y, -d.z} : d;
    };
    const vec3<float> u = direction(a), v = direction(b);
    return Clamp1(u.x * v.x + u.y * v.y + u.z * v.z);
}

// Looks the vertex up through its bond, so edges that meet at the same place through duplicated
// vertices are found together.
const int* TempEdge::GetAdjEdges(int vertex, int& count) const
{
    return mAdjacency.Set(mBond[size_t(vertex)], count);
}

void TempEdge::ClearEdges()
{
    mKeys.clear();
    mEdgeFaces.clear();
    mCosCrease.clear();
    mCosShading.clear();
    mEdgeColors.clear();
    mKeyFlags.clear();
    mContours.clear();
}

// Keeps the per-edge arrays at the same length, apart from the optional ones, which stay empty
// without normals or colours and must not be indexed then. If an allocation fails all of them are
// emptied, so no mixture of lengths survives.
bool TempEdge::ResizeEdges(size_t count)
{
    // Shrinking never allocates; growing is done once, before the edges are made.
    try
    {
        mKeys.resize(count, EdgeKey{0, 0, 0});
        mEdgeFaces.resize(count, 0);
        mCosCrease.resize(count, 0.0f);
        mCosShading.resize(mHasNormals ? count : 0, 0.0f);
        mEdgeColors.resize(mHasColors ? count : 0, 0);
        mKeyFlags.resize(count, 0);
    }
    catch (const std::bad_alloc&)
    {
        ClearEdges();
        return false;
    }
    return true;
}

Edge TempEdge::GetEdge(int e) const
{
    const size_t i = size_t(e);
    Edge edge;
    edge.startVertex = mKeys[i].startVertex;
    edge.endVertex = mKeys[i].endVertex;
    edge.face = mEdgeFaces[i];
    edge.adjacentFace = e > 0 ? mKeys[i].adjacentFace : 0;
    edge.cosCreaseAngle = mCosCrease[i];
    edge.cosShadingNormalAngle = mHasNormals ? mCosShading[i] : 0.0f;
    edge.color = Devices::DWColor(e == 0 ? 0u : mHasColors ? mEdgeColors[i] : kNoColorStream);
    edge.flags = mKeyFlags[i];
    // The contour mark is not stored with the other flags but looked up here. The binary search
    // needs mContours in ascending order, which SelectContours provides by visiting the edges by
    // index.
    if (std::binary_search(mContours.begin(), mContours.end(), e))
        edge.flags |= Edge::kContour;
    return edge;
}

// The edges' flags are kept in one byte each.
static_assert((Edge::kFeature | Edge::kCrevice | Edge::kNonManifold | Edge::kCoplanar | Edge::kContour) <= 0xFF);

// Walks the triangles in order and writes their normals and the edges they give rise to. The order
// is essential: an interior edge is made at its higher corner, when the neighbour, having a lower
// index, already has its normal.
void TempEdge::ConstructEdges(const Devices::MeshData& mesh)
{
    const int* twins = mesh.EdgeMatchChannel()->Twins();
    const uint32_t* corners = mesh.Corners();
    const int faces = mesh.TriangleCount();
    [[maybe_unused]] const size_t capacity = mKeys.size();
    // The first edge gets index 1; slot 0 keeps the zeros ResizeEdges gave it.
    size_t count = 1;
    // Through locals: the byte-wide flag stores could otherwise alias the
    // members and have them read again at every edge.
    const float* points = mPositions + size_t(mPositionOffset);
    const size_t stride = size_t(mPositionStride);
    const uint32_t* colors = mHasColors ? mColors + size_t(mColorOffset) : nullptr;
    const size_t colorStride = size_t(mColorStride);
    const bool hasNormals = mHasNormals;
    const uint8_t* valid = mesh.ValidFaces();
    vec3<float>* normals = mFaceNormals.data();
    EdgeKey* keys = mKeys.data();
    int32_t* edgeFaces = mEdgeFaces.data();
    float* cosCrease = mCosCrease.data();
    float* cosShading = mCosShading.data();
    uint32_t* edgeColors = mEdgeColors.data();
    uint8_t* keyFlags = mKeyFlags.data();
    auto position = [&](uint32_t v)
    {
        const float* p = points + size_t(v) * stride;
        return vec3<float>{p[0], p[1], p[2]};
    };
    for (int f = 0; f < faces; ++f)
    {
        // A triangle the analysis rejected (an index beyond the buffer, a
        // position that is not finite, ...) is never read: its corners make
        // no edge, so no edge refers to its normal either.
        if (!valid[f])
        {
            normals[f] = vec3<float>{0, 0, 0};
            continue;
        }
        const uint32_t* v = corners + 3 * size_t(f);
        const vec3<float> p[3] = {position(v[0]), position(v[1]), position(v[2])};
        const vec3<float> u = p[1] - p[0], w = p[2] - p[1];
        // The cross product is scaled to unit length so that dot products with it are cosines. A
        // triangle without area keeps a zero normal.
        vec3<float> n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0)
            n = vec3<float>{n.x / length, n.y / length, n.z / length};
        normals[f] = n;
        for (int k = 0; k < 3; ++k)
        {
            const int c = 3 * f + k, t = twins[c];
            // Unusable and repeated triangles give no edge; an interior edge
            // is made once, at its higher corner, a non-manifold one at its
            // lowest corner.
            const bool shared = t == Devices::MeshEdgeMatchChannel::kNonManifold;
            // With corners 2 and 7 as twins, corner 2 is passed over because 7 > 2, and corner 7
            // makes the edge with face 2 and neighbour 0.
            if (t > c || (t < Devices::MeshEdgeMatchChannel::kBoundary && !shared))
                continue;
            const uint32_t color = colors ? colors[size_t(v[k]) * colorStride] : kNoColorStream;
            // The top byte is the opacity of the edge's first vertex; at 0 the edge is left out of
            // the table altogether and no later query can select it.
            if ((color >> 24) == 0)
                continue;
            assert(count < capacity);
            const size_t e = count++;
            // Boundary and non-manifold edges have no single neighbour and store -1. Later code
            // tells them from interior edges by that sign.
            keys[e] = EdgeKey{int32_t(v[k]), int32_t(v[(k + 1) % 3]), t >= 0 ? t / 3 : -1};
            edgeFaces[e] = f;
            if (colors)
                edgeColors[e] = color;
            uint8_t flags = shared ? uint8_t(Edge::kNonManifold) : 0;
            if (t >= 0)
            {
                const vec3<float>& ng = normals[t / 3];
                const float dot = n.x * ng.x + n.y * ng.y + n.z * ng.z;
                cosCrease[e] = Clamp1(dot);
                if (hasNormals)
                    cosShading[e] = CosShadingNormalAngle(c, t);
                // Without branches: which way a crease turns is not predictable.
                const vec3<float> d = p[(k + 2) % 3] - p[k];
                const bool coplanar = std::fabs(dot - 1.0f) < 1e-6f;
                // The triangle's third vertex is measured from the edge's start against the
                // neighbour's normal; a negative result puts it on the far side of that plane.
                // With a neighbour normal of (0, 0, 1) and an offset of (0, 1, -1) the product is
                // -1 and the mark is set, unless the faces are coplanar.
                const bool below = d.x * ng.x + d.y * ng.y + d.z * ng.z < 0;
                flags = uint8_t(coplanar * Edge::kCoplanar | (!coplanar & below) * Edge::kCrevice);
            }
            keyFlags[e] = flags;
        }
    }
    // Drops the unused tail, so the size of mKeys is the exact bound for every later loop over
    // edges.
    ResizeEdges(count);
}

// Maps each vertex to the lowest-numbered vertex sharing its place. Chains and adjacency compare
// these numbers, so a line is not broken where a mesh duplicates vertices.
void TempEdge::ConstructBondVtxMap(const Devices::MeshData& mesh)
{
    try
    {
        // The exception is handled inside the task. The empty map it leaves is the signal
        // ConstructAdjacentEdges checks for.
        mBond.resize(size_t(mVertexCount));
    }
    catch (const std::bad_alloc&)
    {
        mBond.clear();
        return;
    }
    // A vertex outside any group stands for itself.
    for (int i = 0; i < mVertexCount; ++i)
        mBond[size_t(i)] = i;
    const std::vector<int>& table = mesh.Supplement().VertexTable();
    const Devices::MeshBinding& binding = mesh.Supplement().Binding();
    std::vector<int> chain;
    for (int i = 0; i < binding.VertexCount(); ++i)
    {
        const int r = binding.Representative(i);
        // Only the groups' first members: the chain holds them all.
        if (r < 0 || r == i || binding.Representative(r) != r || mBond[size_t(table[size_t(i)])] != table[size_t(i)])
            continue;
        binding.Chain(i, chain);
        // All members of a group receive the smallest buffer index among them: vertices 9, 4 and
        // 12 end up mapped to 4. Entries with a negative table value belong to no buffer vertex
        // and are skipped.
        int m = table[size_t(i)];
        for (int x : chain)
            if (table[size_t(x)] >= 0)
                m = std::min(m, table[size_t(x)]);
        for (int x : chain)
            if (table[size_t(x)] >= 0)
                mBond[size_t(table[size_t(x)])] = m;
    }
}

// Lists, for every bond, the edges that touch it. It must run after both tasks have finished and
// after ConstructEdges has cut the table.
void TempEdge::ConstructAdjacentEdges()
{
    if (mBond.size() != size_t(mVertexCount))
    {
        // The bond map could not be made: nothing may be walked.
        ResizeEdges(mKeys.empty() ? 0 : 1);
        return;
    }
    // The pairs (bond of start, e) and (bond of end, e) for every edge, in order.
    const auto each = [this](const auto& emit)
    {
        for (size_t e = 1; e < mKeys.size(); ++e)
        {
            // An edge is entered at both ends: edge 5 from vertex 9, bonded to 4, to vertex 2
            // gives the pairs (4, 5) and (2, 5).
            emit(mBond[size_t(mKeys[e].startVertex)], int(e));
            emit(mBond[size_t(mKeys[e].endVertex)], int(e));
        }
    };
    // Edges without an adjacency could not be chained, so a failure empties the table down to slot
    // 0 and the queries then report no result.
    if (!mAdjacency.Assign(mVertexCount, each))
        ResizeEdges(mKeys.empty() ? 0 : 1);
}

// Selects edges by angle and appends them to `positions`, as plain pairs or, with clipping, as
// polylines recorded in `connectivity`. The selection is kept as a flag in the table, so GetEdge
// and the contour search can see it.
bool TempEdge::GetFeatureEdges(Devices::ADrawContext& context, const Objects::ADevMatrix& model,
                               bool includeHangingEdges, float creaseAngle, float shadingNormalAngle,
                               std::vector<vec3<float>>& positions, std::vector<uint32_t>& colors,
                               LineConnectivity& connectivity, bool doClipping, float joinStrokeAngle)
{
    if (mKeys.size() < 2 || !MapPositions())
        return false;
    const size_t count = mKeys.size();
    // Clipping and the join angle are not compared because they act on the selection afterwards;
    // only the values that decide which edges are marked count.
    const bool hit = mFeatureCache.valid && mFeatureCache.hanging == includeHangingEdges &&
                     mFeatureCache.creaseAngle == creaseAngle && mFeatureCache.shadingNormalAngle == shadingNormalAngle;
    if (!hit)
    {
        mFeatureCache = FeatureCache{true, includeHangingEdges, creaseAngle, shadingNormalAngle};
        // A new number tells GetContour that a contour found while leaving out feature edges rests
        // on outdated marks.
        ++mFeatureGeneration;
        // An angle of -1 switches a criterion off. Shading normals take precedence: with them in
        // use, the crease angle is not looked at.
        const bool shading = mHasNormals && shadingNormalAngle != -1.0f;
        const float shadingCos = std::cos(shadingNormalAngle / 180.0f * 3.14159265358979f);
        const bool crease = !shading && creaseAngle != -1.0f;
        const float creaseCos = std::cos(creaseAngle / 180.0f * 3.14159265358979f);
        for (size_t e = 1; e < count; ++e)
        {
            uint8_t& flags = mKeyFlags[e];
            // Clears only the feature bit; the marks made in ConstructEdges share the byte and
            // have to survive.
            flags = uint8_t(flags & ~Edge::kFeature);
            if (!shading && !crease && !includeHangingEdges)
                continue;
            // A non-manifold edge is a feature edge of every request that
            // selects any.
            const bool selected = mKeys[e].adjacentFace < 0
                                      ? includeHangingEdges || (flags & Edge::kNonManifold)
                                      : (shading && mCosShading[e] <= shadingCos) ||
                                            (crease && mCosCrease[e] <= creaseCos);
            if (selected)
                flags = uint8_t(flags | Edge::kFeature);
        }
    }
    // The list is gathered from the flags on a cache hit as well, since only the marks are kept
    // between calls.
    std::vector<int> selected;
    for (size_t e = 1; e < count; ++e)
        if (mKeyFlags[e] & Edge::kFeature)
            selected.push_back(int(e));
    if (!doClipping)
    {
        // Two positions are appended per edge and, where the mesh has colours, two equal colours
        // to match them.
        for (int e : selected)
        {
            positions.push_back(GetPosition(StartOf(e)));
            positions.push_back(GetPosition(EndOf(e)));
            if (mHasColors)
            {
                colors.push_back(mEdgeColors[size_t(e)]);
                colors.push_back(mEdgeColors[size_t(e)]);
            }
        }
    }
    else
    {
        std::vector<int> chains, ranges;
        std::vector<ClippedEdge> clipped;
        const float joinCosine = std::cos(joinStrokeAngle / 180.0f * 3.14159265358979f);
        ConnectEdges(selected, chains, ranges, &joinCosine);
        ClipEdges(context, model, chains, clipped);
        ReconnectEdges(chains, clipped, ranges, positions, connectivity);
    }
    UnmapPositions();
    return true;
}

// Finds the edges at which the mesh turns away from the viewer and appends them to `positions`.
// The viewer is first brought into model space, so stored normals and positions are used without
// transformation. With excludeFeatureEdges it relies on the marks left by the latest
// GetFeatureEdges call.
bool TempEdge::GetContour(Devices::ADrawContext& context, const Objects::ADevMatrix& model, bool excludeFeatureEdges,
                          bool includeHangingEdges, bool excludeContourCreviceEdges, bool flipParity,
                          std::vector<vec3<float>>& positions, LineConnectivity& connectivity, bool doClipping,
                          float joinAngle, bool joinEdges)
{
    if (mKeys.size() < 2 || !MapPositions())
        return false;
    const bool perspective = IsPerspective(context);
    const Objects::ADevMatrix& viewInverse = context.ViewInverse();
    vec3<float> eye{viewInverse.M41(), viewInverse.M42(), viewInverse.M43()};
    vec3<float> direction = context.ViewDirection();
    if (!model.IsIdentity())
    {
        const Objects::ADevMatrix inverse = Objects::ADevMatrix::Invert(model);
        float h[4];
        const float e[3] = {eye.x, eye.y, eye.z};
        ToClip(inverse, e, h);
        // A w of 0 cannot be divided by and a w of 1 need not be; both take the coordinates as
        // they are.
        if (h[3] != 1.0f && h[3] != 0.0f)
            eye = vec3<float>{h[0] / h[3], h[1] / h[3], h[2] / h[3]};
        else
            eye = vec3<float>{h[0], h[1], h[2]};
        // Model-space normals n compare with the world direction D as n . (D A^-1),
        // A the model matrix's linear part; translations leave D unchanged.
        direction = inverse.TransformDirection(direction);
    }
    ContourCache& cache = mContourCache;
    auto near = [](const float* stored, const vec3<float>& v)
    {
        return std::fabs(stored[0] - v.x) <= 1e-6f && std::fabs(stored[1] - v.y) <= 1e-6f &&
               std::fabs(stored[2] - v.z) <= 1e-6f;
    };
    // The model matrix needs no comparison of its own, since eye and direction are already in
    // model space and change with it. A perspective view compares the eye and the locale, a
    // parallel one only the direction, each coordinate within 1e-6.
    const bool hit = cache.valid && cache.excludeFeature == excludeFeatureEdges && cache.hanging == includeHangingEdges &&
                     cache.crevice == excludeContourCreviceEdges && cache.parity == flipParity &&
                     cache.perspective == perspective &&
                     (!excludeFeatureEdges || cache.featureGeneration == mFeatureGeneration) &&
                     (perspective ? cache.locale == context.ViewLocale() && near(cache.eye, eye)
                                  : near(cache.direction, direction));
    // Without clipping and joining the positions can be written as the contours are found, saving
    // a second pass over them.
    const bool direct = !doClipping && !joinEdges;
    if (!hit)
    {
        cache.valid = true;
        cache.excludeFeature = excludeFeatureEdges;
        cache.hanging = includeHangingEdges;
        cache.crevice = excludeContourCreviceEdges;
        cache.parity = flipParity;
        cache.perspective = perspective;
        cache.locale = context.ViewLocale();
        cache.featureGeneration = mFeatureGeneration;
        cache.eye[0] = eye.x, cache.eye[1] = eye.y, cache.eye[2] = eye.z;
        cache.direction[0] = direction.x, cache.direction[1] = direction.y, cache.direction[2] = direction.z;
        SelectContours(perspective ? &eye.x : &direction.x, perspective, excludeFeatureEdges, includeHangingEdges,
                       excludeContourCreviceEdges, flipParity, direct ? &positions : nullptr);
    }
    else if (direct)
        for (int e : mContours)
        {
            // On a hit the selection is reused, but its positions still have to be read again, as
            // they are not cached.
            positions.push_back(GetPosition(StartOf(e)));
            positions.push_back(GetPosition(EndOf(e)));
        }
    if (!direct)
    {
        std::vector<int> chains, ranges;
        std::vector<ClippedEdge> clipped;
        const float joinCosine = std::cos(joinAngle * kDegrees);
        // A copy is handed on because ConnectEdges empties the list it is given, while mContours
        // serves the cache and GetEdge.
        std::vector<int> selected(mContours);
        ConnectEdges(selected, chains, ranges, &joinCosine);
        if (doClipping)
        {
            ClipEdges(context, model, chains, clipped);
            ReconnectEdges(chains, clipped, ranges, positions, connectivity);
        }
        else
            BuildPolylines(chains, ranges, positions, connectivity);
    }
    UnmapPositions();
    return true;
}

// Expects mapped positions and at least one edge, which also means at least one face normal. Eye
// or direction must be in model space; which of the two is passed follows from `perspective`.
void TempEdge::SelectContours(const float* eyeOrDirection, bool perspective, bool excludeFeatureEdges,
                              bool includeHangingEdges, bool excludeContourCreviceEdges, bool flipParity,
                              std::vector<vec3<float>>* positions)
{
    mContours.clear();
    // Facing alone decides a contour: faces whose normals are only nearly
    // equal (flagged coplanar) still turn away from each other at grazing
    // views, and truly equal normals can never face apart. Feature and
    // crevice marks leave edges out only when the request asks so.
    const uint32_t skip = excludeFeatureEdges ? Edge::kFeature : 0;
    // Edges without a neighbour cannot be tested for facing, so the request decides. They are left
    // out along with the feature edges, since GetFeatureEdges selects them itself when hanging
    // edges are wanted.
    const bool hanging = includeHangingEdges && !excludeFeatureEdges;
    const bool filtered = skip != 0 || excludeContourCreviceEdges;
    const float e[3] = {eyeOrDirection[0], eyeOrDirection[1], eyeOrDirection[2]};
    const float* normals = &mFaceNormals[0].x;
    const float* points = mPositions + size_t(mPositionOffset);
    const size_t stride = size_t(mPositionStride);
    const EdgeKey* keys = mKeys.data();
    const uint8_t* keyFlags = mKeyFlags.data();
    const int32_t* edgeFaces = mEdgeFaces.data();
    const size_t count = mKeys.size();
    // One loop per kind of view, of filtering and of position stream: none
    // is tested edge by edge.
    auto pass = [&](auto perspectiveView, auto filteredPass, auto packed)
    {
        // Tightly packed positions (three floats a vertex) are addressed
        // without a multiplication on the path to the facing tests.
        const size_t step = decltype(packed)::value ? 3 : stride;
        for (size_t i = 1; i < count; ++i)
        {
            const EdgeKey key = keys[i];
            bool contour;
            if (key.adjacentFace < 0)
                contour = hanging;
            else
            {
                if constexpr (decltype(filteredPass)::value)
                {
                    const uint32_t flags = keyFlags[i];
                    if ((flags & skip) ||
                        (excludeContourCreviceEdges && ((flags & Edge::kCrevice) != 0) != flipParity))
                        continue;
                }
                const float* p = points + size_t(key.startVertex) * step;
                float v[3];
                if constexpr (decltype(perspectiveView)::value)
                    // The sign of v . n is all that counts, so v is not normalised.
                    v[0] = p[0] - e[0], v[1] = p[1] - e[1], v[2] = p[2] - e[2];
                else
                    v[0] = e[0], v[1] = e[1], v[2] = e[2];
                // The two faces must lie on different sides of the test. For the direction (0, 0,
                // -1), normals (0, 0, 1) and (0, 1, 0) give -1 and 0, so the edge is a contour.
                // Zero counts as positive, which also settles faces with a zero normal.
                contour = (Dot(v, normals + 3 * size_t(edgeFaces[i])) >= 0) !=
                          (Dot(v, normals + 3 * size_t(key.adjacentFace)) >= 0);
            }
            if (!contour)
                continue;
            mContours.push_back(int(i));
            if (positions)
            {
                const float* p = points + size_t(key.startVertex) * step;
                const float* q = points + size_t(key.endVertex) * step;
                positions->push_back(vec3<float>{p[0], p[1], p[2]});
                positions->push_back(vec3<float>{q[0], q[1], q[2]});
            }
        }
    };
    auto byStream = [&](auto perspectiveView, auto filteredPass)
    {
        if (stride == 3)
            pass(perspectiveView, filteredPass, std::true_type());
        else
            pass(perspectiveView, filteredPass, std::false_type());
    };
    if (perspective)
        filtered ? byStream(std::true_type(), std::true_type()) : byStream(std::true_type(), std::false_type());
    else
        filtered ? byStream(std::false_type(), std::true_type()) : byStream(std::false_type(), std::false_type());
}

// Orders the selected edges into chains and empties `selectedList`. `chains` receives signed edge
// indices, negative where an edge is walked from end to start; `ranges` receives the first and
// last position of each chain, the last one negated if the chain closes. A null `joinCosine` joins
// regardless of angle.
void TempEdge::ConnectEdges(std::vector<int>& selectedList, std::vector<int>& chains, std::vector<int>& ranges,
                            const float* joinCosine) const
{
    // The selected list as a queue with lazy removal: an entry counts while
    // its edge is still selected and the entry is the edge's latest one.
    struct Entry
    {
        int edge;
        unsigned stamp;
    };
    std::deque<Entry> queue;
    // An edge can be taken into a chain and put back, leaving its old entry in the queue. The
    // stamp tells that entry from the new one, so nothing has to be searched for and erased.
    std::vector<unsigned> stamp(mKeys.size(), 0);
    std::vector<uint8_t> in(mKeys.size(), 0);
    auto add = [&](int e, bool front)
    {
        in[size_t(e)] = 1;
        const Entry entry{e, ++stamp[size_t(e)]};
        if (front)
            queue.push_front(entry);
        else
            queue.push_back(entry);
    };
    for (int e : selectedList)
        add(e, false);
    selectedList.clear();
    auto bond = [&](int v) { return mBond[size_t(v)]; };
    std::vector<int> members;
    bool backward = false;
    while (true)
    {
        // Skips entries of edges already used by a chain and entries overtaken by a later one for
        // the same edge.
        while (!queue.empty() && (!in[size_t(queue.front().edge)] || queue.front().stamp != stamp[size_t(queue.front().edge)]))
            queue.pop_front();
        if (queue.empty())
            break;
        const int first = queue.front().edge;
        queue.pop_front();
        in[size_t(first)] = 0;
        const size_t start = chains.size();
        chains.push_back(backward ? -first : first);
        int walking = backward ? StartOf(first) : EndOf(first);
        while (true)
        {
            int count = 0;
            const int* set = mAdjacency.Set(bond(walking), count);
            int accepted = 0;
            for (int i = 0; i < count && !accepted; ++i)
            {
                const int c = set[i];
                if (!in[size_t(c)])
                    continue;
                // The sign is chosen so that the edge leads away from the point reached. Bonds are
                // compared, not vertices, because the next edge may use a duplicate at the same
                // place.
                const int oriented = bond(StartOf(c)) == bond(walking) ? c : -c;
                // The first neighbour within the limit is taken, not the straightest. A join angle
                // of 60 degrees gives a limit of 0.5, so an edge turning by 45 degrees, with about
                // 0.707, continues the chain.
                if (!joinCosine || CosEdgeAngle(chains.back(), oriented) >= *joinCosine)
                    accepted = oriented;
            }
            if (!accepted)
                break;
            chains.push_back(accepted);
            const int c = accepted < 0 ? -accepted : accepted;
            in[size_t(c)] = 0;
            walking = accepted > 0 ? EndOf(c) : StartOf(c);
        }
        if (!backward && chains.size() - start <= 2)
        {
            // A short forward chain is walked again backwards from its first edge.
            for (size_t i = start + 1; i < chains.size(); ++i)
                add(chains[i] < 0 ? -chains[i] : chains[i], false);
            chains.resize(start);
            // Placed at the front, this edge is the next one taken, which the `backward` flag
            // relies on.
            add(first, true);
            backward = true;
            continue;
        }
        // The second attempt is kept whatever its length; otherwise a short chain would be walked
        // back and forth without end.
        backward = false;
        const int head = chains[start], tail = chains.back();
        const int from = bond(head > 0 ? StartOf(head) : EndOf(-head));
        const int to = bond(tail > 0 ? EndOf(tail) : StartOf(-tail));
        const int last = int(chains.size()) - 1;
        ranges.push_back(int(start));
        // A closed chain at positions 4 to 7 is stored as 4, -7, an open one as 4, 7.
        ranges.push_back(from == to ? -last : last);
    }
}

// Narrows the visible stretch t0 to t1 of a segment by the plane where the coordinate equals k
// times w. A point on the plane is inside if the upper side is kept and outside otherwise. False
// means that nothing of the segment is left.
bool TempEdge::ClipAxis(const float* p0, const float* p1, int axis, float k, bool keepAbove, ClipInfo& info)
{
    const float d0 = p0[axis], d1 = p1[axis], w0 = p0[3], w1 = p1[3];
    const bool in0 = keepAbove ? d0 >= k * w0 : d0 < k * w0;
    const bool in1 = keepAbove ? d1 >= k * w1 : d1 < k * w1;
    if (in0 && in1)
        return true;
    if (!in0 && !in1)
    {
        info.flags = ClippedEdge::kOutside;
        return false;
    }
    // Solves d0 + t(d1 - d0) = k(w0 + t(w1 - w0)) for t. For k = -1, w = 1 at both ends and d
    // running from -2 to 0, t is 1 / 2, so the start moves to the middle. The ends lie on
    // different sides here, so the divisor is not zero.
    const float t = (k * w0 - d0) / ((d1 - d0) - (w1 - w0) * k);
    if (in0)
    {
        // If the stretch would end before an earlier plane lets it begin, say at 0.4 with t0 at
        // 0.6, nothing remains. The flag is assigned, not added, because ReconnectEdges compares
        // for exactly this value.
        if (t < info.t0)
        {
            info.flags = ClippedEdge::kOutside;
            return false;
        }
        if (t < info.t1)
        {
            info.t1 = t;
            info.flags |= ClippedEdge::kEndMoved;
        }
    }
    else
    {
        // The mirrored case: the segment enters at t, so it is lost if an earlier plane already
        // ended it before that.
        if (t > info.t1)
        {
            info.flags = ClippedEdge::kOutside;
            return false;
        }
        if (t > info.t0)
        {
            info.t0 = t;
            info.flags |= ClippedEdge::kStartMoved;
        }
    }
    return true;
}

bool TempEdge::ClipW(const float* p0, const float* p1, float minW, ClipInfo& info)
{
    // The plane w >= minW, as a lower plane on w with w' = 1.
    const float a[4] = {p0[3], 0, 0, 1}, b[4] = {p1[3], 0, 0, 1};
    return ClipAxis(a, b, 0, minW, true, info);
}

bool TempEdge::ClipXYZ(const float* p0, const float* p1, const float factors[6], ClipInfo& info)
{
    // Even planes are lower bounds and odd ones upper bounds, two for each of x, y and z in turn.
    // Stopping at the first failure keeps the outside flag from being added to.
    for (int plane = 0; plane < 6; ++plane)
        if (!ClipAxis(p0, p1, plane / 2, factors[plane], plane % 2 == 0, info))
            return false;
    return true;
}

// Clips every chain entry to the view and stores the result at the same index. Start and end
// follow the edge's own direction, not the walk, so readers have to consult the sign in `chains`.
void TempEdge::ClipEdges(Devices::ADrawContext& context, const Objects::ADevMatrix& model,
                         const std::vector<int>& chains, std::vector<ClippedEdge>& clipped) const
{
    clipped.resize(chains.size());
    const Objects::ADevMatrix clip = Objects::ADevMatrix::Multiply(model, context.ViewLocaleProjMatrix());
    const bool perspective = IsPerspective(context);
    // The bounds are -w to w for x and y and 0 to w for z.
    static const float factors[6] = {-1, 1, -1, 1, 0, 1};
    for (size_t i = 0; i < chains.size(); ++i)
    {
        const int e = chains[i] < 0 ? -chains[i] : chains[i];
        const vec3<float> p0 = GetPosition(StartOf(e)), p1 = GetPosition(EndOf(e));
        const float a[3] = {p0.x, p0.y, p0.z}, b[3] = {p1.x, p1.y, p1.z};
        float h0[4], h1[4];
        ToClip(clip, a, h0);
        ToClip(clip, b, h1);
        ClipInfo info;
        // In a perspective view w can reach zero or turn negative behind the eye, so the segment
        // is first cut to positive w. If nothing is left, the outside flag is already set and the
        // other planes are skipped.
        if (!perspective || ClipW(h0, h1, 1e-5f, info))
            ClipXYZ(h0, h1, factors, info);
        ClippedEdge& out = clipped[i];
        out.flags = info.flags;
        for (int k = 0; k < 3; ++k)
        {
            // The clipping took place before any division by w, where the transformation is
            // linear, so the same parameter applies to the model-space points.
            out.start[k] = info.flags & ClippedEdge::kStartMoved && !(info.flags & ClippedEdge::kOutside)
                               ? a[k] + info.t0 * (b[k] - a[k])
                               : a[k];
            out.end[k] = info.flags & ClippedEdge::kEndMoved && !(info.flags & ClippedEdge::kOutside)
                             ? a[k] + info.t1 * (b[k] - a[k])
                             : b[k];
        }
    }
}

// Turns the clipped chains into polylines of what remains visible. Each entry adds two positions,
// and a polyline ends wherever clipping moved the end walked towards, an edge lies wholly outside,
// or the chain is finished.
void TempEdge::ReconnectEdges(const std::vector<int>& chains, const std::vector<ClippedEdge>& clipped,
                              const std::vector<int>& ranges, std::vector<vec3<float>>& positions,
                              LineConnectivity& connectivity) const
{
    int s = int(positions.size());
    auto record = [&](bool closed)
    {
        connectivity.AddPolyline(s, int(positions.size()) - 1, closed);
        s = int(positions.size());
    };
    for (size_t r = 0; r + 1 < ranges.size(); r += 2)
    {
        const int a = ranges[r], b = ranges[r + 1];
        const int last = b < 0 ? -b : b;
        const int n = last - a + 1;
        // Whether the end a chain entry walks towards was moved by clipping.
        auto walkEndClipped = [&](int i)
        {
            const uint32_t f = clipped[size_t(i)].flags;
            return chains[size_t(i)] > 0 ? (f & ClippedEdge::kEndMoved) != 0 : (f & ClippedEdge::kStartMoved) != 0;
        };
        int begin = a;
        bool fullyVisible = false;
        if (b < 0)
        {
            // A closed chain has no natural beginning. Starting it at a clipped place keeps a
            // visible stretch that runs across the stored ends in one piece.
            int found = -1;
            for (int i = a; i <= last && found < 0; ++i)
                if (clipped[size_t(i)].flags != 0)
                    found = i;
            if (found < 0)
                fullyVisible = true;
            else
                begin = walkEndClipped(found) ? (found == last ? a : found + 1) : found;
        }
        bool havePrevious = false;
        vec3<float> previous{0, 0, 0};
        for (int step = 0; step < n; ++step)
        {
            // The index wraps within the chain: for a closed one at 4 to 7 whose entry 5 is cut at
            // its far end, `begin` is 6 and the order is 6, 7, 4, 5.
            const int i = a + (begin - a + step) % n;
            const ClippedEdge& c = clipped[size_t(i)];
            if (c.flags == ClippedEdge::kOutside)
            {
                // An edge outside may follow one that has already closed its polyline; the test
                // avoids recording an empty one.
                if (int(positions.size()) > s)
                    record(false);
                havePrevious = false;
                continue;
            }
            const vec3<float> start{c.start[0], c.start[1], c.start[2]}, end{c.end[0], c.end[1], c.end[2]};
            const bool forward = chains[size_t(i)] > 0;
            // Continuing from the stored point rather than from this edge's own vertex makes
            // neighbouring segments share exactly the same coordinates.
            const vec3<float> from = havePrevious ? previous : (forward ? start : end);
            const vec3<float> to = forward ? end : start;
            positions.push_back(from);
            positions.push_back(to);
            if (walkEndClipped(i))
            {
                record(false);
                havePrevious = false;
            }
            else
            {
                previous = to;
                havePrevious = true;
            }
        }
        // Only a closed chain untouched by clipping is recorded as closed; once cut, its pieces
        // are open lines.
        if (int(positions.size()) > s)
            record(fullyVisible);
    }
}

// The counterpart of ReconnectEdges without clipping: each chain becomes exactly one polyline.
// Inner points are written twice, so three edges through a, b, c, d give a, b, b, c, c, d.
void TempEdge::BuildPolylines(const std::vector<int>& chains, const std::vector<int>& ranges,
                              std::vector<vec3<float>>& positions, LineConnectivity& connectivity) const
{
    int s = int(positions.size());
    for (size_t r = 0; r + 1 < ranges.size(); r += 2)
    {
        const int a = ranges[r], b = ranges[r + 1];
        const int last = b < 0 ? -b : b;
        bool havePrevious = false;
        vec3<float> previous{0, 0, 0};
        for (int i = a; i <= last; ++i)
        {
            const int e = chains[size_t(i)] < 0 ? -chains[size_t(i)] : chains[size_t(i)];
            const bool forward = chains[size_t(i)] > 0;
            const vec3<float> start = GetPosition(StartOf(e)), end = GetPosition(EndOf(e));
            positions.push_back(havePrevious ? previous : (forward ? start : end));
            previous = forward ? end : start;
            positions.push_back(previous);
            havePrevious = true;
        }
        if (int(positions.size()) > s)
        {
            // The sign of the range's second value carries the closed state from ConnectEdges to
            // the recorded polyline. Both indices are inclusive and count from the start of
            // `positions`, including what it held before the call.
            connectivity.AddPolyline(s, int(positions.size()) - 1, b < 0);
            s = int(positions.size());
        }
    }
}
} // namespace Vyx::Graphics
