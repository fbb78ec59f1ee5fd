#pragma once

#include <cstdint>

#include "core/bsp/BSPCell.h"
#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/objects/model/ARefCounted.h"

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class IndexBufferBuilder;
class VertexBufferBuilder;
} // namespace Devices

namespace Graphics
{
class BaseBucketKey;
class ConsolidationMapping;
class TraversalState;

namespace MultiDraw
{
class MultiDrawMapping;
}

// The bin of the render nodes whose items share one bucket key, so that they
// can be merged into shared meshes or drawn as instances. The unconsolidated
// items are the nodes not merged yet; the consolidations are the merged
// nodes the bin made.
class VYX_GRAPHICS_API AOccurrenceItemBin : public Objects::ARefCounted,
                                            public Objects::NetObjectCountImpl<AOccurrenceItemBin>
{
public:
    AOccurrenceItemBin() = default;
    AOccurrenceItemBin(const AOccurrenceItemBin& other) : ARefCounted(other), NetObjectCountImpl(other) {}
    AOccurrenceItemBin& operator=(const AOccurrenceItemBin&) { return *this; }

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;
    static int CurObjectCount() { return NetObjectCount(); }

    virtual void AddUnconsolidatedItem(ARenderNode* node) = 0;
    virtual void RemoveUnconsolidatedItem(ARenderNode* node) = 0;
    virtual UnorderedListOfNodes& UnconsolidatedItems() = 0;
    // A new iterator over the bin's nodes (the caller deletes it).
    virtual Objects::IWorldIterator* GetIterator(const Devices::ADrawContext& dc, bool flag) = 0;
    virtual bool Add(Devices::ADrawContext&, TraversalState*, MultiDraw::MultiDrawMapping*) { return true; }
    virtual bool Add(Devices::ADrawContext&, TraversalState*, ConsolidationMapping*) { return true; }
    virtual void Remove(ARenderNode* node) = 0;
    virtual bool Consolidate(Devices::ADrawContext& dc, Devices::VertexBufferBuilder& vb,
                             Devices::IndexBufferBuilder& ib) = 0;
    // Takes the key (owned by the bin).
    virtual void Key(BaseBucketKey* key) = 0;
    virtual BaseBucketKey* Key() = 0;
    virtual const UnorderedListOfNodes* Consolidations() = 0;
    // Repairs what lost sources; true when anything was repaired.
    virtual bool UpdateConsolidation() = 0;
    virtual bool IsEmpty() = 0;
    virtual bool IsUsedByMultiDraw() { return false; }
    virtual void IsUsedByMultiDraw(bool) {}
    virtual void MakeEmpty() = 0;
    virtual uint64_t SizeofConsolidatedItems(Devices::EMemoryScope scope) = 0;
    virtual void IsSorted(bool) {}
    virtual bool IsSorted() { return true; }
    virtual bool GetConsolidationUpdationFlag() { return false; }
    virtual void ResetConsolidationUpdationFlag() {}

    // Orders the unconsolidated items by the device effect behind them, when
    // the bin's key has no effect instance of its own.
    void Sort();

protected:
    ~AOccurrenceItemBin() override = default;

private:
    VYX_NET_OBJECT_COUNT(AOccurrenceItemBin);
};
} // namespace Graphics
} // namespace Vyx
