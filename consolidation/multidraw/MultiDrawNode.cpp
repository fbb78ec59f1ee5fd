/*
 * Gives a multi-draw node its identity and flags and ends its mapping's life. Interface queries
 * pass from the node through its render base to the batch key, while realizing the node does
 * nothing unless a callback is installed.
 */
#include "consolidation/multidraw/MultiDrawNode.h"

#include "consolidation/bins/ConsolidationBinSupport.h"
#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/SourceMapping.h"
#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
namespace MultiDraw
{
MultiDrawNode::MultiDrawNode(BaseBucketKey* key) : mKey(key)
{
    SetFlags(ItemFlag::NoCulling | ItemFlag::Generated, true);
}

MultiDrawNode::~MultiDrawNode()
{
    if (SourceMapping* mapping = SourceMapping::Get(this, false))
    {
        // The entity link is cleared before the delete, so the base destructors that run
        // afterwards cannot reach a freed mapping.
        Entity(nullptr);
        delete mapping;
    }
}

Objects::UString* MultiDrawNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"MultiDrawNode");
    return id;
}

void* MultiDrawNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    if (id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    if (void* part = ARenderNode::GetInterface(id))
        return part;
    // The key is a plain pointer, so it must still exist whenever an id unknown to the node is
    // asked for.
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* MultiDrawNode::ClassName()
{
    return InterfaceID();
}

void MultiDrawNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                                Objects::IWorldIterator** it)
{
    if (mRealizationCB)
        mRealizationCB(dc, state, it, this);
}

void MultiDrawNode::InvalidateStyleAttachments()
{
    ConsolidationBinSupport::DropEdges(*this);
}
} // namespace MultiDraw
} // namespace Graphics
} // namespace Vyx
