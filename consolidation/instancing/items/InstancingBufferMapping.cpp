#include "consolidation/instancing/items/InstancingBufferMapping.h"

#include <new>

#include "consolidation/mapping/ConsolidationMapping.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
InstancingBufferMapping::InstancingBufferMapping(uint64_t id, ConsolidationMapping* owner)
    : mID(id), mOwner(owner)
{
}

InstancingBufferMapping::~InstancingBufferMapping()
{
    (void)Reset();
    // The rest of the chain goes with it, one link at a time (no recursion
    // however long the chain).
    InstancingBufferMapping* next = mNext;
    mNext = nullptr;
    while (next)
    {
        InstancingBufferMapping* after = next->mNext;
        next->mNext = nullptr;
        delete next;
        next = after;
    }
}

Objects::UString* InstancingBufferMapping::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"InstancingBufferMapping");
    return id;
}

bool InstancingBufferMapping::Find(uint64_t id, InstancingBufferMapping*& found,
                                   InstancingBufferMapping*& previous)
{
    previous = nullptr;
    for (InstancingBufferMapping* m = this; m; m = m->mNext)
    {
        if (m->mID == id)
        {
            found = m;
            return true;
        }
        previous = m;
    }
    found = nullptr;
    return false;
}

bool InstancingBufferMapping::AddSegment(InstancingSegment* segment)
{
    if (!segment || !mSegments.Add(segment))
        return false;
    segment->BufferMapping(this);
    return true;
}

bool InstancingBufferMapping::RemoveSegment(InstancingSegment* segment)
{
    if (!segment)
        return false;
    if (segment->BufferMapping() == this)
        segment->BufferMapping(nullptr);
    return mSegments.Remove(segment);
}

bool InstancingBufferMapping::Reset()
{
    for (int i = 0; i < mSegments.Count(); ++i)
        if (InstancingSegment* segment = mSegments[i])
            segment->Invalidate();
    mSegments.Clear();
    return true;
}

InstancingBufferMapping* InstancingBufferMapping::GetFromConsolidationMapping(ConsolidationMapping* owner,
                                                                              uint64_t id, bool create)
{
    if (!owner)
        return nullptr;
    InstancingBufferMapping* head = owner->InstancingMappings();
    InstancingBufferMapping* found = nullptr;
    InstancingBufferMapping* last = nullptr;
    if (head && head->Find(id, found, last))
        return found;
    if (!create)
        return nullptr;
    auto* fresh = new (std::nothrow) InstancingBufferMapping(id, owner);
    if (!fresh)
        return nullptr;
    if (!head)
        owner->InstancingMappings(fresh);
    else
    {
        last->mNext = fresh;
        fresh->mPrevious = last;
    }
    return fresh;
}

void InstancingBufferMapping::RemoveFromConsolidationMapping(ConsolidationMapping* owner, uint64_t id)
{
    InstancingBufferMapping* head = owner ? owner->InstancingMappings() : nullptr;
    InstancingBufferMapping* found = nullptr;
    InstancingBufferMapping* previous = nullptr;
    if (!head || !head->Find(id, found, previous))
        return;
    InstancingBufferMapping* next = found->mNext;
    if (previous)
        previous->mNext = next;
    else
        owner->ReplaceInstancingHead(next);
    if (next)
        next->mPrevious = previous;
    found->mNext = nullptr;
    found->mPrevious = nullptr;
    delete found;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
