/*
 * Stores an instance of a fragment effect as the base serializer's data plus one link per shader
 * role, and makes the instance again from the effect's name. Loading looks in the effect cache
 * first and builds, compiles and adds the effect only when the name is not there. A package and a
 * host stream differ in order: a stream is read strictly in sequence, so its parameter values are
 * held aside until the effect exists, then copied into the new instance. One role table drives
 * both writing and reading, which keeps the links in the same order.
 */
#include "serialization/fragments/FragmentEffectInstanceSerializer.h"

#include "platform/devices/ParameterSet.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/FragmentEffect.h"
#include "platform/devices/effects/FragmentEffectInstance.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/model/AutoPtr.h"
#include "serialization/drivers/IDataDriver.h"
#include "serialization/fragments/AFragmentInstanceBaseSerializer.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/resources/ParameterSerializers.h"

namespace Vyx
{
namespace Serialization
{
using Devices::AFragment;
using Devices::AFragmentEffect;
using Devices::AFragmentEffectInstance;

namespace
{
// Pairs the link name used in the file with the effect's slot for that fragment.
struct Role
{
    const wchar* key;
    AFragmentEffect::EShader shader;
};

// The effect's fragments in the order they are written.
constexpr Role kRoles[AFragmentEffect::kShaderCount] = {
    {u"Pixel", AFragmentEffect::ePixel},
    {u"Vertex", AFragmentEffect::eVertex},
    {u"Geom", AFragmentEffect::eGeom},
    {u"Normal", AFragmentEffect::eNormal},
    {u"Normal2", AFragmentEffect::eNormal2},
    {u"Gloss", AFragmentEffect::eGloss},
    {u"Gloss2", AFragmentEffect::eGloss2},
    {u"RotationAngle", AFragmentEffect::eRotationAngle},
    {u"RotationAngle2", AFragmentEffect::eRotationAngle2},
    {u"Reflectance", AFragmentEffect::eReflectance},
    {u"Reflectance2", AFragmentEffect::eReflectance2},
    {u"Roughness", AFragmentEffect::eRoughness},
    {u"Roughness2", AFragmentEffect::eRoughness2},
    {u"Anisotropy", AFragmentEffect::eAnisotropy},
    {u"Anisotropy2", AFragmentEffect::eAnisotropy2},
};

// Null without a driver or a draw context; NewResourceInstance then falls back to the system's
// caches.
Devices::AVirtualDevice* DeviceOf(SerializationContext& ctx)
{
    Devices::ADrawContext* dc = ctx.mDriver ? ctx.mDriver->DrawContext() : nullptr;
    return dc ? dc->VirtualDevice() : nullptr;
}
} // namespace

ESerializerState FragmentEffectInstanceSerializer::Serialize(Objects::IBaseInterface* object,
                                                             SharedPtr<IContainer>& parent,
                                                             SerializationContext& ctx)
{
    const ESerializerState base = EffectInstanceSerializer::Serialize(object, parent, ctx);
    if (base != eSerializerSuccess)
        return base;
    SerializationContextStack guard(ctx);
    // The links go beside the data that the base step has just written, in the container it left
    // in the context.
    SharedPtr<IContainer> c = ctx.mContainer;
    auto* instance =
        static_cast<AFragmentEffectInstance*>(object->GetInterface(AFragmentEffectInstance::InterfaceID()));
    AFragmentEffect* effect = instance ? instance->FragmentEffect() : nullptr;
    if (!effect)
    {
        ctx.mDriver->SaveError("A fragment effect instance without a fragment effect cannot be saved.",
                               u"effectinstance");
        return eSerializerFailure;
    }
    // Every fragment is a record of the fragment store that the instance
    // links to, so that a fragment shared by several roles or instances is
    // written once and every link to it can be followed.
    for (const Role& role : kRoles)
    {
        // Each role is written whatever its slot holds, since a stream reader expects a link for
        // every role, in this order.
        const ESerializerState s =
            GeneralSerializer::SerializeLink(c, role.key, effect->Shader(role.shader), ctx);
        if (s != eSerializerSuccess)
            return s;
    }
    return eSerializerSuccess;
}

// Returns a new instance, or null after any failure. The effect may come from the cache and be
// shared with other instances; the values read from a stream go only to the instance made here.
Objects::IBaseInterface*
FragmentEffectInstanceSerializer::NewResourceInstance(SharedPtr<IContainer>& container,
                                                      SerializationContext& ctx)
{
    // Cleared first, so that a load that fails does not leave the instance of an earlier load
    // here. It is set again only once stream values have been copied.
    mValuesRead = nullptr;
    Devices::AVirtualDevice* device = DeviceOf(ctx);
    WideString name;
    if (GeneralSerializer::GetProperty(container.get(), u"Name", name, ctx) != eSerializerSuccess ||
        name.empty())
    {
        GeneralSerializer::BadInput(ctx, "A fragment effect instance has no effect name.", u"Name");
        return nullptr;
    }
    // Checked before the name is interned or looked up, so an overlong name gets no further than
    // this.
    if (name.size() > kMaxEffectName)
    {
        GeneralSerializer::BadInput(ctx, "An effect name is longer than any effect's.", u"Name");
        return nullptr;
    }
    Devices::DevCacheManager* caches = device ? &device->Caches() : Devices::Sys::Caches();
    if (!caches)
        return nullptr;
    // A host stream holds the values before the fragments that make the
    // effect and its parameters: they are read aside first, and every
    // fragment link is read even when the effect is cached, so that the
    // stream is read as it was written.
    const bool stream = ctx.mReadStream != nullptr;
    // Holds the stream's values without an effect to belong to; they are matched by name once the
    // instance exists.
    Devices::AParameterSet stored;
    if (stream)
    {
        SerializationContextStack guard(ctx);
        SharedPtr<IContainer> c = container;
        if (ParameterValuesSerializer::Instance().DeSerializeDetached(*this, stored, c, ctx) != eSerializerSuccess)
            return nullptr;
    }
    Objects::UString* interned = Objects::Intern(name);
    AFragmentEffect* effect = nullptr;
    if (Devices::ARenderEffect* cached = caches->Effects().Find(interned))
    {
        // The cache is keyed by name alone, so an entry may be an effect of another kind; the
        // interface lookup then gives null.
        effect = static_cast<AFragmentEffect*>(cached->GetInterface(AFragmentEffect::InterfaceID()));
        if (!effect)
        {
            GeneralSerializer::BadInput(
                ctx, "A fragment effect instance names an effect of another kind that the device holds.",
                name.c_str());
            return nullptr;
        }
    }

    // Starts as all nulls, so a role without a fragment stays null. It is indexed by the role's
    // enum value, not by reading order, so Initialize can name each slot.
    AFragment* shaders[AFragmentEffect::kShaderCount] = {};
    // With a cached effect, a package skips this loop, while a stream still runs it and the
    // fragments it gathers are not used to build anything. Without a cached effect, both run it.
    if (!effect || stream)
        for (const Role& role : kRoles)
        {
            Objects::IBaseInterface* loaded = nullptr;
            if (DeserializeLinkContainer(loaded, container, role.key, ctx) == eSerializerFailure)
                return nullptr;
            AFragment* fragment =
                loaded ? static_cast<AFragment*>(loaded->GetInterface(AFragment::InterfaceID())) : nullptr;
            // Only an object of the wrong kind is refused. No object at all is an empty role, and
            // Initialize decides whether the effect can do without it.
            if (loaded && !fragment)
            {
                GeneralSerializer::BadInput(ctx, "A fragment effect links an object that is not a fragment.",
                                            role.key);
                return nullptr;
            }
            shaders[role.shader] = fragment;
        }
    if (!effect)
    {
        using S = AFragmentEffect;
        // Held by the AutoPtr until the cache has it, so each failed return below lets go of the
        // unfinished effect.
        Objects::AutoPtr<AFragmentEffect> made(new AFragmentEffect(interned, device));
        if (!made->Initialize(shaders[S::ePixel], shaders[S::eNormal], shaders[S::eNormal2], shaders[S::eVertex],
                              shaders[S::eGeom], shaders[S::eGloss], shaders[S::eGloss2],
                              shaders[S::eRotationAngle], shaders[S::eRotationAngle2], shaders[S::eReflectance],
                              shaders[S::eReflectance2], shaders[S::eRoughness], shaders[S::eRoughness2],
                              shaders[S::eAnisotropy], shaders[S::eAnisotropy2]))
            return nullptr;
        // Shader fragments that do not compile make no effect: nothing of it
        // is cached, so a later load of the name builds it again.
        if (!made->IsCompiled() && Devices::FragmentCompiler::HasShaderFragment(*made))
        {
            // An effect that has no shader fragment does not come here, even though it is not
            // compiled: there is nothing of it to compile, and it is cached like the others.
            GeneralSerializer::BadInput(ctx, ("A fragment effect's shader fragments cannot be compiled: " +
                                              made->CompileError()).c_str(),
                                        name.c_str());
            return nullptr;
        }
        if (!caches->Effects().Add(made.Get()))
            return nullptr;
        // The pointer is used after made has gone out of scope, so it relies on the cache keeping
        // the effect that Add accepted.
        effect = made.Get();
    }
    Devices::EffectInstance* instance = effect->NewInstance();
    // For a package the work ends here, and the instance is returned without stored values having
    // been applied.
    if (!stream || !instance)
        return instance;
    // The values read aside go to the instance's parameters of the same
    // name, type and size.
    for (Devices::AParameter* value : stored.Items())
    {
        Devices::AParameter* p = instance->Parameter(value->Name());
        // The array size is compared before copying: a stored array of 8 is not fitted into a
        // parameter of 4, but refused. CopyValue refuses what else does not match.
        if (!p || p->ArraySize() != value->ArraySize() || !p->CopyValue(*value))
        {
            // One value that does not fit rejects the whole instance, including values already
            // copied; drop releases it when this block ends.
            Objects::AutoPtr<Devices::EffectInstance> drop(instance);
            GeneralSerializer::BadInput(ctx,
                                        "A stored parameter value names no parameter of its effect, or "
                                        "another array size.",
                                        value->Name() ? value->Name()->Text() : u"");
            return nullptr;
        }
    }
    // Marks this instance as already holding its stored values.
    mValuesRead = instance;
    return instance;
}

} // namespace Serialization
} // namespace Vyx
