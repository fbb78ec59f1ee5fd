/*
 * Keeps, for a render node, a chain of records that tell where its consolidated content went, one
 * record per id. The node's attachment holds the head, and the lookups start there and follow the
 * links. A record owns its successor and its instancing mappings, so deleting the head deletes the
 * whole chain; a record that is to go alone must be unlinked first.
 */
#include "consolidation/mapping/ConsolidationMapping.h"

#include "consolidation/instancing/items/InstancingBufferMapping.h"
#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
bool InRange(int lod)
{
    // The cast turns negative values into very large ones, so one comparison accepts 0 to 15 only:
    // -1 becomes 4294967295 and fails.
    return static_cast<unsigned int>(lod) < 16u;
}
} // namespace

ConsolidationMapping::ConsolidationMapping(unsigned long long id) : mID(id) {}

ConsolidationMapping::~ConsolidationMapping()
{
    // The instancing buffer mappings go with their owner, invalidating
    // their segments.
    InstancingMappings(nullptr);
    // The rest of the chain goes with its head.
    if (mNext)
        mNext->Delete();
    mNext = nullptr;
}

// Takes over the new head and deletes the old one. The member is switched before the deletion, so
// it does not point at a dying object, and passing the current head again deletes nothing.
void ConsolidationMapping::InstancingMappings(Instancing::InstancingBufferMapping* head)
{
    Instancing::InstancingBufferMapping* old = mInstancingMappings;
    mInstancingMappings = head;
    if (old && old != head)
        old->Delete();
}

// Unlike InstancingMappings, this does not delete the old head, which remains the caller's
// concern.
void ConsolidationMapping::ReplaceInstancingHead(Instancing::InstancingBufferMapping* head)
{
    mInstancingMappings = head;
}

Objects::UString* ConsolidationMapping::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"ConsolidationMapping");
    return id;
}

void ConsolidationMapping::SetConsolidatedLOD(int lod)
{
    // The levels occupy bits 8 to 23 of the flags: level 3 sets bit 11, 0x800. A level out of
    // range changes nothing.
    if (InRange(lod))
        mFlags |= 1u << (lod + 8);
}

void ConsolidationMapping::ClearConsolidatedLOD(int lod)
{
    if (InRange(lod))
        mFlags &= ~(1u << (lod + 8));
}

bool ConsolidationMapping::ConsolidatedLOD(int lod) const
{
    return InRange(lod) && (mFlags & (1u << (lod + 8))) != 0;
}

bool ConsolidationMapping::AddBin(AOccurrenceItemBin* bin)
{
    // A bin already listed counts as success and is not entered twice, so a single RemoveBin is
    // enough however often it was added.
    if (mBins.Contains(bin))
        return true;
    return mBins.Add(bin);
}

void ConsolidationMapping::RemoveBin(AOccurrenceItemBin* bin)
{
    const int i = mBins.IndexOf(bin);
    if (i >= 0)
        mBins.RemoveAt(i);
}

bool ConsolidationMapping::AddUnconsolidatedItem(GeometryNode* item)
{
    // No duplicate check is made here, unlike in AddBin, and the matching removal takes out one
    // entry per call.
    return mUnconsolidatedItems.Add(item);
}

void ConsolidationMapping::RemoveUnconsolidatedItem(GeometryNode* item)
{
    const int i = mUnconsolidatedItems.IndexOf(item);
    if (i >= 0)
        mUnconsolidatedItems.RemoveAt(i);
}

bool ConsolidationMapping::AddOriginalInstancedItem(GeometryNode* item)
{
    return mInstancedItems.Add(item);
}

void ConsolidationMapping::RemoveOriginalInstancedItem(GeometryNode* item)
{
    const int i = mInstancedItems.IndexOf(item);
    if (i >= 0)
        mInstancedItems.RemoveAt(i);
}

// Empties the lists and drops every level bit, but the id, the chain link and the instancing
// mappings stay.
void ConsolidationMapping::Clear()
{
    mBins.Clear();
    mUnconsolidatedItems.Clear();
    mInstancedItems.Clear();
    mFlags = 0;
}

// Searches from this record onwards, so it must be called on the head to cover the whole chain.
ConsolidationMapping* ConsolidationMapping::Find(unsigned long long id)
{
    for (ConsolidationMapping* m = this; m; m = m->mNext)
        if (m->mID == id)
            return m;
    return nullptr;
}

LODConsolidatedWorld* ConsolidationMapping::ConsolidatedWorld() const
{
    if (!mConsolidationNode || !mConsolidationNode->Cell())
        return nullptr;
    return mConsolidationNode->Cell()->ConsolidatedWorld();
}

ConsolidationMapping* ConsolidationMapping::Head(ARenderNode* node)
{
    if (!node)
        return nullptr;
    // The cast relies on nothing but a ConsolidationMapping being attached under this key.
    return static_cast<ConsolidationMapping*>(node->GetAttachmentIDeleteData(InterfaceID()));
}

// A lone record is returned whatever its id, but in a longer chain only id 0 will do. A single
// record with id 7 is found; once id 9 joins it, the answer is null.
ConsolidationMapping* ConsolidationMapping::GetFromNode(ARenderNode* node)
{
    ConsolidationMapping* head = Head(node);
    if (!head || !head->mNext)
        return head;
    return head->Find(0);
}

ConsolidationMapping* ConsolidationMapping::GetFromNode(ARenderNode* node, unsigned long long id)
{
    ConsolidationMapping* head = Head(node);
    return head ? head->Find(id) : nullptr;
}

ConsolidationMapping* ConsolidationMapping::FindOrCreate(ARenderNode* node, unsigned long long id)
{
    if (!node)
        return nullptr;
    ConsolidationMapping* head = Head(node);
    if (head)
        if (ConsolidationMapping* found = head->Find(id))
            return found;
    auto* mapping = new ConsolidationMapping(id);
    if (!mapping)
        return nullptr;
    if (head)
    {
        // Linked in directly behind the head.
        mapping->mNext = head->mNext;
        // The head stays in place, so the node's attachment need not change: adding 3 to the chain
        // 1, 2 gives 1, 3, 2.
        head->mNext = mapping;
        return mapping;
    }
    // If the node refuses the attachment, the record still belongs to this function and is deleted
    // here.
    if (!node->AddIDeleteAttachment(InterfaceID(), mapping))
    {
        mapping->Delete();
        return nullptr;
    }
    return mapping;
}

void ConsolidationMapping::RemoveFromNode(ARenderNode* node, unsigned long long id)
{
    ConsolidationMapping* head = Head(node);
    if (!head)
        return;
    if (head->mID == id)
    {
        ConsolidationMapping* next = head->mNext;
        // The link is cut before the old head is deleted; otherwise its destructor would take
        // along the records that are about to become the new chain.
        head->mNext = nullptr;
        if (next)
            node->SetIDeleteAttachment(InterfaceID(), next); // deletes the old head
        else
            node->RemoveAttachment(InterfaceID());
        return;
    }
    for (ConsolidationMapping* prev = head; prev->mNext; prev = prev->mNext)
        if (prev->mNext->mID == id)
        {
            ConsolidationMapping* gone = prev->mNext;
            // Removing 2 from 1, 2, 3 joins 1 to 3. The removed record's own link is then cleared,
            // so that deleting it spares 3.
            prev->mNext = gone->mNext;
            gone->mNext = nullptr;
            gone->Delete();
            return;
        }
}
} // namespace Graphics
} // namespace Vyx
