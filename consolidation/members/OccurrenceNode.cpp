/*
 * Gives an occurrence node its item flags and its interface answers; the rest comes from
 * AOccurrenceNode.
 */
#include "consolidation/members/OccurrenceNode.h"

namespace Vyx
{
namespace Graphics
{
OccurrenceNode::OccurrenceNode(TraversalState& state) : AOccurrenceNode(state)
{
    // Without a source node the flags stay as the base constructor left them, and Generated is not
    // set.
    if (ARenderNode* source = RenderNode())
        ItemFlags(source->ItemFlags() | ItemFlag::Generated);
}

OccurrenceNode::OccurrenceNode(OccurrenceNode& other)
    : AOccurrenceNode(other), NetObjectCountImpl<OccurrenceNode>(other)
{
}

OccurrenceNode& OccurrenceNode::operator=(OccurrenceNode& other)
{
    AOccurrenceNode::operator=(other);
    return *this;
}

Objects::UString* OccurrenceNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"LODConsolidation.OccurrenceNode");
    return id;
}

void* OccurrenceNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The cast makes the untyped pointer address the AOccurrenceNode part, which is what a caller
    // asking for that id casts to.
    if (id == AOccurrenceNode::InterfaceID())
        return static_cast<AOccurrenceNode*>(this);
    return ARenderNode::GetInterface(id);
}

Objects::UString* OccurrenceNode::ClassName()
{
    return InterfaceID();
}
} // namespace Graphics
} // namespace Vyx
