/*
 * Builds lighting fragments over environment maps and hands them to an image-based-lighting
 * instance, either from three given maps or from one environment that a generator fragment filters
 * first. On the generating path the source is checked, the generator's inputs are filled by name,
 * it is rendered inside one device frame, and its output textures go to the same installing
 * function that callers with ready maps use. The fragment makers look parameters up by interned
 * name and skip those a fragment does not declare. The instance is touched only in the last step,
 * so a failure on the way leaves its fragments as they were.
 */
#include "renderers/ibl/IBLUtilities.h"

#include <memory>

#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/schemes/IBLInstance.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/ScriptFragmentHelper.h"

namespace Vyx
{
namespace Utilities
{
using Devices::AFragment;
using Devices::AParameter;
using Devices::TextureInstance;
using Objects::AutoPtr;
using Objects::UString;

namespace
{
UString* Id(const char16_t* text)
{
    return Objects::Intern(text);
}

// A clone of the class factory's prototype of that name, or null.
AFragment* CreateFragment(UString* name)
{
    // The factory returns the clone as IClone, so it is cast across to IBaseInterface before it
    // can be asked for the fragment interface. A null name, an unknown class or a class without
    // that interface ends with a null fragment.
    Objects::IClone* made = name ? Objects::ObjModel::Factory()->Create(name) : nullptr;
    auto* base = dynamic_cast<Objects::IBaseInterface*>(made);
    auto* fragment = base ? static_cast<AFragment*>(base->GetInterface(AFragment::InterfaceID())) : nullptr;
    // A clone that is not a fragment has no other holder at this point, so it is deleted here;
    // deleting null does nothing.
    if (!fragment)
        delete made;
    return fragment;
}

// Raster kind of what an instance shows: a bound target answers first, otherwise its texture does.
// Zero is returned for a null instance or a texture without the simple-texture interface.
int KindOf(TextureInstance* instance)
{
    if (!instance)
        return 0;
    if (Devices::ATarget* t = instance->Target())
        return t->RasterKind();
    Devices::ARenderTexture* r = instance->TheTexture();
    auto* texture =
        r ? static_cast<Devices::ASimpleTexture*>(r->GetInterface(Devices::ASimpleTexture::InterfaceID())) : nullptr;
    return texture ? texture->RasterKind() : 0;
}

// The fragment must not be null, which the callers check beforehand; a fragment without an input
// of that name is left as it is.
void SetTexture(AFragment* f, const char16_t* name, TextureInstance* texture)
{
    if (AParameter* p = f->Input(Id(name)))
        p->AsTexture(texture);
}

void SetSampler(AFragment* f, const char16_t* name, TextureInstance* texture)
{
    if (AParameter* p = f->Input(Id(name)))
        p->AsSampler(texture ? texture->SamplerState() : nullptr);
}

// Unlike the two setters above, this accepts a null fragment, because the specular fragment
// reaches it unchecked.
void SetInt(AFragment* f, const char16_t* name, int value)
{
    if (AParameter* p = f ? f->Input(Id(name)) : nullptr)
    {
        p->AsInt(value);
        // The flag is OR-ed in so that flags already on the parameter survive.
        p->Flags(p->Flags() | AParameter::kFlagSetAndChanged);
    }
}

// Wraps a raster with a point-filter, clamping sampler. Without a device the sampler is null, and
// the result itself is null when the allocation fails, since the non-throwing new is used.
TextureInstance* FromRaster(Devices::ADrawContext& context, Devices::ARenderTexture* raster)
{
    Devices::AVirtualDevice* device = context.VirtualDevice();
    Devices::ASamplerState* sampler =
        device ? device->Caches().SamplerStates().Acquire(Devices::eFilterPoint, Devices::eAddressClamp) : nullptr;
    return new (std::nothrow) TextureInstance(raster, sampler);
}
} // namespace

AFragment* CreateTexturedFragment(TextureInstance* texture, UString* fragmentName)
{
    AFragment* f = CreateFragment(fragmentName);
    if (!f)
        return nullptr;
    SetTexture(f, u"tex", texture);
    SetSampler(f, u"samp", texture);
    return f;
}

AFragment* CreateEnvironmentSpecularFragment(TextureInstance* glossy, TextureInstance* radiance)
{
    // Function-local statics: both names are interned once, on the first call, and reused
    // afterwards.
    static UString* const cube = Id(u"environmentSpecular");
    static UString* const latLong = Id(u"environmentSpecularLatLong");
    const int kind = KindOf(radiance);
    // The kind chooses the fragment class, so a missing radiance map or one of another kind has to
    // stop here, before anything is created.
    if (kind != Devices::eRasterKind2D && kind != Devices::eRasterKindCube)
        return nullptr;
    AFragment* f = CreateFragment(kind == Devices::eRasterKind2D ? latLong : cube);
    if (!f)
        return nullptr;
    SetTexture(f, u"glossy_tex", glossy);
    SetSampler(f, u"glossy_samp", glossy);
    SetTexture(f, u"radiance_tex", radiance);
    SetSampler(f, u"radiance_samp", radiance);
    return f;
}

AFragment* CreateImportanceSamplingFragment(TextureInstance* texture, UString* fragmentName)
{
    if (!texture)
        return nullptr;
    Devices::ARenderTexture* r = texture->TheTexture();
    // The size comes from the target when there is one, otherwise from the texture's surface, and
    // is 0 when neither exists.
    const int w = texture->Target() ? texture->Target()->Width() : (r ? r->SurfaceWidth() : 0);
    const int h = texture->Target() ? texture->Target()->Height() : (r ? r->SurfaceHeight() : 0);
    AFragment* f = CreateFragment(fragmentName);
    if (!f)
        return nullptr;
    SetTexture(f, u"importanceSamplingTex", texture);
    SetSampler(f, u"importanceSamplingSampler", texture);
    // Gives the size of one texel in texture coordinates: a 256 x 128 map yields 0.00390625 and
    // 0.0078125. A size of 0 yields 0 instead of a division by zero.
    if (AParameter* p = f->Input(Id(u"importanceSamplingTexInvTextureSize")))
        p->AsFloat2(w > 0 ? 1.0f / float(w) : 0.0f, h > 0 ? 1.0f / float(h) : 0.0f);
    return f;
}

void InitIBLInstanceFromTextures(Devices::ADrawContext& context, Devices::IBLInstance& ibl,
                                 Devices::ASimpleTexture& radiance, Devices::ASimpleTexture& glossy,
                                 Devices::ASimpleTexture& diffuse, float minExponent, float maxExponent,
                                 int exponentCount)
{
    // Checked before any fragment is made, so the instance keeps all its current fragments on this
    // return.
    if (radiance.RasterKind() != Devices::eRasterKind2D && radiance.RasterKind() != Devices::eRasterKindCube)
        return;
    // One instance is made per map and shared: the diffuse one serves both irradiance terms, the
    // radiance one the specular term and importance sampling.
    AutoPtr<TextureInstance> radianceInstance = FromRaster(context, &radiance);
    AutoPtr<TextureInstance> glossyInstance = FromRaster(context, &glossy);
    AutoPtr<TextureInstance> diffuseInstance = FromRaster(context, &diffuse);
    AutoPtr<AFragment> specular = CreateEnvironmentSpecularFragment(glossyInstance, radianceInstance);
    // The casts drop the fraction, so a range of 1.5 to 512 reaches the fragment as 1 to 512.
    SetInt(specular, u"minExponent", static_cast<int>(minExponent));
    SetInt(specular, u"maxExponent", static_cast<int>(maxExponent));
    SetInt(specular, u"exponentCount", exponentCount);
    AutoPtr<AFragment> irradiance = CreateTexturedFragment(diffuseInstance, Id(u"environmentIrradianceLatLong"));
    AutoPtr<AFragment> transIrradiance =
        CreateTexturedFragment(diffuseInstance, Id(u"environmentTransIrradianceLatLong"));
    if (ibl.UsesImportanceSampling())
    {
        AutoPtr<AFragment> sampling =
            CreateImportanceSamplingFragment(radianceInstance, Id(u"environmentSpecularImportanceSampling"));
        ibl.ImportanceSamplingFragment(sampling);
    }
    ibl.SpecularFragment(specular);
    ibl.IrradianceFragment(irradiance);
    ibl.TransIrradianceFragment(transIrradiance);
}

bool GenerateIBLMapsFromShininess(Devices::ADrawContext& context, Devices::IBLInstance& ibl,
                                  TextureInstance& source, float minShininess, float maxShininess,
                                  int shininessCount, const Graphics::IBLImageGeneratorFragment::EDimensions& dimension,
                                  bool useMRT, bool useCPU, bool useToneMapping, float radianceExposure,
                                  float irradianceExposure, float glossyExposure)
{
    const int kind = KindOf(&source);
    // The minimum is tested as a negated comparison so that NaN is refused too: 0.5 and NaN both
    // fail "at least 1", while exactly 1 passes.
    if ((kind != Devices::eRasterKind2D && kind != Devices::eRasterKindCube) || shininessCount < 2 ||
        !(minShininess >= 1.0f))
        return false;
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return false;
    AutoPtr<AFragment> generator = ScriptFragmentHelper::AcquireFragment(Id(u"IBLImageGeneratorFragment"));
    if (!generator)
        return false;
    // One row per generator input. The kind selects which of f, i and b is read; the remaining
    // fields of a row are fillers, as is the whole value part of the texture row, which takes the
    // source directly.
    struct Setting
    {
        const char16_t* name;
        int kind; // 0 texture, 1 float, 2 int, 3 bool
        float f;
        int i;
        bool b;
    };
    const Setting settings[] = {
        {u"SourceMap", 0, 0, 0, false},
        {u"MinShininess", 1, minShininess, 0, false},
        {u"MaxShininess", 1, maxShininess, 0, false},
        {u"ShininessCount", 2, 0, shininessCount, false},
        {u"Dimension", 2, 0, int(dimension), false},
        {u"UseMRT", 3, 0, 0, useMRT},
        {u"UseCPU", 3, 0, 0, useCPU},
        {u"UseToneMapping", 3, 0, 0, useToneMapping},
        {u"RadianceExposure", 1, radianceExposure, 0, false},
        {u"IrradianceExposure", 1, irradianceExposure, 0, false},
        {u"GlossyExposure", 1, glossyExposure, 0, false},
    };
    // An input the generator lacks ends the function here, before a frame has been opened that
    // would need closing.
    for (const Setting& s : settings)
    {
        const int index = generator->Inputs().IndexOfName(Id(s.name));
        AParameter* p = index >= 0 ? generator->Input(index) : nullptr;
        if (!p)
            return false;
        switch (s.kind)
        {
        case 0:
            p->AsTexture(&source);
            // Goes straight to the next row, past the flag update below; the number and bool cases
            // break out of the switch and reach it.
            continue;
        case 1:
            p->AsFloat(s.f);
            break;
        case 2:
            p->AsInt(s.i);
            break;
        default:
            p->AsBool(s.b);
            break;
        }
        p->Flags(p->Flags() | AParameter::kFlagSetAndChanged);
    }
    // The result is stored rather than returned at once, so EndDraw and EndFrame run after a
    // failed render as well. The block also fixes lifetimes: the device is given the raw
    // interpreter pointer in BeginFrame, and the interpreter is destroyed only after EndFrame.
    bool rendered;
    {
        auto interpreter = std::make_unique<Graphics::ScriptInterpreter>(&context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        device->BeginFrame(interpreter.get());
        device->BeginDraw();
        interpreter->SetupRender(generator, nullptr, nullptr, nullptr);
        rendered = interpreter->RenderFragment(generator);
        device->EndDraw(false);
        device->EndFrame();
    }
    if (!rendered)
        return false;
    // Fetches an output map by name, giving null when the output, its texture or the
    // simple-texture interface is missing. The results are plain pointers, used while the
    // generator is still held.
    auto mapOf = [&](const char16_t* name) -> Devices::ASimpleTexture*
    {
        AParameter* out = generator->Output(Id(name));
        TextureInstance* t = out ? out->AsTexture() : nullptr;
        Devices::ARenderTexture* r = t ? t->TheTexture() : nullptr;
        return r ? static_cast<Devices::ASimpleTexture*>(r->GetInterface(Devices::ASimpleTexture::InterfaceID()))
                 : nullptr;
    };
    // With tone mapping the radiance map is the generator's latitude-longitude output, so the
    // specular term takes its 2D form even for a cube source. Without it the source's own texture
    // is used, and a cube source leads to the cube form.
    Devices::ASimpleTexture* radiance = nullptr;
    if (useToneMapping)
        radiance = mapOf(u"RadianceMap");
    else if (Devices::ARenderTexture* r = source.TheTexture())
        radiance = static_cast<Devices::ASimpleTexture*>(r->GetInterface(Devices::ASimpleTexture::InterfaceID()));
    Devices::ASimpleTexture* glossy = mapOf(u"GlossyVolumeMap");
    Devices::ASimpleTexture* diffuse = mapOf(u"DiffuseMap");
    // All three maps are required before installing, so the instance never receives a partial set
    // from this function.
    if (!radiance || !glossy || !diffuse)
        return false;
    InitIBLInstanceFromTextures(context, ibl, *radiance, *glossy, *diffuse, minShininess, maxShininess,
                                shininessCount);
    return true;
}

bool GenerateIBLMaps(Devices::ADrawContext& context, Devices::IBLInstance& ibl, TextureInstance& source,
                     int shininessCount, const Graphics::IBLImageGeneratorFragment::EDimensions& dimension,
                     bool useMRT, bool useCPU, bool useToneMapping, float radianceExposure, float irradianceExposure,
                     float glossyExposure)
{
    // The lower bound of 1 is the smallest minimum the called function accepts.
    return GenerateIBLMapsFromShininess(context, ibl, source, 1.0f, 512.0f, shininessCount, dimension, useMRT, useCPU,
                                        useToneMapping, radianceExposure, irradianceExposure, glossyExposure);
}
} // namespace Utilities
} // namespace Vyx
