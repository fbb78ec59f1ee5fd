/*
 * Holds one item's selection values as effect parameters and turns them into a specialized
 * instance to draw with. UpdateValues copies a selection state into the parameters;
 * SpecializedInstance then packs the switches into a key, asks the shared effect for that key's
 * specialization and keeps one instance per key in mSpecialized. The two id values stay out of the
 * key and are copied into the chosen instance instead, so the values have to be set before
 * SpecializedInstance is called.
 */
#include "picking/hardware/HWSelectionEffectInstance.h"

#include <new>

#include "picking/hardware/HWSelectionState.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// The effect parameter each value position stands for (the effect declares
// the two ids, the four levels, the instancing switches, vertex colours, the
// background colour, the winding and the instance slot, in that order).
constexpr int kParameterOf[HWSelectionEffectInstance::ePositionCount] = {0, 1, 8, 6, 7,  2,
                                                                         3, 4, 5, 9, 10, 11};
} // namespace

HWSelectionEffectInstance::HWSelectionEffectInstance(HWSelectionEffect& effect, unsigned id)
    : EffectInstance(&effect), mSelectionEffect(&effect), mId(id)
{
}

// The cache of specialized instances starts empty instead of being copied: its entries carry the
// ids last written for their owner, so a clone makes its own on first use. The clone keeps the
// source's instance id.
HWSelectionEffectInstance::HWSelectionEffectInstance(const HWSelectionEffectInstance& other)
    : EffectInstance(other), IHWSelectionEffectInstance(), mSelectionEffect(other.mSelectionEffect),
      mId(other.mId)
{
}

HWSelectionEffectInstance::~HWSelectionEffectInstance() = default;

Objects::UString* HWSelectionEffectInstance::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"HWSelectionEffectInstance");
    return id;
}

void* HWSelectionEffectInstance::GetInterface(Objects::UString* id)
{
    if (!id)
        return nullptr;
    if (id == InterfaceID())
        return this;
    if (void* answer = EffectInstance::GetInterface(id))
        return answer;
    // This interface is a second base class, so the cast is needed to adjust the pointer to that
    // base before it becomes a void pointer.
    if (id == IHWSelectionEffectInstance::InterfaceID())
        return static_cast<IHWSelectionEffectInstance*>(this);
    return nullptr;
}

Objects::UString* HWSelectionEffectInstance::ClassName()
{
    return InterfaceID();
}

Objects::IClone* HWSelectionEffectInstance::Clone()
{
    return Completed(new (std::nothrow) HWSelectionEffectInstance(*this));
}

// Translates a position into the effect's parameter order, for example position 2 (vertex colours)
// into parameter 8. A position out of range gives null, which the getters read as false or 0 and
// the setters ignore.
Devices::AParameter* HWSelectionEffectInstance::At(int position) const
{
    return position >= 0 && position < ePositionCount ? Parameters()[kParameterOf[position]] : nullptr;
}

bool HWSelectionEffectInstance::Bool(int position) const
{
    Devices::AParameter* p = At(position);
    return p && p->AsBool();
}

bool HWSelectionEffectInstance::Bool(int position, bool v)
{
    if (Devices::AParameter* p = At(position))
        p->AsBool(v);
    return v;
}

int HWSelectionEffectInstance::Int(int position) const
{
    Devices::AParameter* p = At(position);
    return p ? p->AsInt() : 0;
}

int HWSelectionEffectInstance::Int(int position, int v)
{
    if (Devices::AParameter* p = At(position))
        p->AsInt(v);
    return v;
}

void HWSelectionEffectInstance::UpdateValues(const HWSelectionState& state)
{
    ObjectLevelSelection(state.ObjectLevelSelection());
    FaceLevelSelection(state.FaceLevelSelection());
    EdgeLevelSelection(state.EdgeLevelSelection());
    VertexLevelSelection(state.VertexLevelSelection());
    FrontIsCCW(state.CounterClockWise());
    InstancedFlag(state.InstancedFlag());
    UseSimpleInstancedDraw(state.UseSimpleInstancedDraw());
    // A negative count or base means no new value: the parameter keeps what was set before.
    if (state.InstancePrimitiveCount() >= 0)
        InstancePrimitiveCount(state.InstancePrimitiveCount());
    if (state.RenderItemPrimitiveBase() >= 0)
        RenderItemPrimitiveBase(state.RenderItemPrimitiveBase());
    UseVertexColor(state.UseVertexColor());
    UseBackgroundColor(state.UseBackgroundColor());
    StartTexcoord(state.StartTexcoord());
}

void HWSelectionEffectInstance::Reset()
{
    UseVertexColor(false);
    UseSimpleInstancedDraw(false);
    UseBackgroundColor(false);
    InstancedFlag(false);
    RenderItemPrimitiveBase(0);
    InstancePrimitiveCount(0);
    StartTexcoord(1);
}

// Face level, instanced, slot 1 and counter-clockwise fronts set bits 4, 1, 10 and 8: 16 + 2 +
// 1024 + 256 = 1298, paired with 7.
HWSelectionKey HWSelectionEffectInstance::ComputeSpecializationKey() const
{
    uint64_t w = 0;
    if (UseVertexColor())
        w |= 1u << 0;
    if (InstancedFlag())
    {
        w |= 1u << 1;
        // The slot enters the key only for instanced items, so other items share a specialization
        // whatever their slot. Slots 0 to 12 take bits 9 to 21; a slot outside that range sets no
        // bit.
        const int slot = StartTexcoord();
        if (slot >= 0 && slot <= 12)
            w |= uint64_t(1) << (9 + slot);
    }
    if (UseSimpleInstancedDraw())
        w |= 1u << 2;
    const bool primitive = FaceLevelSelection() || EdgeLevelSelection() || VertexLevelSelection();
    if (ObjectLevelSelection())
        w |= 1u << 3;
    if (FaceLevelSelection())
        w |= 1u << 4;
    if (EdgeLevelSelection())
        w |= 1u << 5;
    if (VertexLevelSelection())
        w |= 1u << 6;
    if (UseBackgroundColor())
        w |= 1u << 7;
    if (FrontIsCCW())
        w |= 1u << 8;
    return {w, primitive ? 7u : 5u};
}

Devices::EffectInstance* HWSelectionEffectInstance::SpecializedInstance(bool force)
{
    const HWSelectionKey key = ComputeSpecializationKey();
    Specialized* found = nullptr;
    for (Specialized& s : mSpecialized)
        if (s.key == key)
            found = &s;
    if (!found)
    {
        Devices::ARenderEffect* effect = mSelectionEffect->Specialization(key);
        if (!effect)
            return nullptr;
        Specialized entry;
        entry.key = key;
        entry.instance = Objects::AutoPtr<Devices::EffectInstance>(effect->NewInstance());
        if (!entry.instance.Get())
            return nullptr;
        try
        {
            mSpecialized.push_back(entry);
        }
        catch (const std::bad_alloc&)
        {
            return nullptr;
        }
        // Taken after the push, which may move the entries; for the same reason this pointer must
        // not be kept beyond the call.
        found = &mSpecialized.back();
        // A new entry remembers -1 for both ids, so a current value of -1 would pass for already
        // copied; forcing writes both.
        force = true;
    }
    // The two per-draw ids go into the specialized instance.
    Devices::AParameterSet& target = found->instance->Parameters();
    const int base = RenderItemPrimitiveBase(), count = InstancePrimitiveCount();
    if (force || base != found->base)
        if (Devices::AParameter* p = target[kParameterOf[ePrimitiveBase]])
            p->AsInt(base);
    if (force || count != found->count)
        if (Devices::AParameter* p = target[kParameterOf[eInstancePrimitiveCount]])
            p->AsInt(count);
    found->base = base;
    found->count = count;
    return found->instance.Get();
}
} // namespace Graphics
} // namespace Vyx
