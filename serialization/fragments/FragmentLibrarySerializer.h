#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Serialization
{

// The fragment library (data store "fragment_library"): one top-level link
// entry per fragment, named by its internal name, to the fragment's object
// in the "fragments" store.
class VYX_GRAPHICS_API FragmentLibrarySerializer : public Serializer
{
public:
    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override { return InterfaceID(); }

    // Adds the fragment: 0 when its entry exists or was written, 4 when the
    // object is not a fragment or the fragment cannot be written.
    ESerializerState Serialize(Objects::IBaseInterface* object, SerializationContext& ctx) override;
    using Serializer::Serialize;
    // Loads the fragment of one entry (which registers it as a prototype);
    // an entry whose name is registered already is not read. 4 when the
    // entry's fragment cannot be read.
    ESerializerState DeSerialize(SharedPtr<IContainer>& entry, SerializationContext& ctx) override;
    Objects::UString* GetDataStoreID(IDataDriver* driver) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&) override
    {
        return nullptr;
    }
    Serializer* Clone() override { return new FragmentLibrarySerializer(); }
};

} // namespace Serialization
} // namespace Vyx
