/*
 * Implements the node that draws a merged mesh. It owns the SourceMapping set as its entity,
 * passes interface requests it cannot answer on to its bucket key, and leaves realization to a
 * callback.
 */
#include "consolidation/members/ConsolidatedNode.h"

#include "consolidation/keys/BaseBucketKey.h"
#include "consolidation/members/SourceMapping.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The entity of a merged node, when it is a SourceMapping.
SourceMapping* OwnMapping(ARenderNode& node)
{
    Objects::IBaseInterface* entity = node.Entity();
    return entity ? static_cast<SourceMapping*>(entity->GetInterface(SourceMapping::InterfaceID())) : nullptr;
}
} // namespace

ConsolidatedNode::ConsolidatedNode(BaseBucketKey* key) : mKey(key) {}

ConsolidatedNode::~ConsolidatedNode()
{
    if (SourceMapping* mapping = OwnMapping(*this))
    {
        // Detached before the delete, so that the node never refers to a mapping that is gone.
        Entity(nullptr);
        delete mapping;
    }
}

Objects::UString* ConsolidatedNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidatedNode");
    return id;
}

void* ConsolidatedNode::GetInterface(Objects::UString* id)
{
    // The cast fixes which base the untyped pointer addresses: a caller must cast the result back
    // to GeometryNode and to nothing else.
    if (id == InterfaceID() || id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    if (void* part = ARenderNode::GetInterface(id))
        return part;
    return mKey ? mKey->GetInterface(id) : nullptr;
}

Objects::UString* ConsolidatedNode::ClassName()
{
    return InterfaceID();
}

void ConsolidatedNode::RealizeNode(Devices::ADrawContext& dc, TraversalState& state,
                                   Objects::IWorldIterator** it)
{
    if (mRealizationCB)
        mRealizationCB(dc, state, it, this);
}
} // namespace Graphics
} // namespace Vyx
