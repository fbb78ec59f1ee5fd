/*
 * Measures the LOD box of a cell's text members on demand and keeps it until the membership
 * changes. AddNode and RemoveNode pass the change to the base class and mark the box stale; the
 * next LODBox call either checks the pending members against the kept box or scans the whole
 * member range. The returned pointer belongs to this node: later calls may overwrite the box or
 * delete it.
 */
#include "consolidation/lod/nodes/TextLODConsolidationNode.h"

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "core/nodes/ItemFlags.h"
#include "pipeline/agents/AAgent.h"

#include <algorithm>

namespace Vyx
{
namespace Graphics
{
namespace
{
Objects::SBox3 BoxOf(ARenderNode* node)
{
    if (const Objects::SBox3* box = node->LODBox())
        return *box;
    return node->WorldBox();
}
} // namespace

TextLODConsolidationNode::TextLODConsolidationNode(LODConsolidationCell* cell) : LODConsolidationNode(cell)
{
    SetFlags(ItemFlag::NoCulling, false);
}

TextLODConsolidationNode::~TextLODConsolidationNode()
{
    delete mLODBoxCache;
}

Objects::UString* TextLODConsolidationNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextLODConsolidationNode");
    return id;
}

void* TextLODConsolidationNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return LODConsolidationNode::GetInterface(id);
}

Objects::UString* TextLODConsolidationNode::ClassName()
{
    return InterfaceID();
}

int TextLODConsolidationNode::CellMemberCount()
{
    return mCell ? mCell->TextNodeCount() : 0;
}

void TextLODConsolidationNode::AddNode(ARenderNode* node)
{
    LODConsolidationNode::AddNode(node);
    mLODBoxValid = false;
}

void TextLODConsolidationNode::RemoveNode(ARenderNode* node)
{
    // Asked before the base call, which may take the node off the pending list.
    const bool wasPending = node && mPendingNodes.Contains(node);
    LODConsolidationNode::RemoveNode(node);
    mLODBoxValid = false;
    if (!wasPending)
    {
        // The next LODBox is measured over the whole cell again.
        delete mLODBoxCache;
        mLODBoxCache = nullptr;
    }
}

bool TextLODConsolidationNode::KeepsRealizeAgent(AAgent* agent)
{
    static Objects::UString* const lodAgent = Objects::Intern(u"LODAgent");
    return agent && !agent->GetInterface(lodAgent);
}

const Objects::SBox3* TextLODConsolidationNode::LODBox()
{
    if (mLODBoxValid)
        return mLODBoxCache;
    if (mLODBoxCache)
    {
        // Only pending members changed: a larger one replaces the box.
        for (int i = 0; i < mPendingNodes.Count(); ++i)
            if (ARenderNode* node = mPendingNodes.Data()[i])
            {
                Objects::SBox3 box = BoxOf(node);
                // The box can grow here but not shrink; a smaller one comes from the full scan,
                // once RemoveNode has dropped the cache.
                if (box.Radius() > mLODBoxCache->Radius())
                    *mLODBoxCache = box;
            }
    }
    else if (mCell)
    {
        double best = 0.0;
        Objects::SBox3 chosen;
        const int end = std::min(CellMemberStart() + CellMemberCount(), mCell->MemberCount());
        for (int i = CellMemberStart(); i < end; ++i)
            if (ARenderNode* node = mCell->Member(i))
            {
                Objects::SBox3 box = BoxOf(node);
                const double r = box.Radius();
                // Radii 2, 5 and 5 choose the second member, as a tie keeps the earlier one. A
                // radius of zero never passes, so members without extent give a null box.
                if (r > best)
                {
                    best = r;
                    chosen = box;
                }
            }
        if (best > 0.0)
            mLODBoxCache = new (std::nothrow) Objects::SBox3(chosen);
    }
    // Set even when no box was found: the null answer is kept too, and the members are not scanned
    // again until the next add or remove.
    mLODBoxValid = true;
    return mLODBoxCache;
}
ILODMapSchema* TextLODConsolidationNode::LODMapSchema()
{
    if (mCell)
    {
        const int end = std::min(CellMemberStart() + CellMemberCount(), mCell->MemberCount());
        for (int i = CellMemberStart(); i < end; ++i)
            if (ARenderNode* node = mCell->Member(i))
                if (ILODMapSchema* schema = node->LODMapSchema())
                    return schema;
    }
    // Pending members are asked after those in the cell, so a node that has only pending ones can
    // still name a schema.
    for (int i = 0; i < mPendingNodes.Count(); ++i)
        if (ARenderNode* node = mPendingNodes.Data()[i])
            if (ILODMapSchema* schema = node->LODMapSchema())
                return schema;
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
