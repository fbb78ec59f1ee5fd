/*
 * Stores the settings of a glyph effect instance in its parameter set and derives from them the
 * dynamic part of the variant key. Getters fall back to a default when a parameter is missing, and
 * setters then store nothing. ComputeSpecializationKey combines the switches with the context's
 * clipping and transparency state and keeps the result in the base class's cache, guarded by the
 * dirty flag. The instance also holds a counted reference to another effect instance, which its
 * copies share.
 */
#include "text/render/effects/TextEffectInstance.h"

#include <new>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/EffectInstanceCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextEffect.h"

namespace Vyx::Text
{

namespace
{
// NaN fails both comparisons, so it is refused like a value out of range.
bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }

// The order-independent-transparency bits of a context's graphic scheme.
uint64_t OITBits(int mode)
{
    switch (mode)
    {
    case 1:
        return TextEffect::kWeightedAverage;
    case 6:
        return TextEffect::kLinkedListOIT;
    case 7:
        return TextEffect::kWeightedProduct;
    case 8:
        return TextEffect::kWeightedProduct | TextEffect::kTarget16Bit;
    default:
        return 0;
    }
}
// Covers every bit OITBits can return; the bit of a new mode must be added here too, or a switch
// to that mode could go unnoticed by the cached key.
constexpr uint64_t kOITMask = TextEffect::kWeightedAverage | TextEffect::kLinkedListOIT |
                              TextEffect::kWeightedProduct | TextEffect::kTarget16Bit;
} // namespace

TextEffectInstance::TextEffectInstance(Devices::ARenderEffect* effect) : Devices::ASpecializationEffectInstance(effect)
{
}

TextEffectInstance::TextEffectInstance(const TextEffectInstance& other)
    : Devices::ASpecializationEffectInstance(other)
{
    // Goes through the setter so that the copy takes its own reference; the destructors of the two
    // objects can then release independently.
    InstancedEffectInst(other.mInstanced);
}

TextEffectInstance::~TextEffectInstance()
{
    if (mInstanced)
        mInstanced->ReleaseRef();
}

Objects::UString* TextEffectInstance::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextEffectInstance");
    return id;
}

void* TextEffectInstance::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return Devices::ASpecializationEffectInstance::GetInterface(id);
}

Objects::UString* TextEffectInstance::ClassName() { return InterfaceID(); }

Objects::IClone* TextEffectInstance::Clone()
{
    auto* copy = new (std::nothrow) TextEffectInstance(*this);
    return copy ? Completed(copy) : nullptr;
}

void TextEffectInstance::InstancedEffectInst(Devices::EffectInstance* instance)
{
    // The new reference is taken before the old one is dropped, so passing the instance already
    // held cannot destroy it in between.
    if (instance)
        instance->AddRef();
    if (mInstanced)
        mInstanced->ReleaseRef();
    mInstanced = instance;
}

vec3<float> TextEffectInstance::Color() const
{
    const Devices::AParameter* p = Parameters()[TextEffect::ColorID];
    return p ? p->AsFloat3() : vec3<float>{1.0f, 1.0f, 1.0f};
}

void TextEffectInstance::Color(const vec3<float>& rgb)
{
    // One bad component rejects the whole colour: (1, 0.5, 1.2) leaves the previous value in
    // place.
    if (!InUnit(rgb.x) || !InUnit(rgb.y) || !InUnit(rgb.z))
        return;
    if (Devices::AParameter* p = Parameters()[TextEffect::ColorID])
        p->AsFloat3(rgb.x, rgb.y, rgb.z);
}

float TextEffectInstance::Opacity() const
{
    const Devices::AParameter* p = Parameters()[TextEffect::OpacityID];
    return p ? p->AsFloat() : 1.0f;
}

void TextEffectInstance::Opacity(float opacity)
{
    if (!InUnit(opacity))
        return;
    if (Devices::AParameter* p = Parameters()[TextEffect::OpacityID])
        p->AsFloat(opacity);
}

Devices::TextureInstance* TextEffectInstance::Texture() const
{
    const Devices::AParameter* p = Parameters()[TextEffect::TextureID];
    return p ? p->AsTexture() : nullptr;
}

Devices::EffectInstance* TextEffectInstance::CachedFor(const Devices::EffectInstanceCache& cache,
                                                       Objects::UString* name, const Devices::ARenderTexture* page)
{
    Devices::EffectInstance* found = cache.Acquire(name);
    auto* text = found ? static_cast<TextEffectInstance*>(found->GetInterface(InterfaceID())) : nullptr;
    // An entry under the right name may hold another page's texture, so it counts as a hit just
    // when its texture is the requested page; otherwise the caller gets null.
    return text && text->Texture() && text->Texture()->TheTexture() == page ? found : nullptr;
}

void TextEffectInstance::Texture(Devices::TextureInstance* texture)
{
    if (Devices::AParameter* p = Parameters()[TextEffect::TextureID])
        p->AsTexture(texture);
}

// Generates a getter and a setter of the same name for a boolean parameter. A missing parameter
// reads as false and ignores writes. InstancedFlag is written out below because its setter returns
// a value.
#define VYX_TEXT_BOOL(Getter, index)                                                                          \
    bool TextEffectInstance::Getter() const                                                                   \
    {                                                                                                         \
        const Devices::AParameter* p = Parameters()[index];                                                   \
        return p && p->AsBool();                                                                              \
    }                                                                                                         \
    void TextEffectInstance::Getter(bool use)                                                                 \
    {                                                                                                         \
        if (Devices::AParameter* p = Parameters()[index])                                                     \
            p->AsBool(use);                                                                                   \
    }
VYX_TEXT_BOOL(UseDrawOrderZ, TextEffect::UseDrawOrderZID)
VYX_TEXT_BOOL(UseExtraColor, TextEffect::UseExtraColorID)
VYX_TEXT_BOOL(UseVertexColor, TextEffect::UseVertexColorID)
#undef VYX_TEXT_BOOL

bool TextEffectInstance::InstancedFlag() const
{
    const Devices::AParameter* p = Parameters()[TextEffect::UseInstancingDraw];
    return p && p->AsBool();
}

bool TextEffectInstance::InstancedFlag(bool instanced)
{
    if (Devices::AParameter* p = Parameters()[TextEffect::UseInstancingDraw])
        p->AsBool(instanced);
    return instanced;
}

bool TextEffectInstance::IsTransparent(const Devices::ADrawContext&, const vec4<float>*) const { return true; }

bool TextEffectInstance::IsColorTransparent(const Devices::ADrawContext& context,
                                            const vec4<float>* extraColorAndAlpha) const
{
    if (Opacity() < 1.0f)
        return true;
    // The caller's colour takes precedence over the context's: opacity 1.0 with a passed w of 0.5
    // is transparent even if the context's alpha is 1.0.
    const float alpha = extraColorAndAlpha ? extraColorAndAlpha->w : context.ExtraColorAndAlpha().w;
    return alpha < 1.0f;
}

Devices::AVertexFormat* TextEffectInstance::RequiredVertexFormat(const void*) const
{
    auto* effect = dynamic_cast<TextEffect*>(Effect());
    return effect ? effect->RequiredVertexFormat(this) : nullptr;
}

uint64_t TextEffectInstance::ComputeSpecializationKey(const Devices::ADrawContext* context,
                                                      uint64_t staticFlags) const
{
    const uint64_t cached = CachedKey();
    bool dirty = IsDirty();
    const bool clearType = (staticFlags & TextEffect::kClearType) != 0;
    const int mode = context && context->ActiveGraphicScheme() ? context->ActiveGraphicScheme()->OITMode() : 0;
    if (context && !dirty)
        dirty = (context->ClippingPlanes() != nullptr) != ((cached & TextEffect::kClipping) != 0);
    // ClearType keys carry no transparency bits, so comparing them under mode 1 (0 against 0x400)
    // would rebuild the key on each draw. This test and the one that adds the bits must use the
    // same condition.
    if (context && !clearType && !dirty)
        dirty = (cached & kOITMask) != OITBits(mode);
    if (!dirty)
        return cached;
    // For text other than ClearType, draw order, extra colour, an enabled plane and mode 8 give
    // 0x8 | 0x100 | 0x10 | 0x1800 = 0x1918. The static flags are left for the effect to merge.
    uint64_t bits = 0;
    if (UseDrawOrderZ())
        bits |= TextEffect::kDrawOrderZ;
    if (UseExtraColor())
        bits |= TextEffect::kExtraColor;
    if (UseVertexColor())
        bits |= TextEffect::kVertexColors;
    if (context)
    {
        if (const Objects::APlaneSetBase* planes = context->ClippingPlanes())
            for (int i = 0; i < planes->Count() && i < 32; ++i)
                if (planes->IsEnabled(i))
                {
                    bits |= TextEffect::kClipping;
                    break;
                }
        if (!clearType)
            bits |= OITBits(mode);
    }
    if (InstancedFlag())
        bits |= TextEffect::kUseInstancing;
    // The key is saved along with clearing the dirty flag, since a clean flag lets the next call
    // return the cached key without reading the switches.
    CacheKey(bits, TextEffect::kKeyWord2);
    ClearDirty();
    return bits;
}

} // namespace Vyx::Text
