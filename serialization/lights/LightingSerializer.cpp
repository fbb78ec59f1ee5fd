/*
 * Saves a graphic scheme as a count followed by one numbered link for each fragment instance, and
 * rebuilds it by adding the loaded instances in the same order. NewResourceInstance supplies an
 * empty scheme, which DeSerialize then only adds to. From a container, an instance that can't be
 * loaded is left out and the rest still load; on a host stream a failed instance ends the load.
 */
#include "serialization/lights/LightingSerializer.h"

#include <string>

#include "platform/devices/fragments/FragmentInstance.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragmentInstance;
using Devices::GraphicScheme;

namespace
{
// Gives the key of one instance, for example "Instance::0" for the first. The text is plain ASCII,
// so widening it character by character keeps it intact. Serialize and DeSerialize both build
// their keys here and so can't drift apart.
WideString InstanceKey(int i)
{
    const std::string key = "Instance::" + std::to_string(i);
    return WideString(key.begin(), key.end());
}
} // namespace

Objects::UString* LightingSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"lighting");
    return id;
}

Objects::IBaseInterface* LightingSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                 SerializationContext&)
{
    auto* scheme = new GraphicScheme();
    // DeSerialize never removes anything, so instances left in place here would be kept in front
    // of the loaded ones.
    scheme->RemoveAllInstances();
    return scheme;
}

ESerializerState LightingSerializer::Serialize(Objects::IBaseInterface* object, SharedPtr<IContainer>& parent,
                                               SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* scheme = static_cast<GraphicScheme*>(object->GetInterface(GraphicScheme::InterfaceID()));
    if (!scheme)
        return eSerializerFailure;
    SerializationContextStack guard(ctx);
    SharedPtr<IContainer> c = ctx.mContainer;
    GeneralSerializer::SetProperty(c.get(), u"InstanceCount", scheme->InstanceCount(), ctx);
    for (int i = 0; i < scheme->InstanceCount(); ++i)
    {
        const ESerializerState s =
            GeneralSerializer::SerializeLink(c, InstanceKey(i).c_str(), scheme->Instance(i), ctx);
        if (s != eSerializerSuccess)
            return s;
    }
    return eSerializerSuccess;
}

ESerializerState LightingSerializer::DeSerialize(SharedPtr<IContainer>& container, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    Objects::IBaseInterface* object = ctx.mObject;
    auto* scheme =
        object ? static_cast<GraphicScheme*>(object->GetInterface(GraphicScheme::InterfaceID())) : nullptr;
    if (!scheme)
        return eSerializerFailure;
    int count = 0;
    // If the count can't be read it normally stays 0; a count of zero or less skips the loop and
    // loads a scheme with no instances.
    GeneralSerializer::GetProperty(container.get(), u"InstanceCount", count, ctx);
    for (int i = 0; i < count; ++i)
    {
        SerializationContextStack guard(ctx);
        Objects::IBaseInterface* loaded = nullptr;
        // Each pass starts from a new copy of the scheme's container, so loading one link can't
        // change where the next key is looked up.
        SharedPtr<IContainer> c = container;
        const ESerializerState s = DeserializeLinkContainer(loaded, c, InstanceKey(i).c_str(), ctx);
        // A host stream cannot go on past an instance it could not read.
        if (s == eSerializerFailure && ctx.mReadStream)
            return eSerializerFailure;
        // Skipped instances leave no gap: if the second of three can't be loaded, the third takes
        // index 1 in the scheme.
        if (auto* instance = loaded ? static_cast<AFragmentInstance*>(
                                          loaded->GetInterface(AFragmentInstance::InterfaceID()))
                                    : nullptr)
            scheme->AddInstance(instance);
    }
    ctx.mObject = object;
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
