#include "platform/devices/effects/EffectInstance.h"

#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/meshes/FormatCache.h"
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
Vyx::Objects::UString* UseDrawOrderZName()
{
    static Vyx::Objects::UString* n = Vyx::Objects::Intern(u"UseDrawOrderZ");
    return n;
}
} // namespace

EffectInstance::EffectInstance(ARenderEffect* effect) : mEffect(effect)
{
    if (mEffect)
    {
        mEffect->AddRef();
        mParameters = mEffect->Parameters();
        mName = mEffect->Name();
    }
}

EffectInstance::EffectInstance(const EffectInstance& other)
    : Vyx::Objects::ARefCounted(), Vyx::Objects::IClone(), mEffect(other.mEffect), mName(other.mName),
      mParameters(other.mParameters), mTransparent(other.mTransparent)
{
    if (mEffect)
        mEffect->AddRef();
    InitNestedEffectData(other.mNestedLocal);
}

EffectInstance::~EffectInstance()
{
    InitNestedEffectData(nullptr);
    if (mEffect)
        mEffect->ReleaseRef();
}

void EffectInstance::InitNestedEffectData(EffectInstance* local)
{
    if (local == this)
        return;
    if (local)
        local->AddRef();
    EffectInstance* old = mNestedLocal;
    mNestedLocal = local;
    if (old)
        old->ReleaseRef();
}

Vyx::Objects::UString* EffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.EffectInstance");
    return id;
}

void* EffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Vyx::Objects::UString* EffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* EffectInstance::Clone()
{
    EffectInstance* c = new EffectInstance(*this);
    return c;
}

bool EffectInstance::IsTransparent(const ADrawContext&, const vec4<float>* extra) const
{
    return mTransparent || (extra && extra->w < 1.0f);
}

AVertexFormat* EffectInstance::RequiredVertexFormat(const void*) const
{
    return FormatCache::Acquire(eVFPosition);
}

bool EffectInstance::SetFloat(Vyx::Objects::UString* name, float v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsFloat(v);
    return true;
}

bool EffectInstance::SetFloat4(Vyx::Objects::UString* name, float x, float y, float z, float w)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsFloat4(x, y, z, w);
    return true;
}

bool EffectInstance::SetInt(Vyx::Objects::UString* name, int v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsInt(v);
    return true;
}

bool EffectInstance::SetBool(Vyx::Objects::UString* name, bool v)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsBool(v);
    return true;
}

bool EffectInstance::SetMatrix(Vyx::Objects::UString* name, const float* rows16)
{
    AParameter* p = mParameters[name];
    if (!p)
        return false;
    p->AsMatrix(rows16);
    return true;
}

namespace
{
bool IsTextureType(int type)
{
    return type == AParameter::eTexture1D || type == AParameter::eTexture ||
           type == AParameter::eTextureVolume || type == AParameter::eTextureCube;
}
} // namespace

TextureInstance* ParameterValues::AsTexture(int index) const
{
    const AParameter* p = (*mSet)[index];
    return p ? p->AsTexture() : nullptr;
}

bool ParameterValues::AsTexture(int index, TextureInstance* texture)
{
    AParameter* p = (*mSet)[index];
    if (!p)
        return false;
    p->AsTexture(texture);
    return true;
}

int EffectInstance::TextureCount() const
{
    int n = 0;
    for (int i = 0; i < mParameters.Count(); ++i)
        n += IsTextureType(mParameters[i]->Type()) ? 1 : 0;
    return n;
}

TextureInstance* EffectInstance::Texture(int t) const
{
    for (int i = 0; i < mParameters.Count(); ++i)
        if (IsTextureType(mParameters[i]->Type()) && t-- == 0)
            return mParameters[i]->AsTexture();
    return nullptr;
}

bool EffectInstance::ValueEquals(const EffectInstance& other) const
{
    if (mEffect != other.mEffect || mTransparent != other.mTransparent ||
        mParameters.Count() != other.mParameters.Count())
        return false;
    for (int i = 0; i < mParameters.Count(); ++i)
    {
        const AParameter* a = mParameters[i];
        const AParameter* b = other.mParameters[i];
        if (a->Name() != b->Name() || a->Type() != b->Type() || a->ValueSize() != b->ValueSize() ||
            a->AsCountedObject() != b->AsCountedObject())
            return false;
        if (a->ValueSize() && std::memcmp(a->Value(), b->Value(), a->ValueSize()) != 0)
            return false;
    }
    return true;
}

SolidEffectInstance::SolidEffectInstance(ARenderEffect* effect) : EffectInstance(effect)
{
    // The solid instance always carries its values, whatever the effect declares.
    if (!mParameters[ColorName()])
    {
        AParameter* p = new AParameter(ColorName(), AParameter::eFloat4);
        if (p)
        {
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
            p->AsInt(1);
            p->Flags(0);
            mParameters.Add(p);
        }
    }
    if (!mParameters[VertexColorAlphaName()])
        mParameters.Add(new AParameter(VertexColorAlphaName(), AParameter::eBool));
    if (!mParameters[UseDrawOrderZName()])
        mParameters.Add(new AParameter(UseDrawOrderZName(), AParameter::eBool));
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
    return new SolidEffectInstance(*this);
}

EffectInstance* SolidEffectInstance::Create(ARenderEffect* effect)
{
    return new SolidEffectInstance(effect);
}

vec3<float> SolidEffectInstance::Color() const
{
    const AParameter* p = mParameters[ColorName()];
    const vec4<float> c = p ? p->AsFloat4() : vec4<float>{1.0f, 1.0f, 1.0f, 1.0f};
    return {c.x, c.y, c.z};
}

void SolidEffectInstance::Color(const vec3<float>& rgb)
{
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
        const vec4<float> c = p->AsFloat4();
        p->AsFloat4(c.x, c.y, c.z, opacity);
    }
}

int SolidEffectInstance::ColorSource() const
{
    const AParameter* p = mParameters[ColorSourceName()];
    return p ? p->AsInt() : 1;
}

void SolidEffectInstance::ColorSource(int source)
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

namespace
{
Vyx::Objects::UString* SolidName(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}
} // namespace

TextureInstance* SolidEffectInstance::Texture() const
{
    const AParameter* p = mParameters[SolidName(u"gTex")];
    return p ? p->AsTexture() : nullptr;
}

void SolidEffectInstance::Texture(TextureInstance* texture)
{
    if (AParameter* p = mParameters[SolidName(u"gTex")])
        p->AsTexture(texture);
    if (AParameter* p = mParameters[SolidName(u"UseTexture")])
        p->AsBool(texture != nullptr);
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

int SolidEffectInstance::TextureBlendMode() const
{
    const AParameter* p = mParameters[SolidName(u"TextureBlendMode")];
    return p ? p->AsInt() : 0;
}

void SolidEffectInstance::TextureBlendMode(int mode)
{
    if (AParameter* p = mParameters[SolidName(u"TextureBlendMode")])
        p->AsInt(mode);
}

bool SolidEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* extra) const
{
    return EffectInstance::IsTransparent(context, extra) || Opacity() < 1.0f;
}

AVertexFormat* SolidEffectInstance::RequiredVertexFormat(const void*) const
{
    uint32_t bits = eVFPosition;
    if (ColorSource() == 2)
        bits |= eVFColor;
    if (UseDrawOrderZ())
        bits |= eVFDrawOrder;
    if (Texture())
        bits |= eVFTexCoord0;
    return FormatCache::Acquire(bits);
}

} // namespace Vyx::Devices

namespace Vyx::Devices
{

namespace
{
Vyx::Objects::UString* MaterialName(const char16_t* text)
{
    return Vyx::Objects::Intern(text);
}

// Makes sure a material parameter exists, whatever the effect declares.
void Ensure(AParameterSet& set, Vyx::Objects::UString* name, int type, float x, float y, float z)
{
    if (set[name])
        return;
    AParameter* p = new AParameter(name, type);
    if (!p)
        return;
    if (type == AParameter::eFloat)
        p->AsFloat(x);
    else
        p->AsFloat3(x, y, z);
    p->Flags(0);
    set.Add(p);
}
} // namespace

BasicMaterialEffectInstance::BasicMaterialEffectInstance(ARenderEffect* effect) : EffectInstance(effect)
{
    Ensure(mParameters, MaterialName(u"AmbientColor"), AParameter::eFloat3, 0.2f, 0.2f, 0.2f);
    Ensure(mParameters, MaterialName(u"DiffuseColor"), AParameter::eFloat3, 0.8f, 0.8f, 0.8f);
    Ensure(mParameters, MaterialName(u"SpecularColor"), AParameter::eFloat3, 0.0f, 0.0f, 0.0f);
    Ensure(mParameters, MaterialName(u"Opacity"), AParameter::eFloat, 1.0f, 0.0f, 0.0f);
    if (!mParameters[MaterialName(u"SimpleInstanced")])
        mParameters.Add(new AParameter(MaterialName(u"SimpleInstanced"), AParameter::eBool));
}

bool BasicMaterialEffectInstance::UseSimpleInstancedDraw() const
{
    const AParameter* p = mParameters[MaterialName(u"SimpleInstanced")];
    return p && p->AsBool();
}

void BasicMaterialEffectInstance::UseSimpleInstancedDraw(bool b)
{
    if (AParameter* p = mParameters[MaterialName(u"SimpleInstanced")])
        p->AsBool(b);
}

Vyx::Objects::UString* BasicMaterialEffectInstance::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.BasicMaterialEffectInstance");
    return id;
}

void* BasicMaterialEffectInstance::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return EffectInstance::GetInterface(id);
}

Vyx::Objects::UString* BasicMaterialEffectInstance::ClassName()
{
    return InterfaceID();
}

Vyx::Objects::IClone* BasicMaterialEffectInstance::Clone()
{
    return new BasicMaterialEffectInstance(*this);
}

EffectInstance* BasicMaterialEffectInstance::Create(ARenderEffect* effect)
{
    return new BasicMaterialEffectInstance(effect);
}

vec3<float> BasicMaterialEffectInstance::Get(Vyx::Objects::UString* name, const vec3<float>& fallback) const
{
    const AParameter* p = mParameters[name];
    return p ? p->AsFloat3() : fallback;
}

void BasicMaterialEffectInstance::Set(Vyx::Objects::UString* name, const vec3<float>& rgb)
{
    if (AParameter* p = mParameters[name])
        p->AsFloat3(rgb.x, rgb.y, rgb.z);
}

vec3<float> BasicMaterialEffectInstance::AmbientColor() const
{
    return Get(MaterialName(u"AmbientColor"), {0.2f, 0.2f, 0.2f});
}

void BasicMaterialEffectInstance::AmbientColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"AmbientColor"), rgb);
}

vec3<float> BasicMaterialEffectInstance::DiffuseColor() const
{
    return Get(MaterialName(u"DiffuseColor"), {0.8f, 0.8f, 0.8f});
}

void BasicMaterialEffectInstance::DiffuseColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"DiffuseColor"), rgb);
}

vec3<float> BasicMaterialEffectInstance::SpecularColor() const
{
    return Get(MaterialName(u"SpecularColor"), {0.0f, 0.0f, 0.0f});
}

void BasicMaterialEffectInstance::SpecularColor(const vec3<float>& rgb)
{
    Set(MaterialName(u"SpecularColor"), rgb);
}

float BasicMaterialEffectInstance::Opacity() const
{
    const AParameter* p = mParameters[MaterialName(u"Opacity")];
    return p ? p->AsFloat() : 1.0f;
}

void BasicMaterialEffectInstance::Opacity(float opacity)
{
    if (AParameter* p = mParameters[MaterialName(u"Opacity")])
        p->AsFloat(opacity);
}

bool BasicMaterialEffectInstance::IsTransparent(const ADrawContext& context, const vec4<float>* extra) const
{
    return EffectInstance::IsTransparent(context, extra) || Opacity() < 1.0f;
}

AVertexFormat* BasicMaterialEffectInstance::RequiredVertexFormat(const void*) const
{
    return FormatCache::Acquire(eVFPosition | eVFNormal);
}

} // namespace Vyx::Devices
