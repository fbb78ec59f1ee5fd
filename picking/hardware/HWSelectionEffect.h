#pragma once

#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/effects/Effect.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
}

namespace Graphics
{
class HWSelectionEffectInstance;

// Two words that select one specialization of the selection effect: the first
// holds the switches (bit 0 vertex colours, 1 instanced, 2 simple instanced
// draw, 3 to 6 object, face, edge and vertex level, 7 background colour, 8
// front faces counter-clockwise, 9 + k instance data from texture coordinate
// k), the second is 5, plus 2 at a primitive level.
using HWSelectionKey = std::pair<uint64_t, uint64_t>;

// The effect that draws items in id colours for hardware picking. It carries
// one program text; each draw is specialized by macros chosen from the
// instance's values (level, instancing, vertex colours, background colour,
// winding, instance slot), one compiled specialization per key, made on first
// use and kept by the effect.
class VYX_GRAPHICS_API HWSelectionEffect : public Devices::ARenderEffect
{
public:
    explicit HWSelectionEffect(Devices::AVirtualDevice& device);
    ~HWSelectionEffect() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Devices::EffectInstance* NewInstance() override;
    // A new effect for another device.
    HWSelectionEffect* CloneEffect(Devices::AVirtualDevice& device) const;
    Devices::AVirtualDevice* Device() const { return mDevice; }

    // The specialization macros, in key-bit order (22 names).
    static const std::vector<const char*>& MacroNames();
    // The effect text of a device class (the GLSL text on every device here).
    static const char* SourceText(Objects::UString* deviceClass);
    // The name "HWSelectionEffect".
    static Objects::UString* EffectName();

    // The compiled effect for a key, made when first asked; null (reported
    // once) when its program cannot be made.
    Devices::ARenderEffect* Specialization(const HWSelectionKey& key);
    int SpecializationCount() const;

private:
    Devices::AVirtualDevice* mDevice;
    unsigned mNextInstanceId = 0;
    mutable std::mutex mLock;
    std::vector<std::pair<HWSelectionKey, Objects::AutoPtr<Devices::ARenderEffect>>> mSpecialized;
};
} // namespace Graphics
} // namespace Vyx
