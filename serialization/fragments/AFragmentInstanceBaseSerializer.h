#pragma once

#include "serialization/core/Serializer.h"

namespace Vyx
{
namespace Devices
{
class AFragment;
} // namespace Devices
namespace Serialization
{

// The base of the serializers of device fragment instances (lights,
// environment instances, shadowers): the instance's shader fragment, as a
// link, and that fragment's input values.
class VYX_GRAPHICS_API AFragmentInstanceBaseSerializer : public Serializer
{
public:
    using Serializer::Serialize;
    ESerializerState Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                               SerializationContext& ctx) override;
    ESerializerState DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx) override;
    Objects::IBaseInterface* NewResourceInstance(SharedPtr<IContainer>&, SerializationContext&) override
    {
        return nullptr;
    }

    // Follows the named link of the parent container; the result is 4 when
    // it yields an object that is not a fragment.
    static ESerializerState LoadFragment(Serializer& serializer, const wchar* linkName,
                                         SharedPtr<IContainer>& parent, Devices::AFragment*& fragment,
                                         SerializationContext& ctx);

protected:
    // Writes a fragment as a child object of the current container and links
    // it under the name; a null fragment writes "ObjectSaved" false.
    ESerializerState SerializeFragment(const wchar* linkName, Devices::AFragment* fragment,
                                       SerializationContext& ctx);
};

} // namespace Serialization
} // namespace Vyx
