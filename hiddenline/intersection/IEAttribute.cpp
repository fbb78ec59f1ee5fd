/*
 * Stores which intersection results belong to which occurrence of a render node and finds them
 * again by binary search. StoreResults runs after the pairs are computed: it sorts them by node,
 * LOD and occurrence, fetches or creates the attribute in each node's cache and links entries and
 * result nodes in both directions. An entry counts its result nodes, while a result node points
 * back at its entry with a plain pointer, so the destructor has to cut that link. Lookups rely on
 * the entries being in the order that Before defines.
 */
#include "hiddenline/intersection/IEAttribute.h"

#include <algorithm>

#include "core/nodes/AttributeCache.h"
#include "hiddenline/intersection/OccurrenceData.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics::IntersectionEdges
{
namespace
{
// Lookup order: render node identity, then occurrence path.
bool Before(const ARenderNode* na, const Occurrence* oa, const ARenderNode* nb, const Occurrence* ob)
{
    // Compared as integers because < on unrelated pointers has no guaranteed order. The order may
    // differ from run to run; it just has to stay the same while the entries live.
    if (na != nb)
        return reinterpret_cast<uintptr_t>(na) < reinterpret_cast<uintptr_t>(nb);
    return Occurrence::Compare(oa, ob) < 0;
}

// One side of a pair as a sort record. Data() dereferences without a test, so records may be made
// just for pairs whose two data pointers are set, as StoreResults ensures.
struct SortPairs
{
    OccurrencePair* pair;
    int side;

    OccurrenceNode::OccurrenceData& Data() const { return *(side == 0 ? pair->mA : pair->mB)->mData.load(); }
};
} // namespace

IEAttribute::~IEAttribute()
{
    for (OccurrenceMapEntry* entry : mEntries)
    {
        // The result nodes may outlive the entry, so their plain pointers to it are cleared before
        // it is deleted. Clearing takes both sides, so the node also counts as deleted for the
        // partner occurrence, whose edge record stays until CompactEdges drops it.
        for (IERenderNode::EdgesMapEntry& edge : entry->mEdges)
            edge.mNode->ClearOccurrences();
        delete entry;
    }
}

Objects::UString* IEAttribute::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.IntersectionEdges.IEAttribute");
    return id;
}

Objects::UString* IEAttribute::CacheName()
{
    static Objects::UString* const id = Objects::Intern(u"IntersectionEdgesStyleAttributes");
    return id;
}

void* IEAttribute::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* IEAttribute::ClassName() { return InterfaceID(); }

// Returns a borrowed pointer, or null when the node, its cache or a matching item is missing.
IEAttribute* IEAttribute::FindIEAttribute(ARenderNode* node, int lod)
{
    AttributeCache* cache = node ? node->Attributes() : nullptr;
    if (!cache)
        return nullptr;
    CacheContainer container;
    if (!cache->GetCacheContainer(container, AttributeLODList::BaseDataID(), CacheName(), lod, 0))
        return nullptr;
    for (int i = 0; i < container.Count(); ++i)
        if (Objects::ARefCounted* item = container[i])
            if (void* attribute = item->GetInterface(InterfaceID()))
                return static_cast<IEAttribute*>(attribute);
    return nullptr;
}

IEAttribute* IEAttribute::GetOrCreateIEAttribute(ARenderNode* node, int lod)
{
    if (IEAttribute* found = FindIEAttribute(node, lod))
        return found;
    AttributeCache* cache = node ? node->Attributes() : nullptr;
    if (!cache)
        return nullptr;
    Objects::AutoPtr<IEAttribute> attribute = Objects::MakeShared<IEAttribute>();
    if (!attribute)
        return nullptr;
    CacheContainer container;
    bool added;
    if (cache->GetCacheContainer(container, AttributeLODList::BaseDataID(), CacheName(), lod, 0))
    {
        // A container exists under this name and LOD, but the search above found no attribute in
        // it, so its content is replaced.
        container.ClearAll();
        added = container.AddAttribute(attribute.Get());
    }
    else
        added = cache->AddCache(AttributeLODList::BaseDataID(), CacheName(), attribute.Get(), lod, false, 0);
    return added ? attribute.Get() : nullptr; // the cache holds it
}

void IEAttribute::SortEntries()
{
    std::sort(mEntries.begin(), mEntries.end(), [](const OccurrenceMapEntry* a, const OccurrenceMapEntry* b) {
        return Before(a->mRenderNode, a->mOccurrence.Get(), b->mRenderNode, b->mOccurrence.Get());
    });
    mSorted = true;
}

IEAttribute::OccurrenceMapEntry* IEAttribute::FindOccurrenceEntry(IEAttribute* attribute, ARenderNode* node,
                                                                  const Occurrence* occurrence)
{
    if (!attribute)
        return nullptr;
    if (!attribute->mSorted)
        attribute->SortEntries();
    auto& entries = attribute->mEntries;
    // The searched value is a dummy null; the comparison takes the wanted node and occurrence from
    // the capture instead.
    auto it = std::lower_bound(entries.begin(), entries.end(), nullptr,
                               [&](const OccurrenceMapEntry* e, std::nullptr_t) {
                                   return Before(e->mRenderNode, e->mOccurrence.Get(), node, occurrence);
                               });
    // lower_bound gives the first entry that is not before the key, which may be a different one,
    // so equality is tested separately.
    if (it == entries.end() || (*it)->mRenderNode != node || Occurrence::Compare((*it)->mOccurrence.Get(), occurrence) != 0)
        return nullptr;
    return *it;
}

// Does not keep the order of the edges. The index stays put after a removal because the record
// moved in may be deleted too: with A and C deleted in [A, B, C], slot 0 takes C, then B, and [B]
// remains.
void IEAttribute::CompactEdges(OccurrenceMapEntry& entry)
{
    auto& edges = entry.mEdges;
    for (size_t i = 0; i < edges.size();)
    {
        if (edges[i].mNode->Deleted())
        {
            // The last kept record takes the removed one's slot.
            if (i + 1 != edges.size())
                edges[i] = std::move(edges.back());
            edges.pop_back();
        }
        else
            ++i;
    }
}

void IEAttribute::StoreResults(ListOfOccurrencePairs& pairs)
{
    std::vector<SortPairs> records;
    records.reserve(2 * pairs.size());
    for (OccurrencePair& pair : pairs)
    {
        if (!pair.mA->mData.load() || !pair.mB->mData.load())
            continue;
        records.push_back({&pair, 0});
        // A self-intersection has the same occurrence on both sides and is filed once, as side 0,
        // which leaves side 1 of its result node null.
        if (pair.mA != pair.mB)
            records.push_back({&pair, 1});
    }
    // Brings records of the same node and LOD together, and within them those of the same
    // occurrence, so the loops below can work on runs. For pairs (A, B) and (A, C), with A and B
    // on one node and C on another at the same LOD, the first node gets entries for A with two
    // edges and B with one, the second an entry for C with one.
    std::sort(records.begin(), records.end(), [](const SortPairs& a, const SortPairs& b) {
        const auto &da = a.Data(), &db = b.Data();
        if (da.mRenderNode.Get() != db.mRenderNode.Get())
            return reinterpret_cast<uintptr_t>(da.mRenderNode.Get()) < reinterpret_cast<uintptr_t>(db.mRenderNode.Get());
        if (da.mLOD != db.mLOD)
            return da.mLOD < db.mLOD;
        return Occurrence::Compare(da.mOccurrence.Get(), db.mOccurrence.Get()) < 0;
    });

    for (size_t run = 0; run < records.size();)
    {
        ARenderNode* node = records[run].Data().mRenderNode.Get();
        const int lod = records[run].Data().mLOD;
        size_t runEnd = run;
        while (runEnd < records.size() && records[runEnd].Data().mRenderNode.Get() == node &&
               records[runEnd].Data().mLOD == lod)
            ++runEnd;
        IEAttribute* attribute = GetOrCreateIEAttribute(node, lod);
        std::vector<OccurrenceMapEntry*> created;
        // Without an attribute the whole run is skipped and its results are not filed.
        for (size_t sub = run; attribute && sub < runEnd;)
        {
            const Occurrence* occurrence = records[sub].Data().mOccurrence.Get();
            size_t subEnd = sub;
            while (subEnd < runEnd && Occurrence::Compare(records[subEnd].Data().mOccurrence.Get(), occurrence) == 0)
                ++subEnd;
            OccurrenceMapEntry* entry = FindOccurrenceEntry(attribute, node, occurrence);
            if (!entry)
            {
                entry = new OccurrenceMapEntry;
                entry->mRenderNode = node;
                entry->mOccurrence = const_cast<Occurrence*>(occurrence);
                // Held back until the run is done, so that the searches still see a sorted list.
                // No duplicate can arise, since each occurrence forms one sub-run.
                created.push_back(entry);
            }
            for (size_t r = sub; r < subEnd; ++r)
                if (IERenderNode* result = records[r].pair->mResult)
                {
                    // The result node keeps the entry's address. Entries are allocated one by one
                    // and the attribute's list holds pointers, so growing or sorting that list
                    // does not move them.
                    result->OccurrenceReference(records[r].side, entry);
                    entry->mEdges.push_back({Objects::AutoPtr<IERenderNode>(result), records[r].side});
                }
            sub = subEnd;
        }
        if (attribute && !created.empty())
        {
            attribute->mEntries.insert(attribute->mEntries.end(), created.begin(), created.end());
            // Sorted here, before any drawing thread can look the new
            // entries up.
            attribute->SortEntries();
        }
        run = runEnd;
    }
}
} // namespace Vyx::Graphics::IntersectionEdges
