/*
 * Writes and reads the enabled flag, the physical-light flag and the 16-float light frame that
 * follow the fragment instance data. LightInstanceSerializer builds on both methods, so a light's
 * own data comes after these three values. The keys are read in the order they are written, which
 * a host stream depends on because it is read in sequence.
 */
#include "serialization/lights/EnvironmentInstanceSerializer.h"

#include "platform/devices/schemes/EnvironmentInstance.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::EnvironmentInstance;

Objects::IBaseInterface* EnvironmentInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>&,
                                                                            SerializationContext&)
{
    return new EnvironmentInstance();
}

ESerializerState EnvironmentInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                          SharedPtr<IContainer>& parent,
                                                          SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* environment =
        static_cast<EnvironmentInstance*>(object->GetInterface(EnvironmentInstance::InterfaceID()));
    if (!environment)
        return eSerializerFailure;
    IContainer* c = ctx.mContainer.get();
    // Only an outright failure stops the writing here; another state from the two flags is passed
    // over, and the state of the matrix write below is what the caller gets.
    if (GeneralSerializer::SetProperty(c, u"LightEnabled", environment->Enabled(), ctx) ==
            eSerializerFailure ||
        GeneralSerializer::SetProperty(c, u"IsPhysicalLight", environment->IsPhysicalLight(), ctx) ==
            eSerializerFailure)
        return eSerializerFailure;
    return GeneralSerializer::SetProperty(c, u"LightWorldTransform", environment->LightWorld().Data(), 16,
                                          ctx);
}

ESerializerState EnvironmentInstanceSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                            SerializationContext& ctx)
{
    const ESerializerState base = AFragmentInstanceSerializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* environment =
        static_cast<EnvironmentInstance*>(ctx.mObject->GetInterface(EnvironmentInstance::InterfaceID()));
    // A missing container is accepted only while ctx has a read stream, because the values then
    // come from the stream.
    if (!environment || (!container && !ctx.mReadStream))
        return eSerializerFailure;
    IContainer* c = container.get();
    // The values go into locals first. These defaults never reach the object, since a value that
    // can't be read ends the method before the setters run.
    bool enabled = true, physical = false;
    Objects::ADevMatrix world;
    if (GeneralSerializer::GetProperty(c, u"LightEnabled", enabled, ctx) != eSerializerSuccess ||
        GeneralSerializer::GetProperty(c, u"IsPhysicalLight", physical, ctx) != eSerializerSuccess ||
        GeneralSerializer::GetProperty(c, u"LightWorldTransform", world.Data(), 16, ctx) !=
            eSerializerSuccess)
        return eSerializerFailure;
    // All three reads have succeeded by now, so the object never holds a mix of old and newly read
    // values.
    environment->Enabled(enabled);
    environment->IsPhysicalLight(physical);
    environment->LightWorld(world);
    return eSerializerSuccess;
}

} // namespace Serialization
} // namespace Vyx
