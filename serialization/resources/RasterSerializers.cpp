/*
 * Writes a render target's description as keyed properties and, when loading, gets a target of
 * that description from the device's cache. Saving takes the values from the live target once the
 * base call has succeeded. When loading, NewResourceInstance reads size, format and multisampling
 * through ReadDescription and acquires the target with them, while DeSerialize reads the flags
 * that follow. The reads must keep the order in which Serialize writes, because a host stream is
 * read in sequence.
 */
#include "serialization/resources/RasterSerializers.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"

namespace Vyx
{
namespace Serialization
{
using Devices::ATarget;

ESerializerState IBaseRasterSerializer::Serialize(Objects::IBaseInterface* object,
                                                  SharedPtr<IContainer>& parent, SerializationContext& ctx)
{
    const ESerializerState base = Serializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    auto* target = static_cast<ATarget*>(object->GetInterface(ATarget::InterfaceID()));
    if (!target)
        return eSerializerFailure;
    // The properties go into the container the context holds after the base call, not into
    // `parent`.
    SharedPtr<IContainer> c = ctx.mContainer;
    const int dimension[3] = {target->Width(), target->Height(), target->Depth()};
    GeneralSerializer::SetProperty(c.get(), u"Dimension", dimension, 3, ctx);
    GeneralSerializer::SetProperty(c.get(), u"Format", static_cast<unsigned>(target->Format()), ctx);
    GeneralSerializer::SetProperty(c.get(), u"MultiSampleType", static_cast<unsigned>(target->SampleCount()),
                                   ctx);
    GeneralSerializer::SetProperty(c.get(), u"MultiSampleQuality", static_cast<unsigned>(target->Quality()),
                                   ctx);
    GeneralSerializer::SetProperty(c.get(), u"BitmapType", 0u, ctx);
    // Bit 0x1000, the inverse of 0x100, 0x800, 0x400 and 0x2000: none is set.
    const int flags[5] = {0, 1, 0, 0, 0};
    GeneralSerializer::SetProperty(c.get(), u"Flags", flags, 5, ctx);
    return eSerializerSuccess;
}

// A value that cannot be read fails the call on a host stream, or when the driver has counted
// input errors; otherwise it keeps the default from Description. A keyed record without
// "Dimension" can therefore pass here with 0, 0, 0 and is then refused by the size test in
// NewResourceInstance.
ESerializerState IBaseRasterSerializer::ReadDescription(SharedPtr<IContainer>& container,
                                                        SerializationContext& ctx, Description& out)
{
    IContainer* c = container.get();
    // The braced list runs its five reads from left to right before the loop tests the first
    // result, so a failed read does not stop the later ones. Changing the order of the entries
    // changes which stream value each field gets.
    for (ESerializerState s :
         {GeneralSerializer::GetProperty(c, u"Dimension", out.dimension, 3, ctx),
          GeneralSerializer::GetProperty(c, u"Format", out.format, ctx),
          GeneralSerializer::GetProperty(c, u"MultiSampleType", out.multiSampleType, ctx),
          GeneralSerializer::GetProperty(c, u"MultiSampleQuality", out.multiSampleQuality, ctx),
          GeneralSerializer::GetProperty(c, u"BitmapType", out.bitmapType, ctx)})
        if (s != eSerializerSuccess && (ctx.mReadStream || (ctx.mDriver && ctx.mDriver->InputErrorCount())))
            return eSerializerFailure;
    return eSerializerSuccess;
}

ESerializerState IBaseRasterSerializer::DeSerialize(SharedPtr<IContainer>& container,
                                                    SerializationContext& ctx)
{
    const ESerializerState base = Serializer::DeSerialize(container, ctx);
    if (base != eSerializerSuccess)
        return base;
    if (!ctx.mObject || !ctx.mObject->GetInterface(ATarget::InterfaceID()))
        return eSerializerFailure;
    // The flags are read and then dropped. On a host stream they still take up room after the
    // description, so leaving out this read would put whatever is read next out of step. In a
    // keyed container a failed read is ignored.
    int flags[5] = {0, 1, 0, 0, 0};
    if (GeneralSerializer::GetProperty(container.get(), u"Flags", flags, 5, ctx) == eSerializerFailure &&
        ctx.mReadStream)
        return eSerializerFailure;
    return eSerializerSuccess;
}

Objects::UString* ATargetSerializer::GetDataStoreID(IDataDriver*)
{
    static Objects::UString* const id = Objects::Intern(u"targets");
    return id;
}

Objects::IBaseInterface* ATargetSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                                SerializationContext& ctx)
{
    Description d;
    if (ReadDescription(container, ctx, d) != eSerializerSuccess)
        return nullptr;
    // These tests come before the device is asked for anything. A side of 16384 passes, 16385 or 0
    // is refused, and 64 is the highest multisample type let through. The third dimension is read
    // but is not used to acquire the target.
    if (d.dimension[0] <= 0 || d.dimension[1] <= 0 || d.dimension[0] > kMaxSide ||
        d.dimension[1] > kMaxSide || d.format > 0xFFFF || d.multiSampleType > 64)
    {
        GeneralSerializer::BadInput(ctx, "A stored target has a size, format or sample count no target has.",
                                    u"Dimension");
        return nullptr;
    }
    // The device is reached through the driver's draw context, so a driver without one can save
    // targets but not load them.
    Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    Devices::AVirtualDevice* device = dc ? dc->VirtualDevice() : nullptr;
    if (!device)
    {
        GeneralSerializer::BadInput(ctx, "A target cannot be loaded without a device.", u"targets");
        return nullptr;
    }
    return device->Caches().Targets().AcquireTarget(
        d.dimension[0], d.dimension[1], static_cast<Objects::EFormat>(d.format),
        static_cast<int>(d.multiSampleType), static_cast<int>(d.multiSampleQuality));
}

} // namespace Serialization
} // namespace Vyx
