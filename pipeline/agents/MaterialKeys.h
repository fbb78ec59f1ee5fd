#pragma once

#include <cstdint>

#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/RenderGeom.h"

namespace Vyx
{
namespace Graphics
{
// The values by which drawing groups and orders render items. The device
// layer reports no effect key or instance sort value of its own, so an
// effect is keyed by its identity and an instance by its address: items of
// one effect, and within it of one instance, end up next to each other.

// The instance an item is grouped by: its own, or the nested local instance
// that stands in for it; null without one.
inline Devices::EffectInstance* DrawInstanceOf(Devices::IRenderItem* item)
{
    Devices::EffectInstance* instance = item ? item->EffectInst() : nullptr;
    if (Devices::EffectInstance* local = Devices::NestedEffectData::LocalInstance(instance))
        return local;
    return instance;
}

inline uint64_t EffectKeyOf(const Devices::EffectInstance* instance)
{
    return instance ? uint64_t(reinterpret_cast<uintptr_t>(instance->Effect())) : 0;
}

inline uint32_t InstanceSortValueOf(const Devices::EffectInstance* instance)
{
    const uint64_t a = uint64_t(reinterpret_cast<uintptr_t>(instance));
    return uint32_t(a ^ (a >> 32));
}
} // namespace Graphics
} // namespace Vyx
