#pragma once

#include "consolidation/instancing/builders/AInstanceBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/containers/HashTable.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/threads/SpinMutex.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
// The records of the fragment-built material effects: the item's world
// matrix, rows in order, in four four-float texture-coordinate fields. Which
// texture-coordinate sets carry them depends on the device: on "DirectX" the
// last four of its 8 or 16 sets; on other devices the effect's own last four
// texture-coordinate fields. Shared by the three fragment-effect classes.
class VYX_GRAPHICS_API FragmentEffectInstanceBufferBuilder : public AInstanceBufferBuilder
{
public:
    static constexpr int kRecordFloats = 16;
    // Table keys: the DirectX layouts over 8 and 16 sets, and the layout
    // built last for another device.
    static constexpr int kEightSetsKey = 7;
    static constexpr int kSixteenSetsKey = 15;
    static constexpr int kOtherDeviceKey = 16;

    FragmentEffectInstanceBufferBuilder();

    // The layout for the effect instance on this device layer, whose effects
    // are not bound to a device: built from the effect's own vertex format.
    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect) override;
    // The layout for the effect instance on a device of that name with that
    // many texture-coordinate sets (the count is read only for "DirectX"):
    // there, the stored layout of 8 or of 16 and more sets, null for any
    // other count; elsewhere four fields copied from the effect's last four
    // texture-coordinate fields, null when it has fewer than four of them
    // up to its last one. Answers a canonical format of the format cache.
    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance* instancedEffect,
                                                         Objects::UString* deviceName, int texCoordSets);
    // Refuses only a null item.
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder& vertices, int index,
                             Devices::EffectInstance* instancedEffect, TraversalState* state) override;

    // The layout stored under a key, or null.
    Devices::AVertexFormat* StoredFormat(int key);

protected:
    ~FragmentEffectInstanceBufferBuilder() override = default;

private:
    Devices::AVertexFormat* FormatFromEffect(Devices::EffectInstance* instancedEffect);

    // Traversal threads may ask at once, and requests on other devices
    // replace an entry: the table is guarded.
    Objects::Threads::SpinMutex mLock;
    Objects::_HashMap<Objects::AutoPtr<Devices::AVertexFormat>, int> mFormats;
};
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
