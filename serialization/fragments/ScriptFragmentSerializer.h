#pragma once

#include "serialization/fragments/FragmentSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Script fragments: the fragment serializer under the class name
// "ScriptFragment".
class VYX_GRAPHICS_API ScriptFragmentSerializer : public FragmentSerializer
{
public:
    Serializer* Clone() override { return new ScriptFragmentSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
