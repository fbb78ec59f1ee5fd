// Filing, removal, repair and bookkeeping of a consolidation bin; the merging
// itself is in ConsolidationBinMerge.cpp.

#include "consolidation/bins/ConsolidationBin.h"

#include "consolidation/bins/ConsolidationBinIterator.h"
#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/ConsolidatedNode.h"
#include "consolidation/members/NonConsolidatedNode.h"
#include "consolidation/members/OccurrenceNode.h"
#include "consolidation/members/SourceMapping.h"
#include "consolidation/multidraw/MultiDrawBatch.h"
#include "core/states/TraversalState.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/UberAdvancedMaterialEffectInstance.h"
#include "platform/devices/meshes/ConsolidateableGeom.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
using namespace ConsolidationBinSupport;

// The multi-draw option is read once, here, so a later change of the option does not reach a bin
// that already exists. A null world is accepted and leaves multi-draw off for the bin's whole
// life.
ConsolidationBin::ConsolidationBin(LODConsolidatedWorld* world)
    : mWorld(world), mMultiDrawEnabled(world && world->ConsolidationOption()->EnableMultiDraw())
{
}

ConsolidationBin::~ConsolidationBin()
{
    // The mappings must forget the bin while its lists still name the nodes that lead to them, so
    // Clear comes first; the key is owned and goes last.
    Clear();
    if (mKey)
        mKey->Delete();
}

Objects::UString* ConsolidationBin::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationBin");
    return id;
}

void* ConsolidationBin::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IBaseInterface::GetInterface(id);
}

Objects::UString* ConsolidationBin::ClassName()
{
    return InterfaceID();
}

unsigned long long ConsolidationBin::WorldID() const
{
    return ConsolidationMapping::IdOf(mWorld);
}

// Answers null for a null node, which does happen: Consolidate leaves the node of a source record
// empty when the source lies in a spatial cell, and Clear passes such records on.
ConsolidationMapping* ConsolidationBin::MappingOf(ARenderNode* node) const
{
    if (!node)
        return nullptr;
    // A node the bin made for an unmerged item stands for the source its one
    // record names (and holds): that source's own chain is asked, so that a
    // mapping the source no longer carries is never reached.
    if (node->GetAttachment(ConsolidationMapping::InterfaceID()))
        if (SourceMapping* sources = SourceMapping::Get(node, false); sources && !sources->Sources().empty())
            node = sources->Sources()[0].node.Get();
    return ConsolidationMapping::GetFromNode(node, WorldID());
}

void ConsolidationBin::AddUnconsolidatedItem(ARenderNode* node)
{
    (void)mUnconsolidated.Add(node);
    mSorted = false;
}

void ConsolidationBin::RemoveUnconsolidatedItem(ARenderNode* node)
{
    (void)mUnconsolidated.Remove(node);
    mSorted = false;
}

// The iterator is newly allocated and belongs to the caller, who ends it with Delete. Both
// arguments are ignored.
Objects::IWorldIterator* ConsolidationBin::GetIterator(const Devices::ADrawContext&, bool)
{
    return new ConsolidationBinIterator(this);
}

void ConsolidationBin::ResetIterator(Objects::IWorldIterator* iterator)
{
    // The cast is unchecked: the iterator must be one that GetIterator of a ConsolidationBin made.
    // Null is ignored.
    if (iterator)
        static_cast<ConsolidationBinIterator*>(iterator)->Reset(this);
}

void ConsolidationBin::Key(BaseBucketKey* key)
{
    // The bin owns its key, so a replaced key is deleted. Setting the same key again must not
    // delete it, or mKey would point to a deleted key.
    if (mKey && mKey != key)
        mKey->Delete();
    mKey = key;
}

bool ConsolidationBin::IsEmpty()
{
    // Queued states count too: a bin whose items all still wait for Consolidate is not empty.
    return mUnconsolidated.Count() == 0 && mPending.Count() == 0 && mConsolidated.Count() == 0;
}

bool ConsolidationBin::SupportMultiDraw() const
{
    // The tests need a key with an effect; without a key the effect is null and the key's type is
    // never read. Only the low twelve bits of the type are compared, so 0x1004 passes as 4 while 5
    // does not.
    Devices::EffectInstance* effect = mKey ? mKey->EffectInst() : nullptr;
    return mMultiDrawEnabled && effect &&
           effect->GetInterface(Devices::UberAdvancedMaterialEffectInstance::InterfaceID()) &&
           (static_cast<unsigned>(mKey->PrimitiveType()) & 0xFFF) == 4;
}

// Looks only at the state's first render item. Without a world, transparent effects are refused
// and no primitive limit applies.
bool ConsolidationBin::CanBeConsolidated(Devices::ADrawContext& dc, TraversalState& state)
{
    if (state.RenderItems().Count() < 1)
        return false;
    ARenderNode* node = state.RenderNode();
    if (node && node->Test(ItemFlag::AlreadyConsolidated))
        return false;
    Devices::IRenderItem* item = state.RenderItems()[0];
    if (!item)
        return false;
    Devices::EffectInstance* effect = item->EffectInst();
    if (effect && !(mWorld && mWorld->ConsolidateTransparentObjects()) &&
        effect->IsTransparent(dc, state.ExtraColorAndAlpha()))
        return false;
    Devices::IRenderGeom* geometry = item->RenderGeometry();
    if (!geometry)
        return false;
    if (mWorld && geometry->PrimitiveCount() > mWorld->ConsolidationOption()->MaxPrimitiveCount())
        return false;
    if (!geometry->CanConsolidatePrimitiveType() || !Consolidateable(geometry))
        return false;
    return !item->RenderHidden();
}

bool ConsolidationBin::Add(Devices::ADrawContext& dc, TraversalState* state, ConsolidationMapping* mapping)
{
    if (!state || !mapping || state->RenderItems().Count() < 1 || !state->RenderItems()[0])
        return false;
    // A state the queue cannot take falls through to KeepUnmerged, so its item is still drawn, by
    // itself.
    if (CanBeConsolidated(dc, *state) && mPending.Add(state))
    {
        mNeedsConsolidation = true;
        return true;
    }
    KeepUnmerged(*state, mapping);
    state->Delete();
    mSorted = false;
    return false;
}

// Builds the node in three stages: drawing settings from the key, then matrix and local settings
// from the source or the state, then the links that let MappingOf and Remove find it again. The
// caller keeps the state and disposes of it: Add deletes it at once, while Consolidate leaves it
// to the clearing of the queue.
void ConsolidationBin::KeepUnmerged(TraversalState& state, ConsolidationMapping* mapping)
{
    Devices::IRenderItem* item = state.RenderItems()[0];
    ARenderNode* recorded = state.RenderNode();
    ARenderNode* source = SourceOf(recorded);
    Objects::AutoPtr<NonConsolidatedNode> node = new NonConsolidatedNode(mKey);
    if (!node.Get())
        return;
    if (mKey)
    {
        node->SetFlags(ItemFlag::NoCastShadow, !mKey->CastShadow());
        node->SetFlags(ItemFlag::NoReceiveShadow, !mKey->ReceiveShadow());
        node->SetFlags(ItemFlag::NoRasterOcclusion, !mKey->RasterOcclusion());
    }
    node->SetFlags(ItemFlag::Instancing, false);
    node->RenderItem(item);
    if (Devices::IConsolidateableGeom* geometry = Consolidateable(item->RenderGeometry()))
        if (Devices::AVertexBuffer* vertices = geometry->SafeVertexBuffer())
            vertices->State(vertices->State() & ~kUploadedState);
    if (mWorld)
        (void)mWorld->UpdateResolvedNode(node.Get(), &state, mKey, item);

    // The node gets a matrix here only when the state has one and the item follows its parent;
    // otherwise the node's matrix is left as it is.
    Objects::SharedMatrix* stateMatrix = state.WorldMatrix();
    if (stateMatrix && !item->IgnoreParentTransform())
    {
        Objects::SharedMatrix* nodeMatrix = source ? source->WorldMatrix() : nullptr;
        Objects::SharedMatrix* itemMatrix = item->WorldMatrix();
        // The matrices are compared by address, not by value. Suppose the shared item and node
        // matrix moves by 3 along x and the state's by 10: the relative matrix moves by 7, and
        // item and node together give 3 + 7 = 10. With the state's matrix as it stands the item
        // would land at 13.
        if (stateMatrix != nodeMatrix && nodeMatrix == itemMatrix && itemMatrix)
        {
            // The item already carries the node's matrix: the node's own
            // matrix takes it out again.
            Objects::AutoPtr<Objects::SharedMatrix> relative =
                new Objects::SharedMatrix(Objects::ADevMatrix::Multiply(
                    Objects::ADevMatrix::Invert(itemMatrix->Matrix()), stateMatrix->Matrix()));
            node->WorldMatrix(relative.Get(), true);
        }
        else
            node->WorldMatrix(stateMatrix, true);
    }
    node->Locale(state.WorldLocale());
    // A setting the source carries itself, as its flag tells, wins over the one the state passes
    // down. The style below has no such fallback: without the flag it is not set here.
    if (source && source->Test(ItemFlag::HasGraphicScheme))
        node->LocalGraphicScheme(source->LocalGraphicScheme());
    else
        node->LocalGraphicScheme(state.LocalGraphicScheme());
    if (source && source->Test(ItemFlag::HasShaderStageSet))
        node->LocalShaderStageSet(source->LocalShaderStageSet());
    else
        node->LocalShaderStageSet(state.LocalShaderStageSet());
    node->Priority(source && source->Test(ItemFlag::HasPriority) ? source->Priority()
                                                                 : state.DepthPriority());
    if (source && source->Test(ItemFlag::HasStyle))
        node->Style(source->GetAttachmentRefCountedData(ARenderNode::StyleGraphID()));
    node->SetFlags(ItemFlag::Generated, true);

    (void)mUnconsolidated.Add(node.Get());
    if (mapping)
    {
        (void)mapping->AddUnconsolidatedItem(node.Get());
        // The attachment is what MappingOf checks to recognise a node made here; it then follows
        // the single source record added below to the source's own mapping.
        node->AddAttachment(ConsolidationMapping::InterfaceID(), mapping);
    }

    if (SourceMapping* sources = SourceMapping::Get(node.Get(), true))
    {
        ConsolidationSource record;
        record.node = recorded;
        record.item = item;
        (void)sources->Add(record);
    }
}

void ConsolidationBin::RemoveFromMapping(ARenderNode* node)
{
    if (ConsolidationMapping* mapping = MappingOf(node))
        mapping->RemoveBin(this);
}

void ConsolidationBin::Clear()
{
    // Each list is walked before any is cleared, because the nodes in them are the way to the
    // mappings that still name this bin.
    for (int i = 0; i < mUnconsolidated.Count(); ++i)
        RemoveFromMapping(mUnconsolidated[i]);
    for (int i = 0; i < mConsolidated.Count(); ++i)
        if (SourceMapping* sources = SourceMapping::Get(mConsolidated[i], false))
            for (ConsolidationSource& s : sources->Sources())
                RemoveFromMapping(s.node.Get());
    for (int i = 0; i < mPending.Count(); ++i)
        if (TraversalState* state = mPending[i])
            RemoveFromMapping(state->RenderNode());
    mUnconsolidated.Clear();
    mConsolidated.Clear();
    mPending.Clear();
    mSorted = true;
}

void ConsolidationBin::MakeEmpty()
{
    // Unlike Clear, this leaves the mappings untouched: they may still refer to the bin
    // afterwards.
    mUnconsolidated.Clear();
    mConsolidated.Clear();
    mPending.Clear();
}

void ConsolidationBin::Remove(ARenderNode* node)
{
    if (!node)
        return;
    ConsolidationMapping* mapping = ConsolidationMapping::GetFromNode(node, WorldID());
    if (!mapping)
        return;
    // A state still queued for the node would merge it after its removal.
    for (int i = mPending.Count() - 1; i >= 0; --i)
    {
        TraversalState* state = mPending[i];
        if (state && state->RenderNode() == node)
        {
            // The state is taken out before it is deleted, and the backward walk keeps the indices
            // still to come valid.
            mPending.RemoveAt(i);
            state->Delete();
        }
    }
    if (mapping->IsConsolidated())
    {
        if (mUsedByMultiDraw && mMultiDrawBatch)
            mMultiDrawBatch->Remove(node);
        for (int i = 0; i < mConsolidated.Count(); ++i)
        {
            auto* merged = static_cast<GeometryNode*>(mConsolidated[i].Get());
            SourceMapping* sources = SourceMapping::Get(merged, false);
            if (!sources)
                continue;
            // Restore runs while the record of the node is still there; Remove then drops it.
            sources->Restore(merged, node, true);
            if (sources->Remove(node))
            {
                RegisterBaseData(*merged);
                DropEdges(*merged);
                // The index buffer is not rewritten here. The mark lets several removals share one
                // rewrite, done by UpdateConsolidation or by the next FindConsolidationNode.
                mNodesIntact = false;
            }
        }
        ListOfItems& items = mapping->UnconsolidatedItems();
        if (items.Count() == 0)
            return;
        for (int i = 0; i < items.Count(); ++i)
            (void)mUnconsolidated.Remove(items[i]);
    }
    else if (mapping->IsResolved())
    {
        ListOfItems& items = mapping->UnconsolidatedItems();
        for (int i = 0; i < items.Count(); ++i)
            (void)mUnconsolidated.Remove(items[i]);
    }
    else
        (void)mUnconsolidated.Remove(node);
    mSorted = false;
}

bool ConsolidationBin::UpdateConsolidation()
{
    // False means that no merged node lost a source since the last repair; otherwise one pass goes
    // over all of them and the mark is set again.
    if (mNodesIntact)
        return false;
    RepairNodes(nullptr);
    mNodesIntact = true;
    return true;
}

void ConsolidationBin::RepairNodes(GeometryNode* keep)
{
    // A null keep spares no node. Going backwards lets RemoveAt drop a node without the walk
    // skipping another.
    for (int i = mConsolidated.Count() - 1; i >= 0; --i)
    {
        auto* merged = static_cast<GeometryNode*>(mConsolidated[i].Get());
        if (merged == keep)
            continue;
        SourceMapping* sources = SourceMapping::Get(merged, false);
        if (!sources || sources->IsConsolidationValid())
            continue;
        mUpdated = true;
        if (!CompactIndices(merged))
            mConsolidated.RemoveAt(i);
    }
}

uint64_t ConsolidationBin::SizeofConsolidatedItems(Devices::EMemoryScope scope)
{
    if (scope != Devices::eMemoryScopeSystem && scope != Devices::eMemoryScopeDevice)
    {
        Objects::ObjModel::Warning(u"Invalid scope for statistics.");
        return 0;
    }
    uint64_t size = 0;
    if (scope == Devices::eMemoryScopeSystem)
        for (int i = 0; i < mUnconsolidated.Count(); ++i)
            if (!mUnconsolidated[i]->Test(ItemFlag::NotDrawn | ItemFlag::AlreadyConsolidated))
                size += 120;
    for (int i = 0; i < mConsolidated.Count(); ++i)
    {
        SourceMapping* sources = SourceMapping::Get(mConsolidated[i], false);
        if (!sources)
            continue;
        for (ConsolidationSource& s : sources->Sources())
        {
            Devices::IRenderItem* item = s.item.Get();
            Devices::IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr;
            Devices::IConsolidateableGeom* consolidateable = Consolidateable(geometry);
            Devices::AVertexBuffer* vertices =
                consolidateable ? consolidateable->SafeVertexBuffer() : nullptr;
            Devices::AIndexBuffer* indices = consolidateable ? consolidateable->SafeIndexBuffer() : nullptr;
            if (scope == Devices::eMemoryScopeDevice)
            {
                size += GeometryMemory(vertices, indices, true);
                continue;
            }
            size += 120;
            if (item && item->WorldMatrix())
                size += 96;
            if (vertices)
            {
                auto* set = static_cast<Devices::VertexBufferSet*>(
                    vertices->GetInterface(Devices::VertexBufferSet::InterfaceID()));
                // For a source with a matrix, a two-stream VertexBufferSet, indices and a
                // SimpleMesh, the fixed part is 120 + 96 + (216 + 192) + 384 + 144 = 1152, and
                // GeometryMemory adds to that.
                size += set ? 216 + 96 * static_cast<uint64_t>(set->StreamCount()) : 96;
            }
            if (indices)
                size += 384;
            if (geometry)
                size += geometry->GetInterface(Devices::SimpleMesh::InterfaceID()) ? 104 + 40 : 24;
            size += GeometryMemory(vertices, indices, false);
        }
    }
    return size;
}
} // namespace Graphics
} // namespace Vyx
