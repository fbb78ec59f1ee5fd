#pragma once

#include "core/nodes/GeometryNode.h"
#include "foundation/Export.h"
#include "foundation/InlineFirstList.h"
#include "foundation/NetObjectCount.h"
#include "foundation/PooledAllocation.h"
#include "platform/objects/containers/ListBase.h"

#include <cstdint>

namespace Vyx
{
namespace Graphics
{
class AOccurrenceItemBin;
class LODConsolidatedWorld;
class LODConsolidationNode;

namespace Instancing
{
class InstancingBufferMapping;
}

// The render items of a node that a bin keeps apart, one reference each.
using ListOfItems = Objects::_ArrayList<GeometryNode*, Objects::RefCountedLifetime<GeometryNode*>>;

// Where one node's items went in one LOD-consolidated world: the LOD
// consolidation node that holds the node, the bins that hold its items, the
// items kept unmerged or drawn as instances, and what is done per LOD. A node
// in several worlds carries a chain of mappings, one per world (told apart by
// ID), attached under "ConsolidationMapping"; the attachment owns the chain.
class VYX_GRAPHICS_API ConsolidationMapping : public Objects::IDelete,
                                              public Objects::NetObjectCountImpl<ConsolidationMapping>
{
    VYX_NET_OBJECT_COUNT(ConsolidationMapping);
    // One per node of a LOD-consolidated world: made from a pool.
    VYX_POOLED_ALLOCATION(ConsolidationMapping, 64)

public:
    enum EFlags : unsigned int
    {
        eConsolidated = 0x1,
        eResolved = 0x2,
        eProcessed = 0x4,
        eConsolidatedLODs = 0xFFFF00, // one bit per LOD 0..15 from bit 8
    };

    explicit ConsolidationMapping(unsigned long long id);
    // The chain, the instancing data and the lists belong to one mapping:
    // copies are forbidden so that no two mappings delete the same chain.
    ConsolidationMapping(const ConsolidationMapping&) = delete;
    ConsolidationMapping& operator=(const ConsolidationMapping&) = delete;
    ~ConsolidationMapping() override;

    static Objects::UString* InterfaceID();

    unsigned long long ID() const { return mID; }
    void ID(unsigned long long id) { mID = id; }
    LODConsolidationNode* ConsolidationNode() const { return mConsolidationNode; }
    void ConsolidationNode(LODConsolidationNode* node) { mConsolidationNode = node; }
    ListOfItems& UnconsolidatedItems() { return mUnconsolidatedItems; }
    ListOfItems& OriginalInstancedItems() { return mInstancedItems; }
    // Nearly every node has its items in one bin, which the mapping holds in
    // place.
    const InlineFirstList<AOccurrenceItemBin*>& Bins() const { return mBins; }
    ConsolidationMapping* Next() const { return mNext; }
    void Next(ConsolidationMapping* next) { mNext = next; }
    unsigned int Flags() const { return mFlags; }

    bool IsConsolidated() const { return (mFlags & eConsolidated) != 0; }
    void IsConsolidated(bool on) { SetFlag(eConsolidated, on); }
    bool IsResolved() const { return (mFlags & eResolved) != 0; }
    void IsResolved(bool on) { SetFlag(eResolved, on); }
    bool IsProcessed() const { return (mFlags & eProcessed) != 0; }
    void IsProcessed(bool on) { SetFlag(eProcessed, on); }
    void SetConsolidatedLOD(int lod);
    void ClearConsolidatedLOD(int lod);
    bool ConsolidatedLOD(int lod) const;
    void SetConsolidatedLODsAll() { mFlags |= eConsolidatedLODs; }
    void ClearAllFlags() { mFlags = 0; }
    // Sets the whole flag word (the pre-consolidation agent marks a node
    // handed over unmerged with exactly eProcessed).
    void Flags(unsigned int flags) { mFlags = flags; }

    // Appends the bin unless it is already recorded.
    bool AddBin(AOccurrenceItemBin* bin);
    // Removes the first record of the bin, keeping the order of the others.
    void RemoveBin(AOccurrenceItemBin* bin);
    // Append with a reference (a duplicate is appended again); remove the
    // first record and release it.
    bool AddUnconsolidatedItem(GeometryNode* item);
    void RemoveUnconsolidatedItem(GeometryNode* item);
    bool AddOriginalInstancedItem(GeometryNode* item);
    void RemoveOriginalInstancedItem(GeometryNode* item);
    // Empties the bins and both item lists and clears the flags; ID, node and
    // chain stay.
    void Clear();

    // The mapping of the chain from this one with that ID, or null.
    ConsolidationMapping* Find(unsigned long long id);
    // The world of the consolidation node's cell (null without a node).
    LODConsolidatedWorld* ConsolidatedWorld() const;

    // The attached mapping when it is alone; in a chain the one with ID 0.
    static ConsolidationMapping* GetFromNode(ARenderNode* node);
    static ConsolidationMapping* GetFromNode(ARenderNode* node, unsigned long long id);
    // The mapping of the chain with that ID, made and linked in when the
    // node has none: behind the head of an existing chain, or as the new
    // attachment. Null when memory is short.
    static ConsolidationMapping* FindOrCreate(ARenderNode* node, unsigned long long id);
    // Unlinks and deletes the mapping with that ID; the rest of the chain
    // stays on the node.
    static void RemoveFromNode(ARenderNode* node, unsigned long long id);
    // The head of the chain of instancing buffer mappings (one per bin that
    // holds instance records of the node). Setting a head deletes the chain
    // it replaces; ReplaceInstancingHead only relinks (the old head was
    // unlinked by its caller).
    Instancing::InstancingBufferMapping* InstancingMappings() const { return mInstancingMappings; }
    void InstancingMappings(Instancing::InstancingBufferMapping* head);
    void ReplaceInstancingHead(Instancing::InstancingBufferMapping* head);

    // The ID a world's mappings carry.
    static unsigned long long IdOf(const void* world) { return reinterpret_cast<uintptr_t>(world); }

private:
    void SetFlag(unsigned int bit, bool on) { mFlags = on ? (mFlags | bit) : (mFlags & ~bit); }
    static ConsolidationMapping* Head(ARenderNode* node);

    unsigned long long mID;
    LODConsolidationNode* mConsolidationNode = nullptr;
    ListOfItems mUnconsolidatedItems;
    ListOfItems mInstancedItems;
    InlineFirstList<AOccurrenceItemBin*> mBins;
    unsigned int mFlags = 0;
    ConsolidationMapping* mNext = nullptr;
    Instancing::InstancingBufferMapping* mInstancingMappings = nullptr;
};
} // namespace Graphics
} // namespace Vyx
