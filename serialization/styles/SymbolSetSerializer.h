#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The device's symbol sets: the symbols (id, colour, position; one child
// "Symbol::<index>" each, or the bare values on a host stream) and a link to
// the catalog texture. Loading makes a new set on the driver's device and
// brings its points up to date.
class VYX_GRAPHICS_API SymbolSetSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    const wchar* GetSchemaPath() override { return u"vyx.devices.asymbolset"; }
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>& container,
                                                 SerializationContext& ctx) override;
    Serializer* Clone() override { return new SymbolSetSerializer(); }
};

} // namespace Serialization
} // namespace Vyx
