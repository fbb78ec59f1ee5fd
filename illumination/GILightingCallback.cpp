/*
 * Runs the script commands by which global-illumination passes light and draw the world
 * themselves. Execute finds the draw context, compares the command word and either copies the sun
 * into an effect, swaps the context's draw method or issues a barrier. BindSun and MaterialDraw
 * are static and work only on what they are given. The object's own state is the pair mSaved and
 * mInstalled, which ties a MaterialDraw command to the RestoreDrawMethod that follows it.
 */
#include "illumination/GILightingCallback.h"

#include <cstring>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/schemes/LightInstance.h"
#include "platform/devices/schemes/ShadowMapShadower.h"
#include "platform/devices/system/Sys.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::EffectInstance;

namespace
{
// Finds a parameter only if it also has the expected type. The setters below rely on this to skip
// a name that the effect lacks or declares differently.
AParameter* Slot(EffectInstance& effect, const char16_t* name, int type)
{
    AParameter* p = effect.Parameters()[Objects::Intern(name)];
    return p && p->Type() == type ? p : nullptr;
}

void SetFloat3(EffectInstance& effect, const char16_t* name, const vec3<float>& v)
{
    if (AParameter* p = Slot(effect, name, AParameter::eFloat3))
        p->AsFloat3(v.x, v.y, v.z);
}

void SetFloat(EffectInstance& effect, const char16_t* name, float v)
{
    if (AParameter* p = Slot(effect, name, AParameter::eFloat))
        p->AsFloat(v);
}

void SetInt(EffectInstance& effect, const char16_t* name, int v)
{
    if (AParameter* p = Slot(effect, name, AParameter::eInt))
        p->AsInt(v);
}

// Reads sixteen floats from the pointer, which must not be null when the effect has the matrix.
void SetMatrix(EffectInstance& effect, const char16_t* name, const float* rows16)
{
    if (AParameter* p = Slot(effect, name, AParameter::eMatrix))
        p->AsMatrix(rows16);
}

// The int input of a fragment, or the fallback when it has none.
int FragmentInt(Devices::AFragment* fragment, const char16_t* name, int fallback)
{
    AParameter* p = fragment ? fragment->Input(Objects::Intern(name)) : nullptr;
    // An input of another type counts as absent and yields the fallback too.
    return p && p->Type() == AParameter::eInt ? p->AsInt() : fallback;
}

Devices::LightInstance* SunOf(Devices::GraphicScheme* scheme)
{
    // A null scheme ends the loop before its first step, so it gives the same answer as a scheme
    // without a sun.
    for (int i = 0; scheme && i < scheme->LightCount(); ++i)
    {
        Devices::LightInstance* light = scheme->Light(i);
        if (light && light->LightProperties().Type() == Devices::BasicLightProperties::kSunLight)
            return light;
    }
    return nullptr;
}
} // namespace

GILightingCallback::GILightingCallback()
{
    Name(Objects::Intern(u"GILightingCallback"));
}

// Only the base is copied. The saved method and the flag take their initial values, so a clone
// cannot restore a method that it did not replace itself.
GILightingCallback::GILightingCallback(const GILightingCallback& other) : AScriptCallback(other) {}

// Unlike the copy constructor, assignment takes over the saved method together with its flag.
GILightingCallback& GILightingCallback::operator=(const GILightingCallback& other)
{
    AScriptCallback::operator=(other);
    mSaved = other.mSaved;
    mInstalled = other.mInstalled;
    return *this;
}

void GILightingCallback::BindSun(Devices::GraphicScheme* scheme, EffectInstance& effect)
{
    Devices::LightInstance* sun = SunOf(scheme);
    const vec3<float> none{0.0f, 0.0f, 0.0f};
    // Without a sun the direction is still a unit vector, while both colours are black.
    SetFloat3(effect, u"SunDirection",
              sun ? sun->LightProperties().Direction() : vec3<float>{0.0f, 0.0f, -1.0f});
    SetFloat3(effect, u"SunColor", sun ? sun->LightProperties().Color() : none);
    SetFloat3(effect, u"AmbientLight", sun ? sun->LightProperties().AmbientColor() : none);
    Devices::AShadower* shadower = sun ? sun->Shadower() : nullptr;
    auto* map = shadower ? static_cast<Devices::ShadowMapShadower*>(
                               shadower->GetInterface(Devices::ShadowMapShadower::InterfaceID()))
                         : nullptr;
    Devices::TextureInstance* texture = map ? map->ShadowMap() : nullptr;
    // The map counts only if its fragment has an int input that tells its kind; otherwise the
    // effect is told that there is no shadow.
    const int kind = texture ? FragmentInt(map->ShaderFragment(), u"shadowKind", -1) : -1;
    SetInt(effect, u"ShadowKind", kind);
    // The texture is cleared as well, so that a map bound for an earlier scheme does not stay in
    // the effect.
    if (AParameter* p = effect.Parameters()[Objects::Intern(u"ShadowMap")])
        p->AsTexture(kind >= 0 ? texture : nullptr);
    // The remaining shadow parameters keep their earlier values, so the effect has to look at
    // ShadowKind before using them.
    if (kind < 0)
        return;
    SetInt(effect, u"ShadowMapSize", FragmentInt(map->ShaderFragment(), u"shadowMapSize", 2048));
    SetMatrix(effect, u"ShadowMatrix", map->ShadowMapTransform().Data());
    Devices::AParameterSet& set = map->Parameters();
    if (AParameter* density = set[Objects::Intern(u"shadowDensity")];
        density && density->Type() == AParameter::eFloat)
        SetFloat(effect, u"ShadowDensity", density->AsFloat());
    if (AParameter* splits = set[Objects::Intern(u"splits")]; splits && splits->Type() == AParameter::eFloat4)
        if (AParameter* p = Slot(effect, u"CascadeSplits", AParameter::eFloat4))
        {
            const vec4<float> s = splits->AsFloat4();
            p->AsFloat4(s.x, s.y, s.z, s.w);
        }
    AParameter* matrices = set[Objects::Intern(u"lightViewProj")];
    const float* rows =
        matrices && matrices->Type() == AParameter::eMatrix ? matrices->AsFloatArray() : nullptr;
    // Four matrices of 16 floats lie one after the other, matrix 2 starting at float 32. The size
    // test keeps the loop from reading past a shorter array.
    if (rows && matrices->ArraySize() >= 4)
    {
        const char16_t* const names[4] = {u"CascadeMatrix0", u"CascadeMatrix1", u"CascadeMatrix2",
                                          u"CascadeMatrix3"};
        for (int i = 0; i < 4; ++i)
            SetMatrix(effect, names[i], rows + 16 * i);
    }
}

// Being static, it can be installed in the context as a plain function pointer.
void GILightingCallback::MaterialDraw(Devices::ADrawContext& context)
{
    Devices::IRenderGeom* geometry = context.ActiveGeometry();
    EffectInstance* effect = context.ActiveEffectInstance();
    if (!geometry || !effect)
        return;
    vec3<float> albedo{0.8f, 0.8f, 0.8f};
    Devices::IRenderItem* item = context.ActiveItem();
    // If the item's own effect is the active one, nothing overrides it and the grey stays.
    if (EffectInstance* material = item ? item->EffectInst() : nullptr; material && material != effect)
        if (AParameter* diffuse = material->Parameters()[Objects::Intern(u"DiffuseColor")];
            diffuse && diffuse->Type() == AParameter::eFloat3)
            albedo = diffuse->AsFloat3();
    // Written for every draw, before the geometry goes out, because the same override effect
    // serves many items and would otherwise keep the colour of the previous one.
    SetFloat3(*effect, u"Albedo", albedo);
    Devices::DrawManager::DrawGeometry(context, *effect, *geometry);
}

bool GILightingCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0,
                                 Objects::UString* arg1, Objects::UString*)
{
    Objects::UString* command = CallbackSupport::Command(interpreter, arg0);
    Devices::ADrawContext* context = interpreter ? interpreter->DrawContext() : nullptr;
    // No command works without a draw context, so all of them fail here without a warning.
    if (!context)
        return false;
    // Command words are compared by pointer, which works because equal interned strings share one
    // address.
    if (command == Objects::Intern(u"BindSun"))
    {
        AParameter* variable = CallbackSupport::Variable(interpreter, arg1, AParameter::eEffectInstance);
        EffectInstance* effect = variable ? variable->AsEffectInstance() : nullptr;
        if (!effect)
        {
            Devices::Sys::Warning(u"GILightingCallback: BindSun needs an effect variable.");
            return false;
        }
        BindSun(CallbackSupport::Scheme(interpreter), *effect);
        return true;
    }
    if (command == Objects::Intern(u"MaterialDraw"))
    {
        // Only the first of several installs saves the method. A second would save MaterialDraw
        // itself, and restoring would then leave it in place. The separate flag allows a null
        // method to be saved and put back like any other.
        if (!mInstalled)
            mSaved = context->OverrideDrawMethod();
        mInstalled = true;
        context->OverrideDrawMethod(&MaterialDraw);
        return true;
    }
    if (command == Objects::Intern(u"RestoreDrawMethod"))
    {
        // A restore without an install leaves the context alone and still succeeds.
        if (mInstalled)
            context->OverrideDrawMethod(mSaved);
        mSaved = nullptr;
        mInstalled = false;
        return true;
    }
    if (command == Objects::Intern(u"Barrier"))
    {
        // A context without a device has nothing to reset, which is not treated as a failure.
        if (Devices::AVirtualDevice* device = context->VirtualDevice())
            device->PostDispatchReset(0);
        return true;
    }
    Devices::Sys::Warning(u"GILightingCallback: unknown command.");
    return false;
}
} // namespace Graphics
} // namespace Vyx
