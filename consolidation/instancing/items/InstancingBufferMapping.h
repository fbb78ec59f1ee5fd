#pragma once

#include <cstdint>

#include "consolidation/instancing/items/InstancingSegment.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/IDelete.h"

namespace Vyx
{
namespace Graphics
{
class ConsolidationMapping;

namespace Instancing
{
// The segments of one node in one instancing bin (told apart by the bin's
// id), a link of the chain that hangs on the node's ConsolidationMapping.
// Deleting a mapping invalidates its segments and deletes the rest of its
// chain: unlink it first to delete it alone.
class VYX_GRAPHICS_API InstancingBufferMapping : public Objects::IDelete,
                                                 public Objects::NetObjectCountImpl<InstancingBufferMapping>
{
    VYX_NET_OBJECT_COUNT(InstancingBufferMapping);

public:
    InstancingBufferMapping(uint64_t id, ConsolidationMapping* owner);
    InstancingBufferMapping(const InstancingBufferMapping&) = delete;
    InstancingBufferMapping& operator=(const InstancingBufferMapping&) = delete;
    ~InstancingBufferMapping() override;
    void Delete() override { delete this; }

    static Objects::UString* InterfaceID();

    uint64_t ID() const { return mID; }
    ConsolidationMapping* Owner() const { return mOwner; }
    InstancingBufferMapping* Next() const { return mNext; }
    void Next(InstancingBufferMapping* next) { mNext = next; }
    InstancingBufferMapping* Previous() const { return mPrevious; }
    void Previous(InstancingBufferMapping* previous) { mPrevious = previous; }
    const ListOfInstancingSegment& Segments() const { return mSegments; }

    // Walks the chain from this mapping: true with the mapping of that id and
    // the one before it (null for this one); else found is null and previous
    // the last mapping.
    bool Find(uint64_t id, InstancingBufferMapping*& found, InstancingBufferMapping*& previous);
    // Appends with a reference; the segment names this mapping.
    bool AddSegment(InstancingSegment* segment);
    // The segment loses its mapping and leaves the list; true when it was
    // listed.
    bool RemoveSegment(InstancingSegment* segment);
    // Invalidates and drops every segment.
    bool Reset();

    // The mapping of that id in the owner's chain, made (appended, or the
    // head of an empty chain) when absent and asked; null without an owner,
    // when absent and not asked, or when memory is short.
    static InstancingBufferMapping* GetFromConsolidationMapping(ConsolidationMapping* owner, uint64_t id,
                                                                bool create);
    // Unlinks the mapping of that id from the owner's chain and deletes it.
    static void RemoveFromConsolidationMapping(ConsolidationMapping* owner, uint64_t id);
    // The id a bin's mappings carry.
    static uint64_t IdOf(const void* bin) { return reinterpret_cast<uintptr_t>(bin); }

private:
    uint64_t mID;
    InstancingBufferMapping* mNext = nullptr;
    InstancingBufferMapping* mPrevious = nullptr;
    ConsolidationMapping* mOwner;
    ListOfInstancingSegment mSegments;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
