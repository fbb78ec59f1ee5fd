#pragma once

#include "serialization/fragments/FragmentGraphSerializer.h"

namespace Vyx
{
namespace Serialization
{

// Style graphs: saved as fragment graphs. Loading loads the listed
// fragments (a fragment that fails does not stop the others) and always
// gives a new style graph, which its XML then fills; reading the XML
// prepares the graph's cache-id wiring.
class VYX_GRAPHICS_API StyleGraphSerializer : public FragmentGraphSerializer
{
public:
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new StyleGraphSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
