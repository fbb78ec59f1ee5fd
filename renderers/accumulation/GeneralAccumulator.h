#pragma once

#include "renderers/accumulation/AFrameAccumulator.h"

namespace Vyx
{
namespace Graphics
{
// The accumulator of one source per call: the buffer becomes
// f * source + (1 - f) * buffer with the add operation and factor f, so
// factors 1, 1/2, 1/3, ... keep it at the mean of the sources so far.
class VYX_GRAPHICS_API GeneralAccumulator : public AFrameAccumulator,
                                            public Objects::NetObjectCountImpl<GeneralAccumulator>
{
public:
    explicit GeneralAccumulator(Devices::AVirtualDevice* device);
    GeneralAccumulator(Devices::AVirtualDevice* device, const vec2<int>& size, Objects::EFormat format);
    // Operation 0 and factor 0 of the source, no buffer of its own yet.
    GeneralAccumulator(const GeneralAccumulator& other);
    GeneralAccumulator& operator=(const GeneralAccumulator& other) = default;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Objects::IClone* Clone() override;
    // Blends the first target into the buffer (a buffer of another description
    // is replaced by a new, cleared one); false without a source or a buffer.
    bool AccumulateTargets(Devices::ATarget* const* targets, int count) override;
    int MaxAccumTargetCount() const override { return 1; }

protected:
    ~GeneralAccumulator() override = default;

private:
    void MakeSlots();

    VYX_NET_OBJECT_COUNT(GeneralAccumulator);
};
} // namespace Graphics
} // namespace Vyx
