#pragma once

#include "platform/devices/fragments/ProcFragment.h"

namespace Vyx::Devices
{

// A shader fragment of one shading step, such as the shader with which a
// shadower makes its shadows: its inputs, their values and its outputs.
// Its XML is the part every fragment writes, closed.
class VYX_DEVICES_API ShadeFragment : public AProcFragment
{
public:
    explicit ShadeFragment(CreationType creation = eCreatedInCode);
    ShadeFragment(const ShadeFragment& other) = default;
    ShadeFragment& operator=(const ShadeFragment& other) = default;

    static Vyx::Objects::UString* InterfaceID();
    void* GetInterface(Vyx::Objects::UString* id) override;
    Vyx::Objects::UString* ClassName() override;
    Vyx::Objects::IClone* Clone() override;

    void ToXML(Vyx::Objects::StringBuilderA& out) const override;
    // Reads names, type, feature level, description, keywords, inputs with
    // their values, and outputs; false for a text that does not read.
    bool FromXML(Vyx::Objects::StringBuilderA& text) override;
};

} // namespace Vyx::Devices
