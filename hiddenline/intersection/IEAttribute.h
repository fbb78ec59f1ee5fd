#pragma once

#include <vector>

#include "hiddenline/intersection/IERenderNode.h"
#include "hiddenline/intersection/OccurrencePair.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx::Graphics::IntersectionEdges
{
// The intersection results of one render node at one LOD: one entry per
// occurrence, each listing the result nodes it takes part in. Kept in the
// node's realized-data cache, so discarding that data discards the results
// (their nodes become deleted). Entries are kept in lookup order whenever
// the attribute is published: drawing threads look up concurrently and
// never write.
class VYX_GRAPHICS_API IEAttribute : public Objects::ARefCounted
{
public:
    using OccurrenceMapEntry = IERenderNode::OccurrenceMapEntry;

    IEAttribute() = default;
    IEAttribute(const IEAttribute&) = delete;
    IEAttribute& operator=(const IEAttribute&) = delete;

    static Objects::UString* InterfaceID();
    // The cache item's name (its type is "BaseData").
    static Objects::UString* CacheName();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    const std::vector<OccurrenceMapEntry*>& Entries() const { return mEntries; }
    bool Sorted() const { return mSorted; }

    static IEAttribute* FindIEAttribute(ARenderNode* node, int lod);
    static IEAttribute* GetOrCreateIEAttribute(ARenderNode* node, int lod);
    // Sorts the entries first when they are not in lookup order (only the
    // creation run's thread ever finds them unsorted).
    static OccurrenceMapEntry* FindOccurrenceEntry(IEAttribute* attribute, ARenderNode* node,
                                                   const Occurrence* occurrence);
    // Drops the edge records whose result node is deleted.
    static void CompactEdges(OccurrenceMapEntry& entry);
    // Files every computed pair's result with both occurrences, creating
    // entries for every occurrence that took part.
    static void StoreResults(ListOfOccurrencePairs& pairs);

protected:
    ~IEAttribute() override;

private:
    void SortEntries();

    std::vector<OccurrenceMapEntry*> mEntries; // owned
    bool mSorted = true;
};
} // namespace Vyx::Graphics::IntersectionEdges
