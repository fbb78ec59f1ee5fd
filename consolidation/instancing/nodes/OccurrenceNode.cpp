#include "consolidation/instancing/nodes/OccurrenceNode.h"

#include "core/nodes/ItemFlags.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
OccurrenceNode::OccurrenceNode(TraversalState& state) : AOccurrenceNode(state)
{
    if (ARenderNode* source = RenderNode())
        ItemFlags(source->ItemFlags() | ItemFlag::Instancing);
}

OccurrenceNode::~OccurrenceNode()
{
    ClearBins();
}

Objects::UString* OccurrenceNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Instancing.OccurrenceNode");
    return id;
}

void* OccurrenceNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return AOccurrenceNode::GetInterface(id);
}

Objects::UString* OccurrenceNode::ClassName()
{
    return InterfaceID();
}

void OccurrenceNode::AddBin(AOccurrenceItemBin* bin)
{
    if (bin && !mBins.Contains(bin))
        mBins.Add(bin);
}

void OccurrenceNode::RemoveBin(AOccurrenceItemBin* bin)
{
    const int i = mBins.IndexOf(bin);
    if (i >= 0)
        mBins.RemoveAt(i);
}

void OccurrenceNode::ClearBins()
{
    mBins.Clear();
}

void OccurrenceNode::AddUninstancedItem(GeometryNode* item)
{
    if (item)
        mUninstancedItems.Add(item);
}

void OccurrenceNode::RemoveUninstancedItem(GeometryNode* item)
{
    const int i = mUninstancedItems.IndexOf(item);
    if (i >= 0)
        mUninstancedItems.RemoveAt(i);
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
