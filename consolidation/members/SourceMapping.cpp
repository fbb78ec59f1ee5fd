/*
 * Records which source nodes went into a merged node, both as plain sources and as multi-draw
 * draws with pieces of their own. The static Get finds the mapping through the node's entity and
 * can create it there, using an installed prototype if there is one. Adding and removing plain
 * sources keeps mTotalIndexCount equal to the sum of their index counts, while each draw counts
 * its own indices. Removing a node clears it from both lists and marks the consolidation invalid.
 */
#include "consolidation/members/SourceMapping.h"

#include <atomic>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "platform/objects/strings/UString.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// Shared by all threads and owned here: CustomSourceMapping deletes the prototype it replaces.
// Null means that plain SourceMapping objects are made.
std::atomic<SourceMapping*> gPrototype{nullptr};
}

SourceMapping::SourceMapping(SourceMapping&& other) noexcept
    : mSources(other.mSources), mMultiDrawSources(std::move(other.mMultiDrawSources)), mFlags(other.mFlags),
      mTotalIndexCount(other.mTotalIndexCount)
{
    // Only the draws change hands. The sources are copied, so other keeps them together with the
    // total that belongs to them.
    other.mMultiDrawSources.clear();
}

SourceMapping& SourceMapping::operator=(const SourceMapping& other)
{
    if (this != &other)
    {
        mSources = other.mSources;
        mMultiDrawSources = other.mMultiDrawSources;
        mFlags = other.mFlags;
        mTotalIndexCount = other.mTotalIndexCount;
    }
    return *this;
}

SourceMapping& SourceMapping::operator=(SourceMapping&& other) noexcept
{
    if (this != &other)
    {
        mSources = other.mSources;
        mMultiDrawSources = std::move(other.mMultiDrawSources);
        other.mMultiDrawSources.clear();
        mFlags = other.mFlags;
        mTotalIndexCount = other.mTotalIndexCount;
    }
    return *this;
}

Objects::UString* SourceMapping::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"SourceMapping");
    return id;
}

void* SourceMapping::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IBaseInterface::GetInterface(id);
}

Objects::UString* SourceMapping::ClassName()
{
    return InterfaceID();
}

SourceMapping* SourceMapping::GenerateMapping()
{
    return new (std::nothrow) SourceMapping();
}

bool SourceMapping::Add(const ConsolidationSource& source)
{
    return Add(ConsolidationSource(source));
}

bool SourceMapping::Add(ConsolidationSource&& source)
{
    // Read before the move, after which source should no longer be relied on.
    const int indexCount = source.indexCount;
    try
    {
        mSources.push_back(std::move(source));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // Counted only after the append succeeded, so a failed Add leaves the total right.
    mTotalIndexCount += indexCount;
    return true;
}

void SourceMapping::RecountIndices()
{
    mTotalIndexCount = 0;
    for (const ConsolidationSource& s : mSources)
        mTotalIndexCount += s.indexCount;
}

bool SourceMapping::Remove(ARenderNode* node)
{
    bool removed = false;
    // Walks backwards because a removed entry is overwritten by the last one. With 4 sources and a
    // match at 1, entry 3 moves to 1; it was checked already, so nothing is skipped. The order of
    // the sources is not kept.
    for (size_t i = mSources.size(); i-- > 0;)
    {
        if (mSources[i].node.Get() != node)
            continue;
        mTotalIndexCount -= mSources[i].indexCount;
        if (i + 1 != mSources.size())
            mSources[i] = mSources.back();
        mSources.pop_back();
        IsConsolidationValid(false);
        removed = true;
    }
    for (MultiDrawSource& draw : mMultiDrawSources)
        if (draw.Remove(node))
        {
            IsConsolidationValid(false);
            removed = true;
        }
    // Draws left without indices go as well. Erasing moves later draws down, so positions from
    // GetPos and pointers from Get do not survive this call.
    for (size_t d = 0; d < mMultiDrawSources.size();)
    {
        if (mMultiDrawSources[d].indexCount == 0)
        {
            mMultiDrawSources.erase(mMultiDrawSources.begin() + static_cast<std::ptrdiff_t>(d));
            removed = true;
        }
        else
            ++d;
    }
    return removed;
}

MultiDrawSource* SourceMapping::Get(Devices::EffectInstance* effect)
{
    const int pos = GetPos(effect);
    // Points into the vector: adding or removing a draw can invalidate it.
    return pos < 0 ? nullptr : &mMultiDrawSources[static_cast<size_t>(pos)];
}

int SourceMapping::GetPos(Devices::EffectInstance* effect) const
{
    for (size_t i = 0; i < mMultiDrawSources.size(); ++i)
        if (mMultiDrawSources[i].effect == effect)
            return static_cast<int>(i);
    return -1;
}

bool SourceMapping::Add(const MultiDrawSource& source)
{
    try
    {
        mMultiDrawSources.push_back(source);
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

void SourceMapping::Set(Devices::EffectInstance* effect, const MultiDrawSource& source)
{
    // Every draw with this effect is overwritten. The address test skips source itself when it is
    // an element of this list.
    for (MultiDrawSource& draw : mMultiDrawSources)
        if (draw.effect == effect && &draw != &source)
            draw = source;
}

// Gives the ends of the effect's draw in the buffers. Base vertex 100 with 24 vertices and start
// index 300 with 36 indices give 124, 336 and a count of 24. For an unknown effect both ends are
// -1 and vertexCount keeps the caller's value.
void SourceMapping::FindInsertionPos(Devices::EffectInstance* effect, int& vertexEnd, int& indexEnd,
                                     int& vertexCount) const
{
    const int pos = GetPos(effect);
    if (pos < 0)
    {
        vertexEnd = -1;
        indexEnd = -1;
        return;
    }
    const MultiDrawSource& draw = mMultiDrawSources[static_cast<size_t>(pos)];
    vertexEnd = draw.baseVertex + static_cast<int>(draw.vertexCount);
    indexEnd = static_cast<int>(draw.startIndex + draw.indexCount);
    vertexCount = static_cast<int>(draw.vertexCount);
}

void SourceMapping::OffsetMultiDrawSource(int i, int vertices, unsigned indices)
{
    // The index is used unchecked: it must lie within the draw list.
    mMultiDrawSources[static_cast<size_t>(i)].OffsetMultiDrawParameters(vertices, indices);
}

SourceMapping* SourceMapping::Get(ARenderNode* node, bool create)
{
    if (!node)
        return nullptr;
    Objects::IBaseInterface* entity = node->Entity();
    if (entity)
    {
        if (auto* mapping = static_cast<SourceMapping*>(entity->GetInterface(InterfaceID())))
            return mapping;
        // Another entity is the node's own: it is not replaced.
        return nullptr;
    }
    if (!create)
        return nullptr;
    SourceMapping* prototype = gPrototype.load(std::memory_order_acquire);
    // A prototype decides which object is made. Either way the result can be null, and then the
    // node's entity stays empty.
    SourceMapping* mapping = prototype ? prototype->GenerateMapping() : new (std::nothrow) SourceMapping();
    if (mapping)
        node->Entity(mapping);
    return mapping;
}

void SourceMapping::CustomSourceMapping(SourceMapping* prototype)
{
    SourceMapping* previous = gPrototype.exchange(prototype, std::memory_order_acq_rel);
    // Installing the current prototype again must not delete it. Passing null goes back to plain
    // mappings.
    if (previous && previous != prototype)
        delete previous;
}
} // namespace Graphics
} // namespace Vyx
