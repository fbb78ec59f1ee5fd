#pragma once

#include "serialization/core/SerializerTrait.h"

namespace Vyx
{
namespace Serialization
{

// Per-driver switches of fragment-instance serialization: flag 1 lets the
// world-valued inputs of a fragment instance be written, flag 2 lets them be
// read.
class VYX_GRAPHICS_API FragmentInstanceTrait : public SerializerTrait
{
public:
    static constexpr unsigned kWriteWorlds = 1;
    static constexpr unsigned kReadWorlds = 2;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }
    SerializerTrait* Clone() override { return new FragmentInstanceTrait(); }
    // "FragmentInstance".
    Objects::UString* ResourceInterfaceID() override;
};

} // namespace Serialization
} // namespace Vyx
