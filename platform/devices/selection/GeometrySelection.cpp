/*
 * Tests mesh geometry against the draw context's selection region and files the hits in an
 * intersection list. SelectTest of SimpleMesh and InstancedMesh splits the drawn indices into
 * points, segments or triangles, moves the positions to world space and hands both to MeshTest,
 * whose Run picks the object, face, edge or vertex routine. Those routines place primitives
 * through the region's compare calls and make records through Report, which also notes whether the
 * query should stop. The code also keeps the line mapping reference of IRenderGeom and reads
 * instance matrices from their buffers.
 */
#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/ScaleAndOffsetInstanceBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/SharedMatrix.h"

// The geometric selection test of meshes: the primitives of a geometry
// against the query's region, at object, face, edge or vertex level.

namespace Vyx::Devices
{
using Vyx::Objects::ADevMatrix;
using Vyx::Objects::EPrimitiveType;

// ---- IRenderGeom ----

IRenderGeom::IRenderGeom(const IRenderGeom& other) : Vyx::Objects::ARefCounted(other)
{
    // The copy shares the mapping and takes a reference of its own, which its destructor gives
    // back.
    LineIndexMapping(other.mLineMappings);
}

IRenderGeom& IRenderGeom::operator=(const IRenderGeom& other)
{
    if (this != &other)
        LineIndexMapping(other.mLineMappings);
    return *this;
}

IRenderGeom::~IRenderGeom()
{
    if (mLineMappings)
        mLineMappings->ReleaseRef();
}

// AddRef comes first so that passing the mapping already held cannot drop its count to zero on the
// way. Null clears the mapping.
void IRenderGeom::LineIndexMapping(LineMappings* mappings)
{
    if (mappings)
        mappings->AddRef();
    if (mLineMappings)
        mLineMappings->ReleaseRef();
    mLineMappings = mappings;
}

// Geometry that does not override this is a miss, whatever the region.
ENodeSelectionResult IRenderGeom::SelectTest(ADrawContext&, const SelectionContext&, NodeState&,
                                             Vyx::Objects::SharedMatrix*, Vyx::Objects::ALocale*,
                                             IRenderItem*, IIntersectionList*)
{
    return eSelectionMiss;
}

Vyx::Objects::UString* LineMappings::InterfaceID()
{
    static Vyx::Objects::UString* const id = Vyx::Objects::Intern(u"Vyx.Devices.LineMappings");
    return id;
}

void* LineMappings::GetInterface(Vyx::Objects::UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* LineMappings::ClassName()
{
    return InterfaceID();
}

// ---- instance matrices ----

namespace
{
// Floats of instance `index` of the buffer's first stream, or null.
const float* InstanceFloats(const BaseInstanceBuffer& buffer, int index, int& stride)
{
    // The stride is counted in floats, not bytes: with a stride of 16, instance 2 begins at float
    // 32.
    AVertexBuffer* vb = buffer.Buffer();
    if (!vb || index < 0 || index >= vb->VertexCount() || !vb->VertexFormat())
        return nullptr;
    stride = vb->Stride(0);
    const uint8_t* data = vb->StreamData(0);
    return data ? reinterpret_cast<const float*>(data) +
                      static_cast<size_t>(index) * static_cast<size_t>(stride)
                : nullptr;
}
} // namespace

// When the format has no usable matrix field this still succeeds, with the identity. False means
// that the instance has no data, which InstancedMesh::SelectTest takes as the end of the
// instances.
bool BaseInstanceBuffer::InstanceMatrix(int index, ADevMatrix& out) const
{
    int stride = 0;
    const float* v = InstanceFloats(*this, index, stride);
    if (!v)
        return false;
    out.Identity();
    const int field = GetMatrixFieldIndex();
    const AVertexFormat* format = VertexFormat();
    if (field >= 0 && format && field < format->FieldCount())
    {
        const int offset = format->Field(field).offset;
        // Sixteen floats are read from the offset and must end within the instance: in a stride of
        // 20, offset 4 is the last that fits.
        if (offset >= 0 && offset + 16 <= stride)
            out = ADevMatrix(v + offset);
    }
    return true;
}

bool ScaleAndOffsetInstanceBuffer::InstanceMatrix(int index, ADevMatrix& out) const
{
    int stride = 0;
    const float* v = InstanceFloats(*this, index, stride);
    // The scale is read from floats 0 to 2 and the offset from floats 4 to 6, so a shorter
    // instance is refused.
    if (!v || stride < 8)
        return false;
    out = ADevMatrix::Scaling(v[0], v[1], v[2]);
    out.Offset(v[4], v[5], v[6]);
    return true;
}

// ---- the mesh test ----

namespace
{
// How one query judges a primitive's place: a point region meets or misses;
// window mode wants it inside, outline mode crossing, crossing mode either.
struct Judge
{
    bool pointRegion = false;
    ESelectionMode mode = eSelectCrossing;
    bool Accepts(int place) const
    {
        if (place == eRegionOutside)
            return false;
        // A point region ignores the mode, so inside and crossing count alike.
        if (pointRegion)
            return true;
        if (mode == eSelectWindow)
            return place == eRegionInside;
        if (mode == eSelectOutline)
            return place == eRegionCrossing;
        return true;
    }
};

// An explicit level is kept even when the mesh cannot serve it: face level on a line mesh ends as
// a miss in Run.
ESelectionLevel LevelFor(ESelectionLevel level, EPrimitiveType type)
{
    if (level != eLevelByPrimitive)
        return level;
    if (type == Vyx::Objects::EPRIMITIVE_POINTLIST || type == Vyx::Objects::EPRIMITIVE_POINTSPRITE)
        return eLevelVertex;
    if (type == Vyx::Objects::EPRIMITIVE_LINELIST || type == Vyx::Objects::EPRIMITIVE_LINESTRIP)
        return eLevelEdge;
    return eLevelFace;
}

// The primitives of a mesh as vertex-index tuples.
struct Primitives
{
    int size = 0; // 1 points, 2 segments, 3 triangles
    std::vector<uint32_t> indices;
};

// Incomplete tuples at the end are dropped: 8 indices drawn as a triangle list give 2 triangles,
// and the last 2 indices are left out. A type without a case leaves size at 0, which Run treats as
// a miss.
Primitives Decompose(EPrimitiveType type, const std::vector<uint32_t>& drawn)
{
    Primitives p;
    const size_t n = drawn.size();
    switch (type)
    {
    case Vyx::Objects::EPRIMITIVE_POINTLIST:
    case Vyx::Objects::EPRIMITIVE_POINTSPRITE:
        p.size = 1;
        p.indices = drawn;
        break;
    case Vyx::Objects::EPRIMITIVE_LINELIST:
        p.size = 2;
        p.indices.assign(drawn.begin(), drawn.begin() + static_cast<long>(n - n % 2));
        break;
    case Vyx::Objects::EPRIMITIVE_LINESTRIP:
        p.size = 2;
        // The test is not written as i < n - 1 because n is unsigned and would wrap when nothing
        // is drawn. Indices 4, 5, 6 give segments 4-5 and 5-6.
        for (size_t i = 0; i + 1 < n; ++i)
            p.indices.insert(p.indices.end(), {drawn[i], drawn[i + 1]});
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLELIST:
        p.size = 3;
        p.indices.assign(drawn.begin(), drawn.begin() + static_cast<long>(n - n % 3));
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLESTRIP:
        p.size = 3;
        // Five indices give three triangles. Alternate triangles are not reordered, so their
        // winding must not be relied on.
        for (size_t i = 0; i + 2 < n; ++i)
            p.indices.insert(p.indices.end(), {drawn[i], drawn[i + 1], drawn[i + 2]});
        break;
    case Vyx::Objects::EPRIMITIVE_TRIANGLEFAN:
        p.size = 3;
        // The first index is the hub: 0, 1, 2, 3 give triangles 0-1-2 and 0-2-3.
        for (size_t i = 1; i + 1 < n; ++i)
            p.indices.insert(p.indices.end(), {drawn[0], drawn[i], drawn[i + 1]});
        break;
    default:
        break;
    }
    return p;
}

bool Contains(Vyx::Objects::ListOfInts& list, int value)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

// One test of one placement of a mesh.
class MeshTest
{
public:
    MeshTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns, IRenderItem* item,
             IRenderGeom* geometry, IIntersectionList* hits, ISelectionRegion& region)
        : mSC(sc), mNS(ns), mItem(item), mGeometry(geometry), mHits(hits), mRegion(region),
          mParallel(dc.IsParallelPass())
    {
        mJudge.pointRegion = (region.RegionType() & kRegionKindMask) == eRegionPoint;
        mJudge.mode = sc.mode;
    }

    // True when a record was made (or, at object level, the item was hit).
    bool Run(const std::vector<vec3<float>>& world, const Primitives& prims, ESelectionLevel level, int instance)
    {
        mInstance = instance;
        // Empty input has to be refused here: ObjectLevel divides by the size, and it starts with
        // allInside true, so no primitives would pass as a window hit.
        if (prims.size == 0 || prims.indices.empty())
            return false;
        switch (level)
        {
        case eLevelObject:
            return ObjectLevel(world, prims);
        case eLevelFace:
            return prims.size == 3 && FaceLevel(world, prims);
        case eLevelEdge:
            return prims.size >= 2 && EdgeLevel(world, prims);
        case eLevelVertex:
            return VertexLevel(world, prims);
        default:
            return false;
        }
    }

    bool Stopped() const { return mStopped; }

private:
    // A primitive that names a vertex beyond the positions counts as outside, which also covers a
    // mesh whose Positions came back empty. The depth is then left as the caller set it.
    int Place(const std::vector<vec3<float>>& world, const uint32_t* v, int size, float& depth) const
    {
        for (int k = 0; k < size; ++k)
            if (v[k] >= world.size())
                return eRegionOutside;
        if (size == 1)
            return mRegion.ComparePoint(world[v[0]], depth);
        if (size == 2)
            return mRegion.CompareSegment(world[v[0]], world[v[1]], depth);
        return mRegion.CompareTriangle(world[v[0]], world[v[1]], world[v[2]], depth);
    }

    // The depth beyond which nothing is kept: the nearest hit so far when
    // only the nearest is asked for.
    float Limit() const
    {
        // The face, edge and vertex loops ask again for each primitive that passes, since a hit
        // just reported may have lowered the limit. Other than for nearest-hit queries it stays at
        // 2, and greater depths are dropped.
        float limit = 2.0f;
        if (mSC.ClosestHitOnly() && mHits)
            mHits->TryGetMinimumDistance(limit, mParallel);
        return limit;
    }

    // Fills in the record before the list sees it, as AddIfShortestDistance needs its distance.
    // The result is true however the list decides, so it tells that a primitive passed, not that
    // its record was kept.
    bool Report(IIntersection* record, float depth)
    {
        // This reference keeps the record alive until the callback below has run, even if the list
        // does not take it.
        Vyx::Objects::AutoPtr<IIntersection> hold(record);
        record->HitItem(mItem);
        record->HitGeom(mGeometry);
        record->HitNode(mNS.HitNode());
        record->HitPath(mNS.Path());
        record->WorldMatrix(mNS.WorldMatrix());
        record->Distance(depth);
        if (mSC.ClosestHitOnly())
            mHits->AddIfShortestDistance(record, mParallel);
        else
            mHits->Add(record);
        record->CheckOnHitCB(mSC, mNS);
        // Read after the callback, which receives the node state and can ask through it to stop.
        // The flag is not cleared again, so it ends the loop over instances too.
        if ((mNS.Flags() & NodeState::kStop) || mSC.stopAfterFirstHit)
            mStopped = true;
        return true;
    }

    // Reduces the geometry to at most one record. Window mode needs all primitives inside and
    // outline mode a crossing one; otherwise one that is not outside is enough.
    bool ObjectLevel(const std::vector<vec3<float>>& world, const Primitives& prims)
    {
        const int count = static_cast<int>(prims.indices.size()) / prims.size;
        const bool window = !mJudge.pointRegion && mJudge.mode == eSelectWindow;
        const bool outline = !mJudge.pointRegion && mJudge.mode == eSelectOutline;
        const float limit = Limit();
        bool any = false, allInside = true;
        float best = 2.0f;
        for (int i = 0; i < count; ++i)
        {
            float depth = 0.0f;
            const int place =
                Place(world, &prims.indices[static_cast<size_t>(i) * prims.size], prims.size, depth);
            if (place != eRegionInside)
                allInside = false;
            if (window && !allInside)
                return false;
            const bool met = outline ? place == eRegionCrossing : place != eRegionOutside;
            if (met && depth <= limit)
            {
                any = true;
                // A nearest-hit query goes on through all primitives: depths 0.6 and 0.3 give 0.3,
                // where another query would have stopped at 0.6.
                best = std::min(best, depth);
                // Without a depth to compare, the first meeting decides.
                if (!window && !mSC.ClosestHitOnly())
                    break;
            }
        }
        if (window ? !allInside : !any)
            return false;
        IIntersection* record = mHits->NewItemIntersection();
        if (!record)
            return false;
        // The instance index belongs to item records, so a record that does not offer that
        // interface goes without it.
        if (auto* itemRecord =
                static_cast<ItemIntersection*>(record->GetInterface(ItemIntersection::InterfaceID())))
            itemRecord->InstanceIndex(mInstance);
        return Report(record, window ? 0.0f : best);
    }

    // Makes one record per accepted triangle, numbered by its place in the decomposed list:
    // triangle 4 uses entries 12 to 14.
    bool FaceLevel(const std::vector<vec3<float>>& world, const Primitives& prims)
    {
        const int count = static_cast<int>(prims.indices.size()) / 3;
        bool made = false;
        for (int i = 0; i < count && !mStopped; ++i)
        {
            float depth = 0.0f;
            if (!mJudge.Accepts(Place(world, &prims.indices[static_cast<size_t>(i) * 3], 3, depth)))
                continue;
            if (depth > Limit())
                continue;
            IIntersection* record = mHits->NewFacetIntersection();
            if (!record)
                break;
            record->FacetIndex(i);
            record->Index(i);
            made |= Report(record, depth);
        }
        return made;
    }

    // Triangles are tested by their sides, a shared side once. Segments with a line mapping are
    // reported by source line instead, when the node state's flag asks for it.
    bool EdgeLevel(const std::vector<vec3<float>>& world, const Primitives& prims)
    {
        LineMappings* mapping =
            (mNS.Flags() & NodeState::kLineIndices) ? mGeometry->LineIndexMapping() : nullptr;
        if (mapping && prims.size == 2)
            return MappedEdges(world, prims, *mapping);
        // The distinct edges, in order of first appearance.
        std::vector<std::pair<uint32_t, uint32_t>> edges;
        std::set<std::pair<uint32_t, uint32_t>> seen;
        const size_t count = prims.indices.size() / static_cast<size_t>(prims.size);
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t* v = &prims.indices[i * static_cast<size_t>(prims.size)];
            const int sides = prims.size == 2 ? 1 : 3;
            for (int k = 0; k < sides; ++k)
            {
                // The modulo closes the triangle with side 2-0, and ordering the pair makes 1-2
                // and 2-1 the same edge. Triangles 0-1-2 and 2-1-3 so give five edges, not six.
                const uint32_t a = v[k], b = v[(k + 1) % prims.size];
                const std::pair<uint32_t, uint32_t> e{std::min(a, b), std::max(a, b)};
                if (seen.insert(e).second)
                    edges.push_back(e);
            }
        }
        bool made = false;
        for (size_t i = 0; i < edges.size() && !mStopped; ++i)
        {
            const uint32_t v[2] = {edges[i].first, edges[i].second};
            float depth = 0.0f;
            if (!mJudge.Accepts(Place(world, v, 2, depth)) || depth > Limit())
                continue;
            IIntersection* record = mHits->NewEdgeIntersection();
            if (!record)
                break;
            // The index counts distinct edges, rejected ones included, so it depends on the drawn
            // indices and not on the region.
            record->Index(static_cast<int>(i));
            if (auto* edge =
                    static_cast<EdgeIntersection*>(record->GetInterface(EdgeIntersection::InterfaceID())))
                edge->EdgeVertices(static_cast<int>(v[0]), static_cast<int>(v[1]));
            made |= Report(record, depth);
        }
        return made;
    }

    // Segments cut from source lines: each source line is reported once, by
    // its line index and source vertices. The node state's first list holds
    // the lines reported; in window mode the second list collects the lines
    // with a segment not inside, and the caller reports the others when the
    // run of geometries sharing the mapping ends.
    bool MappedEdges(const std::vector<vec3<float>>& world, const Primitives& prims,
                     const LineMappings& mapping)
    {
        // Segment i belongs to mapping record i, so the shorter of the two sets the count.
        const int count = std::min(static_cast<int>(prims.indices.size()) / 2, mapping.Count());
        const bool window = !mJudge.pointRegion && mJudge.mode == eSelectWindow;
        bool met = false;
        for (int i = 0; i < count && !mStopped; ++i)
        {
            float depth = 0.0f;
            const int place = Place(world, &prims.indices[static_cast<size_t>(i) * 2], 2, depth);
            const LineMappings::Record& r = mapping[i];
            if (window)
            {
                if (place != eRegionInside && !Contains(mNS.LineIndices(1), r.lineIndex))
                    mNS.LineIndices(1).Add(r.lineIndex);
                // Window mode makes no record here: a line can be judged only when all its
                // segments are known, so the result just tells that some segment was inside.
                met |= place == eRegionInside;
                continue;
            }
            // A line in the first list already has its record, so its further segments are passed
            // over.
            if (!mJudge.Accepts(place) || Contains(mNS.LineIndices(0), r.lineIndex))
                continue;
            met = true;
            IIntersection* record = mHits->NewEdgeIntersection();
            if (!record)
                break;
            record->Index(r.lineIndex);
            if (auto* edge =
                    static_cast<EdgeIntersection*>(record->GetInterface(EdgeIntersection::InterfaceID())))
                edge->EdgeVertices(std::min(r.sourceVertex0, r.sourceVertex1),
                                   std::max(r.sourceVertex0, r.sourceVertex1));
            mNS.LineIndices(0).Add(r.lineIndex);
            Report(record, depth);
        }
        return met;
    }

    bool VertexLevel(const std::vector<vec3<float>>& world, const Primitives& prims)
    {
        // Sorting brings equal indices together for unique, so a shared vertex gives one record:
        // 0, 1, 2, 2, 1, 3 becomes 0, 1, 2, 3.
        std::vector<uint32_t> vertices(prims.indices);
        std::sort(vertices.begin(), vertices.end());
        vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
        bool made = false;
        for (size_t i = 0; i < vertices.size() && !mStopped; ++i)
        {
            float depth = 0.0f;
            const uint32_t v = vertices[i];
            const int place = Place(world, &v, 1, depth);
            // A vertex either lies in the region or not: outline mode never
            // takes one.
            if (place == eRegionOutside || (!mJudge.pointRegion && mJudge.mode == eSelectOutline) || depth > Limit())
                continue;
            IIntersection* record = mHits->NewVertexIntersection();
            if (!record)
                break;
            record->Index(static_cast<int>(v));
            // The index is in range here, since Place calls a vertex beyond the positions outside
            // and the loop has then skipped it.
            record->IntersectionPoint(world[v]);
            made |= Report(record, depth);
        }
        return made;
    }

    const SelectionContext& mSC;
    NodeState& mNS;
    IRenderItem* mItem;
    IRenderGeom* mGeometry;
    IIntersectionList* mHits;
    ISelectionRegion& mRegion;
    bool mParallel;
    Judge mJudge;
    int mInstance = -1;
    bool mStopped = false;
};

// The first matrix acts before the second, which lets an instance be placed within its item. Null
// matrices are skipped, and the model positions stay intact for the next instance.
std::vector<vec3<float>> ToWorld(const std::vector<vec3<float>>& model, const ADevMatrix* first,
                                 const ADevMatrix* second)
{
    std::vector<vec3<float>> out(model);
    for (vec3<float>& p : out)
    {
        if (first)
            p = first->TransformPoint(p);
        if (second)
            p = second->TransformPoint(p);
    }
    return out;
}
} // namespace

// Positions that are missing or not stored as three or four floats give an empty result, with
// which selection finds no hit.
std::vector<vec3<float>> SimpleMesh::Positions() const
{
    std::vector<vec3<float>> out;
    if (!mVertices || !mVertices->VertexFormat())
        return out;
    const AVertexFormat* f = mVertices->VertexFormat();
    const int i = f->PositionElement();
    if (i < 0)
        return out;
    const VertexField& field = f->Field(i);
    if (field.type != eFieldFloat3 && field.type != eFieldFloat4)
        return out;
    // Held until the copy is done, so that a writer taking the same lock cannot change the stream
    // meanwhile.
    std::lock_guard guard(mVertices->Lock());
    const uint8_t* data = mVertices->StreamData(field.stream);
    if (!data)
        return out;
    const size_t stride = static_cast<size_t>(f->Stride(field.stream)) * 4;
    out.resize(static_cast<size_t>(mVertices->VertexCount()));
    for (size_t v = 0; v < out.size(); ++v)
    {
        float p[3];
        // Stride and offset are counted in floats, hence the factor 4: with a stride of 8 and an
        // offset of 3, vertex 2 is read at byte 64 + 12 = 76. Copying by memcpy asks no alignment
        // of the data.
        std::memcpy(p, data + v * stride + static_cast<size_t>(field.offset) * 4, sizeof(p));
        out[v] = {p[0], p[1], p[2]};
    }
    return out;
}

ENodeSelectionResult SimpleMesh::SelectTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns,
                                            Vyx::Objects::SharedMatrix* itemMatrix, Vyx::Objects::ALocale*,
                                            IRenderItem* item, IIntersectionList* hits)
{
    ISelectionRegion* region = dc.SelectionRegion();
    if (!region || !hits)
        return eSelectionMiss;
    const Primitives prims = Decompose(mType, DrawIndices());
    const std::vector<vec3<float>> world =
        ToWorld(Positions(), itemMatrix ? &itemMatrix->Matrix() : nullptr, nullptr);
    MeshTest test(dc, sc, ns, item, this, hits, *region);
    // The instance index is passed on from the node state, so a caller that draws this mesh as an
    // instance gets its own index back in the item record.
    return test.Run(world, prims, LevelFor(ns.SelectionLevel(), mType), ns.InstanceIndex()) ? eSelectionHit
                                                                                            : eSelectionMiss;
}

ENodeSelectionResult InstancedMesh::SelectTest(ADrawContext& dc, const SelectionContext& sc, NodeState& ns,
                                               Vyx::Objects::SharedMatrix* itemMatrix, Vyx::Objects::ALocale*,
                                               IRenderItem* item, IIntersectionList* hits)
{
    ISelectionRegion* region = dc.SelectionRegion();
    if (!region || !hits || !mInstances)
        return eSelectionMiss;
    const Primitives prims = Decompose(PrimitiveType(), DrawIndices());
    const std::vector<vec3<float>> model = Positions();
    const ESelectionLevel level = LevelFor(ns.SelectionLevel(), PrimitiveType());
    // One tester serves all instances, so a stop asked for during one of them ends the loop.
    MeshTest test(dc, sc, ns, item, this, hits, *region);
    bool hit = false;
    const int previous = ns.InstanceIndex();
    for (int j = 0; j < InstanceCount() && !test.Stopped(); ++j)
    {
        ADevMatrix instance;
        // This leaves the loop and not the method: earlier hits still count, and the node state's
        // instance index has to be restored below.
        if (!mInstances->InstanceMatrix(j, instance))
            break;
        // Set before the test so that a hit callback, which is given the node state, sees the
        // instance being tested.
        ns.InstanceIndex(j);
        hit |= test.Run(ToWorld(model, &instance, itemMatrix ? &itemMatrix->Matrix() : nullptr), prims, level,
                        j);
        // At object level one hit names the item.
        if (hit && level == eLevelObject && !sc.ClosestHitOnly())
            break;
    }
    ns.InstanceIndex(previous);
    return hit ? eSelectionHit : eSelectionMiss;
}

} // namespace Vyx::Devices
