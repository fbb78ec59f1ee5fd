/*
 * Blends one source target per call into an accumulation buffer, weighted by a constant blend
 * factor. The constructors fill slot 0 with an operation and a factor, and AccumulateTargets reads
 * both back, writes them into a private blend state and draws the source over the whole buffer.
 */
#include "renderers/accumulation/GeneralAccumulator.h"

#include <cmath>
#include <new>

#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"

namespace Vyx
{
namespace Graphics
{
GeneralAccumulator::GeneralAccumulator(Devices::AVirtualDevice* device) : AFrameAccumulator(device)
{
    MakeSlots();
}

GeneralAccumulator::GeneralAccumulator(Devices::AVirtualDevice* device, const vec2<int>& size,
                                       Objects::EFormat format)
    : AFrameAccumulator(device, size, format)
{
    MakeSlots();
}

GeneralAccumulator::GeneralAccumulator(const GeneralAccumulator& other)
    : AFrameAccumulator(other), NetObjectCountImpl<GeneralAccumulator>(other)
{
    // MakeSlots has to run first: it resets slot 0 to add and 1, which would wipe out the copied
    // values.
    MakeSlots();
    AccumOperation(0, other.AccumOperation(0));
    AccumFactor(0, other.AccumFactor(0));
}

void GeneralAccumulator::MakeSlots()
{
    // One source slot: add with weight 1 until the caller sets them.
    mOperations.SetCapacity(1);
    mFactors.SetCapacity(1);
    mOperations.Clear();
    mFactors.Clear();
    mOperations.Add(Devices::eBlendOpAdd);
    mFactors.Add(1.0f);
}

Objects::UString* GeneralAccumulator::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"GeneralAccumulator");
    return id;
}

void* GeneralAccumulator::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : AFrameAccumulator::GetInterface(id);
}

Objects::UString* GeneralAccumulator::ClassName()
{
    return InterfaceID();
}

Objects::IClone* GeneralAccumulator::Clone()
{
    return new (std::nothrow) GeneralAccumulator(*this);
}

bool GeneralAccumulator::AccumulateTargets(Devices::ATarget* const* targets, int)
{
    Devices::AVirtualDevice* device = VirtualDevice();
    if (!device || !targets || !targets[0])
        return false;
    if (!CheckAccumBufferAvailable())
    {
        if (!AcquireAccumBuffer())
            return false;
        // A factor below 1 keeps part of the old buffer, so a newly acquired one must not start
        // with leftover pixels.
        ClearAccumBuffer();
    }
    Objects::AutoPtr<Devices::ATarget> source = targets[0];
    Devices::ABaseRenderState* add = Devices::AcquireRenderState(device, Objects::Intern(u"BlendAdd"));
    if (!add)
        return false;
    // The edits below go to a clone, so the state obtained by name keeps its own values.
    Objects::AutoPtr<Devices::ABaseRenderState> blend = add->Clone();
    if (!blend)
        return false;
    float f = AccumFactor(0);
    // Direct3D 9 keeps the blend factor in 8 bits: use the centre of its step.
    static Objects::UString* const dx9 = Objects::Intern(u"VirtualDeviceDx9");
    // For f = 0.5, 127.5 + 0.5 truncates to 128, and 128.5 / 255 gives about 0.5039.
    if (device->ClassName() == dx9)
        f = (std::trunc(f * 255.0f + 0.5f) + 0.5f) / 255.0f;
    Devices::ABlendState& state = blend->BlendState();
    for (float& c : state.factor)
        c = f;
    // With add, f = 0.25, a source of 0.8 and a buffer of 0.2, the result is 0.2 + 0.15 = 0.35.
    Devices::ABlendState::Target& t = state.targets[0];
    t.source = Devices::eBlendFactor;
    t.destination = Devices::eBlendInvFactor;
    t.operation = AccumOperation(0);
    t.alphaSource = Devices::eBlendFactor;
    t.alphaDestination = Devices::eBlendInvFactor;
    return CopyTarget(source.Get(), AccumBuffer(), blend.Get(), Objects::_Box2(0.0f, 0.0f, 1.0f, 1.0f));
}
} // namespace Graphics
} // namespace Vyx
