#pragma once

#include "serialization/fragments/FragmentSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Shade fragments (a shadower's shadow shader): the fragment serializer,
// loading into a new shade fragment.
class VYX_GRAPHICS_API ShadeFragmentSerializer : public FragmentSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new ShadeFragmentSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
