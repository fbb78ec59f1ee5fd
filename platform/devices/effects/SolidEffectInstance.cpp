/*
 * Keeps the settings of the solid effect as named parameters, so that its accessors are lookups by
 * interned name followed by a typed read or write. The constructor adds the basic parameters the
 * base has not set up, while the texture ones exist only if the effect brings them. Getters fall
 * back to a default when a parameter is absent, and setters then do nothing. Transparency and the
 * vertex layout are worked out from the current values at each call, so a change of colour source,
 * draw order or texture can change the layout needed.
 */
#include "platform/devices/effects/SolidEffectInstance.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* ColorName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"Color");
    return n;
}
Vyx::Objects::UString* ColorSourceName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"ColorSource");
    return n;
}
Vyx::Objects::UString* VertexColorAlphaName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"VertexColorAlpha");
    return n;
}
Vyx::Objects::UString* InstancedName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"Instanced");
    return n;
}

// Looks the text up at each call, where the helpers with a fixed name keep their pointer in a
// static.
Vyx::Objects::UString* SolidName(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}

Vyx::Objects::UString* TextureName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"gTex");
    return n;
}
Vyx::Objects::UString* UseDrawOrderZName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"UseDrawOrderZ");
    return n;
}
} // namespace

// The base constructor runs first, and each parameter is added only if it is still absent, so one
// that is already there keeps its value and is not doubled.
SolidEffectInstance::SolidEffectInstance(ARenderEffect* effect) : EffectInstance(effect)
{
    // The solid instance always carries its values, whatever the effect declares.
    if (!mParameters[ColorName()])
    {
        AParameter* p = new AParameter(ColorName(), AParameter::eFloat4);
        if (p)
        {
            // Opaque white: the first three components are the colour and the fourth is the
            // opacity.
            p->AsFloat4(1.0f, 1.0f, 1.0f, 1.0f);
            p->Flags(0);
            mParameters.Add(p);
        }
    }
    if (!mParameters[ColorSourceName()])
    {
        AParameter* p = new AParameter(ColorSourceName(), AParameter::eInt);
        if (p)
        {
            p->AsInt(eColorSourceInstance);
            p->Flags(0);
            mParameters.Add(p);
        }
    }
    if (!mParameters[VertexColorAlphaName()])
        mParameters.Add(new AParameter(VertexColorAlphaName(), AParameter::eBool));
    if (!mParameters[UseDrawOrderZName()])
        mParameters.Add(new AParameter(UseDrawOrderZName(), AParameter::eBool));
    if (!mParameters[InstancedName()])
        mParameters.Add(new AParameter(InstancedName(), AParameter::eBool));
    if (!mParameters[SolidName(u"Extrusion")])
        mParameters.Add(new AParameter(SolidName(u"Extrusion"), AParameter::eBool));
    if (!mParameters[SolidName(u"ExtrusionHalfWidth")])
        mParameters.Add(new AParameter(SolidName(u"ExtrusionHalfWidth"), AParameter::eFloat));
}

Vyx::Objects::UString* SolidEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.SolidEffectInstance");
    return id;
}

void* SolidEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* SolidEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* SolidEffectInstance::Clone()
{
    return Completed(new SolidEffectInstance(*this));
}

bool SolidEffectInstance::ExtrusionEnabled() const
{
    // An absent parameter reads as off.
    const AParameter* p = mParameters[SolidName(u"Extrusion")];
    return p && p->AsBool();
}

void SolidEffectInstance::ExtrusionEnabled(bool enabled)
{
    if (AParameter* p = mParameters[SolidName(u"Extrusion")])
        p->AsBool(enabled);
}

float SolidEffectInstance::ExtrusionHalfWidth() const
{
    const AParameter* p = mParameters[SolidName(u"ExtrusionHalfWidth")];
    return p ? p->AsFloat() : 0.0f;
}

void SolidEffectInstance::ExtrusionHalfWidth(float halfWidth)
{
    if (AParameter* p = mParameters[SolidName(u"ExtrusionHalfWidth")])
        p->AsFloat(halfWidth);
}

EffectInstance* SolidEffectInstance::Create(ARenderEffect* effect)
{
    return new SolidEffectInstance(effect);
}

vec3<float> SolidEffectInstance::Color() const
{
    const AParameter* p = mParameters[ColorName()];
    // Without the parameter the colour is white, matching the constructor's default.
    const vec4<float> c = p ? p->AsFloat4() : vec4<float>{1.0f, 1.0f, 1.0f, 1.0f};
    return {c.x, c.y, c.z};
}

void SolidEffectInstance::Color(const vec3<float>& rgb)
{
    // The opacity shares this parameter, so its component is read back and written again. Setting
    // (1, 0, 0) on an instance with opacity 0.5 stores (1, 0, 0, 0.5).
    if (AParameter* p = mParameters[ColorName()])
        p->AsFloat4(rgb.x, rgb.y, rgb.z, p->AsFloat4().w);
}

float SolidEffectInstance::Opacity() const
{
    const AParameter* p = mParameters[ColorName()];
    return p ? p->AsFloat4().w : 1.0f;
}

void SolidEffectInstance::Opacity(float opacity)
{
    if (AParameter* p = mParameters[ColorName()])
    {
        // The reverse of setting the colour: the three colour components are kept and only the
        // fourth changes, with no clamping to 0..1 here.
        const vec4<float> c = p->AsFloat4();
        p->AsFloat4(c.x, c.y, c.z, opacity);
    }
}

EColorSource SolidEffectInstance::ColorSource() const
{
    const AParameter* p = mParameters[ColorSourceName()];
    // The stored integer is cast without a range check, and an absent parameter means the
    // instance's own colour.
    return static_cast<EColorSource>(p ? p->AsInt() : eColorSourceInstance);
}

void SolidEffectInstance::ColorSource(EColorSource source)
{
    if (AParameter* p = mParameters[ColorSourceName()])
        p->AsInt(source);
}

bool SolidEffectInstance::VertexColorAlphaFlag() const
{
    const AParameter* p = mParameters[VertexColorAlphaName()];
    return p && p->AsBool();
}

void SolidEffectInstance::VertexColorAlphaFlag(bool use)
{
    if (AParameter* p = mParameters[VertexColorAlphaName()])
        p->AsBool(use);
}

bool SolidEffectInstance::InstancedFlag() const
{
    const AParameter* p = mParameters[InstancedName()];
    return p && p->AsBool();
}

bool SolidEffectInstance::InstancedFlag(bool instanced)
{
    AParameter* p = mParameters[InstancedName()];
    // Unlike the other setters, this one reports an absent parameter, so the caller can tell that
    // the switch did not take effect.
    if (!p)
        return false;
    p->AsBool(instanced);
    return true;
}

bool SolidEffectInstance::UseDrawOrderZ() const
{
    const AParameter* p = mParameters[UseDrawOrderZName()];
    return p && p->AsBool();
}

void SolidEffectInstance::UseDrawOrderZ(bool use)
{
    if (AParameter* p = mParameters[UseDrawOrderZName()])
        p->AsBool(use);
}


TextureInstance* SolidEffectInstance::Texture() const
{
    const AParameter* p = mParameters[TextureName()];
    // The constructor does not add this parameter, so an effect without it answers null here,
    // whatever was passed to the setter.
    return p ? p->AsTexture() : nullptr;
}

void SolidEffectInstance::Texture(TextureInstance* texture)
{
    // Each of the four texture parameters is looked up and tested on its own, so an effect may
    // have just some of them.
    if (AParameter* p = mParameters[SolidName(u"gTex")])
        p->AsTexture(texture);
    // Follows the texture, so passing null also switches texturing off.
    if (AParameter* p = mParameters[SolidName(u"UseTexture")])
        p->AsBool(texture != nullptr);
    // The texture instance's coordinate matrix, when it uses one.
    const bool useMatrix = texture && texture->UseMatrix();
    // Written on every call, so that a texture without a matrix switches off the one an earlier
    // texture left on.
    if (AParameter* p = mParameters[SolidName(u"UseTextureMatrix")])
        p->AsBool(useMatrix);
    // When no matrix is used the old rows stay in the parameter, and the switch above tells that
    // they do not apply.
    if (AParameter* p = useMatrix ? mParameters[SolidName(u"TextureMatrix")] : nullptr)
    {
        float rows[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                rows[4 * r + c] = texture->Matrix()(r, c);
        p->AsMatrix(rows);
    }
}

bool SolidEffectInstance::TextureAlphaFlag() const
{
    const AParameter* p = mParameters[SolidName(u"TextureAlpha")];
    return p && p->AsBool();
}

void SolidEffectInstance::TextureAlphaFlag(bool use)
{
    if (AParameter* p = mParameters[SolidName(u"TextureAlpha")])
        p->AsBool(use);
}

ETextureBlendMode SolidEffectInstance::TextureBlendMode() const
{
    const AParameter* p = mParameters[SolidName(u"TextureBlendMode")];
    // An absent parameter means modulate, the mode with value 0.
    return static_cast<ETextureBlendMode>(p ? p->AsInt() : eTextureBlendModulate);
}

void SolidEffectInstance::TextureBlendMode(ETextureBlendMode mode)
{
    if (AParameter* p = mParameters[SolidName(u"TextureBlendMode")])
        p->AsInt(mode);
}

bool SolidEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* extra) const
{
    // The opacity can only add to the base's answer: 0.99 makes the instance transparent, while
    // 1.0 leaves the decision to the base.
    return EffectInstance::IsTransparent(context, extra) || Opacity() < 1.0f;
}

AVertexFormat* SolidEffectInstance::RequiredVertexFormat(const void*) const
{
    // Positions are always needed, and each feature in use adds its own bit. With vertex colours
    // and a texture but no draw order, the layout has position, colour and the first texture
    // coordinate set.
    uint32_t bits = eVFPosition;
    if (ColorSource() == eColorSourceVertices)
        bits |= eVFColor;
    if (UseDrawOrderZ())
        bits |= eVFDrawOrder;
    // Tests the texture itself rather than the UseTexture switch, so coordinates are requested
    // exactly while a texture is held.
    if (Texture())
        bits |= eVFTexCoord0;
    return FormatCache::Acquire(bits);
}

} // namespace Vyx::Devices
