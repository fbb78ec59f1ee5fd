/*
 * Tests the render items of a node against the selection region and adds the hits to the shared
 * intersection list. BeginPass reads the context and list under the same input names as the
 * culling and entity agents. Visit first fills the node's selection record with node, path, matrix
 * and inside flag, because the item tests and the hit builders read them from there. VisitItems
 * then walks the items: WholeItem records a hit without a geometric test, while other items go
 * through their geometry's SelectTest, with ReportMappedLines turning line mappings into edge
 * hits. A stop flag, a first hit that suffices or an aborting callback can end the traversal
 * between items.
 */
#include "picking/software/SWPickAgent.h"

#include <algorithm>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "core/states/CullState.h"
#include "core/states/TraversalState.h"
#include "picking/software/EntityAgent.h"
#include "picking/software/RegionCullingAgent.h"
#include "picking/software/SelectionCallback.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/LineMappings.h"
#include "platform/devices/selection/NodeState.h"
#include "platform/devices/selection/SelectionRegion.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/nodes/ATextNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// A bit of the context's intersectionPoint that asks for a division by w when the point is
// transformed. In SetIntersectionPoint a value of 1 leaves the region's point as it is, 2 uses
// TransformPoint, and 4 divides by w.
constexpr int kHomogeneousPoint = 0x4;

void AddInput(AAgent& agent, Objects::UString* name)
{
    if (auto* p = new (std::nothrow) Devices::AParameter(name, Devices::AParameter::ePointer))
    {
        p->IsDirty(true);
        if (!agent.Inputs().Add(p))
            p->Delete();
    }
}

// A linear scan, so the cost of ReportMappedLines grows with the square of the number of distinct
// lines.
bool Listed(Objects::ListOfInts& list, int value)
{
    for (int i = 0; i < list.Count(); ++i)
        if (list[i] == value)
            return true;
    return false;
}

// The two line-index lists belong to one visit.
struct LineListsScope
{
    Devices::NodeState& record;
    // Clears on entry too, so that indices already in the record cannot suppress lines of this
    // node.
    explicit LineListsScope(Devices::NodeState& r) : record(r)
    {
        record.LineIndices(0).Clear();
        record.LineIndices(1).Clear();
    }
    // Runs on every way out of the visit, aborts included, so no index reaches the next user of
    // the record.
    ~LineListsScope()
    {
        record.LineIndices(0).Clear();
        record.LineIndices(1).Clear();
    }
};

// The item's matrix, held while the item is tested.
struct HeldMatrix
{
    // Declared inside the item loop, so the matrix is let go at the end of each item's turn, after
    // its test and line report.
    Objects::AutoPtr<Objects::SharedMatrix> matrix;
    explicit HeldMatrix(Objects::SharedMatrix* m) : matrix(m) {}
};
} // namespace

SWPickAgent::SWPickAgent()
{
    AddInput(*this, RegionCullingAgent::SelectionContextName());
    AddInput(*this, EntityAgent::IntersectionListName());
}

SWPickAgent::SWPickAgent(const SWPickAgent& other)
    : AAgent(other), mContext(other.mContext), mList(other.mList)
{
}

// Copies the bare pointers to the query's context and list; BeginPass replaces them with what the
// inputs hold.
SWPickAgent& SWPickAgent::operator=(const SWPickAgent& other)
{
    AAgent::operator=(other);
    mContext = other.mContext;
    mList = other.mList;
    return *this;
}

bool SWPickAgent::BeginPass(Devices::ADrawContext&, Objects::IWorld*, bool)
{
    Devices::AParameter* context = Inputs()[RegionCullingAgent::SelectionContextName()];
    Devices::AParameter* list = Inputs()[EntityAgent::IntersectionListName()];
    mContext = context ? static_cast<Devices::SelectionContext*>(context->AsPointer()) : nullptr;
    mList = list ? static_cast<Devices::IIntersectionList*>(list->AsPointer()) : nullptr;
    return false;
}

// Reads the context and list without a check, so it may be called only after Visit has found both
// set.
bool SWPickAgent::Stops(const Devices::NodeState& record) const
{
    return (record.Flags() & Devices::NodeState::kStop) ||
           (mContext->stopAfterFirstHit && mList->Count() >= 1);
}

EAgentControl SWPickAgent::Visit(Devices::ADrawContext& dc, TraversalState* state, Objects::IWorldIterator**)
{
    Objects::ISpatialNode* spatial = state->SpatialNode();
    ARenderNode* node = state->RenderNode();
    if (!spatial || !node || spatial->SpatialCell() || !node->IsOriginal())
        return eSkipAgents;
    Devices::NodeState* record = state->SelectionState();
    if (!record || !mContext || !mList)
        return eContinue;
    // Text is hit as a whole, by its own test at object level; its glyph
    // quads are no faces, edges or points of the scene (as on the hardware
    // road).
    if (!(record->SelectionLevel() & Devices::eLevelObject) && node->GetInterface(Text::ATextNode::InterfaceID()))
        return eContinue;
    // Must precede the item tests: WholeItem and ReportMappedLines copy the hit node from the
    // record.
    record->HitNode(static_cast<Objects::ARefCounted*>(node));
    // The record names the state's path and matrix. The matrix is taken
    // whenever it differs too: a record inherited from the parent would
    // otherwise name the parent's matrix for nodes reached without paths.
    if (record->Path() != static_cast<Objects::ARefCounted*>(state->Path()) ||
        record->WorldMatrix() != state->WorldMatrix())
        record->Path(state->Path(), state->WorldMatrix());
    // Carries the culling agent's verdict into the record, where VisitItems reads it. The flag is
    // added to the others, so a stop flag already there survives.
    if (state->CullingState() & CullState::Inside)
        record->Flags(record->Flags() | Devices::NodeState::kInside);
    // Has to live across VisitItems, which fills and reads the lists during its loop.
    LineListsScope lists(*record);
    return VisitItems(dc, state, *record);
}

EAgentControl SWPickAgent::VisitItems(Devices::ADrawContext& dc, TraversalState* state,
                                      Devices::NodeState& record)
{
    Devices::ListOfRenderables& items = state->RenderItems();
    // Read once, so the item list must not shrink while the items are tested.
    const int count = items.Count();
    const bool objectLevel = (record.SelectionLevel() & Devices::eLevelObject) != 0;
    for (int i = 0; i < count; ++i)
    {
        Devices::IRenderItem* item = items[i];
        if (!item || item->Unselectable())
            continue;
        Devices::IRenderGeom* geometry = item->RenderGeometry();
        // A whole-item hit stands for what lies inside the region, which
        // outline-only selection does not ask for.
        if ((record.Flags() & Devices::NodeState::kInside) && objectLevel && !mContext->wholeNode &&
            mContext->mode != Devices::eSelectOutline)
        {
            // The first selectable item stands for the whole node. With items A, B and C where A
            // is unselectable, B is recorded and C is not looked at. This comes before the
            // geometry check, so an item without geometry can be recorded as well.
            WholeItem(dc, state, record, item, geometry);
            break;
        }
        if (!geometry || geometry->PrimitiveCount() < 1 || geometry->PrimitiveType() == 0)
            continue;
        HeldMatrix matrix(state->GetItemMatrix(*item));
        Devices::LineMappings* mapping = geometry->LineIndexMapping();
        // Kept so that restore can undo the line-index flag, which is switched on below just for
        // geometries that have a mapping.
        const uint8_t before = record.Flags();
        if (!(before & Devices::NodeState::kLineIndices) && mapping)
            record.Flags(before | Devices::NodeState::kLineIndices);
        const int result = geometry->SelectTest(dc, *mContext, record, matrix.matrix.Get(),
                                                state->WorldLocale(), item, mList);
        // Puts back the line-index bit alone. Writing the whole of `before` would lose a stop flag
        // set during the test, and Stops would not see it.
        auto restore = [&record, before]()
        {
            record.Flags(static_cast<uint8_t>((record.Flags() & ~Devices::NodeState::kLineIndices) |
                                              (before & Devices::NodeState::kLineIndices)));
        };
        // One hit is enough at object level, so the remaining items are not tested. The break
        // bypasses the restore further down, hence the one here.
        if (objectLevel && result == Devices::eSelectionHit)
        {
            restore();
            break;
        }
        // Asks for the flag as it stood during the test, so this has to come before restore.
        if ((record.Flags() & Devices::NodeState::kLineIndices) && !objectLevel)
        {
            // Consecutive geometries cut from one source are reported
            // together, after the last of them.
            Devices::IRenderItem* next = i + 1 < count ? items[i + 1] : nullptr;
            Devices::IRenderGeom* nextGeometry = next ? next->RenderGeometry() : nullptr;
            Devices::LineMappings* nextMapping = nextGeometry ? nextGeometry->LineIndexMapping() : nullptr;
            // Key 0 never joins a run. For three tested items with source keys 5, 5 and 7, the
            // first waits, the second reports because 7 follows, and the third reports because
            // nothing follows. With keys 0 and 0 each reports by itself.
            const bool runGoesOn = mapping && nextMapping && mapping->SourceKey() != 0 &&
                                   nextMapping->SourceKey() == mapping->SourceKey();
            if (!runGoesOn)
                ReportMappedLines(state, record, item, geometry);
        }
        restore();
        // A miss is what the callback is asked about; a hit goes straight to the stop conditions.
        if (result == Devices::eSelectionMiss && SelectionCallbackAborts(mContext))
            return eAbort;
        if (Stops(record))
            return eAbort;
    }
    return eContinue;
}

// Makes one edge hit per source line, however many mapping records the line has, and only for
// window selection; in other modes it just empties both lists. Records with line indices 4, 4 and
// 9 give two hits, the one for 4 taking its vertices from the first record.
void SWPickAgent::ReportMappedLines(TraversalState* state, Devices::NodeState& record,
                                    Devices::IRenderItem* item, Devices::IRenderGeom* geometry)
{
    record.LineIndices(0).Clear();
    Devices::LineMappings* mapping = geometry ? geometry->LineIndexMapping() : nullptr;
    if (mContext->mode == Devices::eSelectWindow && mapping)
    {
        // Not cleared on entry: lines already listed count as reported and are skipped.
        Objects::ListOfInts& done = record.LineIndices(1);
        for (int k = 0; k < mapping->Count(); ++k)
        {
            const Devices::LineMappings::Record& line = (*mapping)[k];
            if (Listed(done, line.lineIndex))
                continue;
            Devices::IIntersection* hit = mList->NewEdgeIntersection();
            // Leaves the loop rather than the method, so the list of reported lines is still
            // cleared below.
            if (!hit)
                break;
            Objects::AutoPtr<Devices::IIntersection> hold(hit);
            hit->Index(line.lineIndex);
            // The vertices go in ascending order, so an edge reads the same whichever way it was
            // drawn: 12 and 7 are stored as 7 and 12.
            if (auto* edge = static_cast<Devices::EdgeIntersection*>(
                    hit->GetInterface(Devices::EdgeIntersection::InterfaceID())))
                edge->EdgeVertices(std::min(line.sourceVertex0, line.sourceVertex1),
                                   std::max(line.sourceVertex0, line.sourceVertex1));
            hit->HitNode(record.HitNode());
            hit->HitPath(state->Path());
            hit->WorldMatrix(state->WorldMatrix());
            hit->HitGeom(geometry);
            hit->HitItem(item);
            mList->Add(hit);
            hit->CheckOnHitCB(*mContext, record);
            // Listed only once its hit is in the intersection list, so that later records of the
            // same line are passed over.
            done.Add(line.lineIndex);
        }
    }
    record.LineIndices(1).Clear();
}

// Records the item as hit without testing its geometry, once per instance for an instanced mesh. A
// mesh with 3 instances gives hits with indices 0, 1 and 2, one with none gives no hit, and any
// other item gives a single hit without an instance index.
void SWPickAgent::WholeItem(Devices::ADrawContext& dc, TraversalState*, Devices::NodeState& record,
                            Devices::IRenderItem* item, Devices::IRenderGeom* geometry)
{
    auto* instanced = geometry ? static_cast<Devices::InstancedMesh*>(
                                     geometry->GetInterface(Devices::InstancedMesh::InterfaceID()))
                               : nullptr;
    const int instances = instanced ? instanced->InstanceCount() : 1;
    const int pointKind = mContext->intersectionPoint & 0xF;
    for (int j = 0; j < instances; ++j)
    {
        Devices::IIntersection* hit = mList->NewItemIntersection();
        if (!hit)
            return;
        Objects::AutoPtr<Devices::IIntersection> hold(hit);
        hit->HitItem(item);
        hit->HitGeom(geometry);
        hit->HitNode(record.HitNode());
        hit->HitPath(record.Path());
        hit->WorldMatrix(record.WorldMatrix());
        if (instanced)
        {
            // Set before the intersection point is asked for, since the region is handed this
            // record and can tell the instance from it.
            record.InstanceIndex(j);
            if (auto* itemHit = static_cast<Devices::ItemIntersection*>(
                    hit->GetInterface(Devices::ItemIntersection::InterfaceID())))
                itemHit->InstanceIndex(j);
        }
        // The point is set before the hit enters the list and before the callback, so both receive
        // a complete hit.
        if (pointKind != 0)
            SetIntersectionPoint(dc, record, geometry, *hit);
        mList->Add(hit);
        hit->CheckOnHitCB(*mContext, record);
    }
}

// Without a region the hit's point is left untouched. If no transform matrix can be made, the
// point is stored as the region gave it.
void SWPickAgent::SetIntersectionPoint(Devices::ADrawContext& dc, Devices::NodeState& record,
                                       Devices::IRenderGeom* geometry, Devices::IIntersection& hit) const
{
    Devices::ISelectionRegion* region = dc.SelectionRegion();
    if (!region)
        return;
    vec3<float> p = region->GetIntersectionPoint(geometry, record);
    if ((mContext->intersectionPoint & 0xF) > 1)
        if (Objects::SharedMatrix* made = region->ComputeTransformMatrix(*mContext, dc, nullptr))
        {
            // Owns the matrix for as long as the reference `m` below is in use.
            Objects::AutoPtr<Objects::SharedMatrix> hold(made);
            const Objects::ADevMatrix& m = made->Matrix();
            if (mContext->intersectionPoint & kHomogeneousPoint)
            {
                // The point is a row vector, with the translation in row 3 of the matrix. A result
                // of x 2, y 4, z 1 and w 2 becomes (1, 2, 0.5); with w 0 the undivided x, y and z
                // are kept, which avoids a division by zero.
                const float x = p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0);
                const float y = p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1);
                const float z = p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2);
                const float w = p.x * m(0, 3) + p.y * m(1, 3) + p.z * m(2, 3) + m(3, 3);
                p = w != 0.0f ? vec3<float>{x / w, y / w, z / w} : vec3<float>{x, y, z};
            }
            else
                p = m.TransformPoint(p);
        }
    hit.IntersectionPoint(p);
}
} // namespace Graphics
} // namespace Vyx
