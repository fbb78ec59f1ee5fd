/*
 * Keeps a scheme's fragment instances in one list and its lights in a second, and condenses the
 * composition of both into a key. Adding a light puts it in both lists, whichever add method is
 * called, and the removal methods keep the two in step. A null light takes a place in the light
 * list only, so an index into one list does not fit the other. The key is recomputed only when
 * UpdateCompositeKey is called; adding or removing entries leaves it as it was.
 */
#include "platform/devices/schemes/GraphicScheme.h"

#include <new>

#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/fragments/ShadeFragment.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* GraphicScheme::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.GraphicScheme");
    return id;
}

void* GraphicScheme::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* GraphicScheme::ClassName()
{
    return InterfaceID();
}

LightInstance* GraphicScheme::Light(int index) const
{
    if (index < 0 || index >= LightCount())
        return nullptr;
    return mLights[static_cast<size_t>(index)].Get();
}

LightInstance* GraphicScheme::GetActivatedLight(int index) const
{
    int seen = 0;
    // The counter advances only for lights that are present and on, because the tests before it
    // short-circuit. With lights off, on, null, on, index 1 gives the fourth entry. A negative
    // index matches nothing and gives null.
    for (const auto& light : mLights)
        if (light && light->Enabled() && seen++ == index)
            return light.Get();
    return nullptr;
}

bool GraphicScheme::AddLight(LightInstance* light)
{
    try
    {
        // Room is reserved in both lists before either grows, so running out of memory cannot
        // leave a light in one list and not in the other.
        mLights.reserve(mLights.size() + 1);
        if (light)
            mInstances.reserve(mInstances.size() + 1);
    }
    catch (...)
    {
        // Out of memory: the light is not added.
        return false;
    }
    mLights.emplace_back(light);
    if (light)
        mInstances.emplace_back(light);
    return true;
}

void GraphicScheme::RemoveAllLights()
{
    // Lights are recognised by interface id, so other instances stay, in their order.
    std::erase_if(mInstances, [](const Vyx::Objects::AutoPtr<AFragmentInstance>& i)
                  { return i->GetInterface(LightInstance::InterfaceID()) != nullptr; });
    mLights.clear();
}

AFragmentInstance* GraphicScheme::Instance(int index) const
{
    if (index < 0 || index >= InstanceCount())
        return nullptr;
    return mInstances[static_cast<size_t>(index)].Get();
}

bool GraphicScheme::AddInstance(AFragmentInstance* instance)
{
    if (!instance)
        return false;
    // A light given as a plain instance must also enter the light list, so it takes the AddLight
    // path, which fills both.
    auto* light = static_cast<LightInstance*>(instance->GetInterface(LightInstance::InterfaceID()));
    if (light)
        return AddLight(light);
    try
    {
        mInstances.emplace_back(instance);
    }
    catch (...)
    {
        // Out of memory: the instance is not added.
        return false;
    }
    return true;
}

void GraphicScheme::RemoveAllInstances()
{
    mInstances.clear();
    mLights.clear();
}

Vyx::Objects::UString* GraphicScheme::AmbientShaderName()
{
    static Vyx::Objects::UString* const name = Vyx::Objects::Intern(u"ambientShader");
    return name;
}

Vyx::Objects::ReturnPtr<AFragmentInstance> GraphicScheme::CreateAmbientShader() const
{
    using Vyx::Objects::AutoPtr;
    using Vyx::Objects::Intern;
    AutoPtr<ShadeFragment> shader = new (std::nothrow) ShadeFragment();
    if (!shader)
        return {};
    shader->Name(AmbientShaderName());
    shader->InternalName(AmbientShaderName());
    AutoPtr<InParameter> in =
        new (std::nothrow) InParameter(shader.Get(), Intern(u"ambientIn"), AParameter::eFloat3);
    AutoPtr<OutParameter> out =
        new (std::nothrow) OutParameter(shader.Get(), Intern(u"ambientOut"), AParameter::eFloat3);
    // Any failed allocation or add gives up the whole shader; the smart pointers drop their
    // references on return.
    if (!in || !out || !shader->Inputs().Add(in.Get()) || !shader->Outputs().Add(out.Get()))
        return {};
    in->AsFloat3(0.0f, 0.0f, 0.0f);
    return Vyx::Objects::ReturnPtr<AFragmentInstance>(new (std::nothrow) AFragmentInstance(shader.Get()));
}

void GraphicScheme::UpdateCompositeKey(int frameStamp)
{
    // FNV-1a over the kinds of the instances and the shading modes.
    uint64_t h = 14695981039346656037ull;
    // Feeds all eight bytes of a value, lowest first, so each value takes the same width in the
    // hash and its place in the sequence counts.
    auto mix = [&h](uint64_t v)
    {
        for (int i = 0; i < 8; ++i, v >>= 8)
            h = (h ^ (v & 0xFF)) * 1099511628211ull;
    };
    auto address = [](const void* p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); };
    mix(mReceiveShadow);
    mix(static_cast<uint64_t>(mOITMode));
    mix(mManyLight);
    mix(mSSAOTargets);
    // One is added to the mode so that tracing with mode 0 mixes 1 and differs from no tracing,
    // which mixes 0.
    mix(mVoxelConeTracing ? static_cast<uint64_t>(mVoxelConeTracing->mode) + 1 : 0);
    mix(mInstances.size());
    for (const auto& instance : mInstances)
    {
        // Interned names compare by pointer: equal names give equal keys.
        mix(address(instance->ClassName()));
        const AFragment* fragment = instance->ShaderFragment();
        mix(fragment ? address(fragment->Name()) : 0);
        const auto* environment =
            static_cast<EnvironmentInstance*>(instance->GetInterface(EnvironmentInstance::InterfaceID()));
        // Three cases stay apart: 2 for an environment instance that is on, 1 for one that is off,
        // 0 for any other instance.
        mix(environment ? (environment->Enabled() ? 2 : 1) : 0);
        const auto* light = static_cast<LightInstance*>(instance->GetInterface(LightInstance::InterfaceID()));
        mix(light ? static_cast<uint64_t>(light->Type()) : 0);
        mix(light && light->Shadower() ? address(light->Shadower()->ClassName()) : 0);
    }
    // The negative stamp forces the first update to store its result even if the hash equals the
    // initial key of 0. Later, an unchanged hash keeps the old stamp.
    if (h != mCompositeKey || mCompositeStamp < 0)
    {
        mCompositeKey = h;
        mCompositeStamp = frameStamp;
    }
}

} // namespace Vyx::Devices
