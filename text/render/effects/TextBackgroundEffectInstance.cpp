/*
 * Holds the switches of one background effect instance and turns them, with the draw context, into
 * the key that selects a shader variant. The draw-order switch lives in the parameter set, while
 * translucency is a plain member. ComputeSpecializationKey returns the key cached in the base
 * class until the dirty flag or a mismatch with the context forces a rebuild; it then stores the
 * new key and clears the flag.
 */
#include "text/render/effects/TextBackgroundEffectInstance.h"

#include <new>

#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/strings/UString.h"
#include "text/render/effects/TextBackgroundEffect.h"

namespace Vyx::Text
{

TextBackgroundEffectInstance::TextBackgroundEffectInstance(Devices::ARenderEffect* effect)
    : Devices::ASpecializationEffectInstance(effect)
{
}

Objects::UString* TextBackgroundEffectInstance::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"TextBackgroundEffectInstance");
    return id;
}

void* TextBackgroundEffectInstance::GetInterface(Objects::UString* id)
{
    // Interned names are unique, so comparing pointers is enough. Callers cast the returned void
    // pointer straight back to this class, so it must point to exactly this type.
    if (id == InterfaceID())
        return this;
    return Devices::ASpecializationEffectInstance::GetInterface(id);
}

Objects::UString* TextBackgroundEffectInstance::ClassName() { return InterfaceID(); }

Objects::IClone* TextBackgroundEffectInstance::Clone()
{
    auto* copy = new (std::nothrow) TextBackgroundEffectInstance(*this);
    return copy ? Completed(copy) : nullptr;
}

bool TextBackgroundEffectInstance::UseDrawOrderZ() const
{
    const Devices::AParameter* p = Parameters()[TextBackgroundEffect::UseDrawOrderZID];
    return p && p->AsBool();
}

void TextBackgroundEffectInstance::UseDrawOrderZ(bool use)
{
    if (Devices::AParameter* p = Parameters()[TextBackgroundEffect::UseDrawOrderZID])
        p->AsBool(use);
}

bool TextBackgroundEffectInstance::ValueEquals(const Devices::EffectInstance* other) const
{
    if (!other)
        return false;
    auto* o = static_cast<TextBackgroundEffectInstance*>(
        const_cast<Devices::EffectInstance*>(other)->GetInterface(InterfaceID()));
    // mTranslucent lives outside the parameters, so the base comparison is joined by an explicit
    // test of it.
    return o && Devices::EffectInstance::ValueEquals(*other) && o->mTranslucent == mTranslucent;
}

uint64_t TextBackgroundEffectInstance::ComputeSpecializationKey(const Devices::ADrawContext* context) const
{
    const uint64_t cached = CachedKey();
    // A null context or a missing scheme counts as mode 0, which contributes no transparency bits.
    const int mode = context && context->ActiveGraphicScheme() ? context->ActiveGraphicScheme()->OITMode() : 0;
    uint64_t oit = 0;
    if (mode == 1)
        oit = TextBackgroundEffect::kWeightedAverage;
    else if (mode == 6)
        oit = TextBackgroundEffect::kLinkedListOIT;
    else if (mode == 7)
        oit = TextBackgroundEffect::kWeightedProduct;
    else if (mode == 8)
        oit = TextBackgroundEffect::kWeightedProduct | TextBackgroundEffect::kTarget16Bit;
    bool dirty = IsDirty();
    const uint64_t oitMask = TextBackgroundEffect::kWeightedAverage | TextBackgroundEffect::kLinkedListOIT |
                             TextBackgroundEffect::kWeightedProduct | TextBackgroundEffect::kTarget16Bit;
    // The dirty flag belongs to the instance while the OIT mode comes from the context, so the
    // cached OIT bits are checked too: a cached 0x8 under mode 7, which wants 0x10, forces a
    // rebuild.
    if (context && !dirty)
        dirty = (context->ClippingPlanes() != nullptr) != ((cached & TextBackgroundEffect::kClipping) != 0) ||
                (cached & oitMask) != oit;
    if (!dirty)
        return cached;
    // Draw order on, one plane enabled and mode 8 give 0x1 | 0x2 | 0x10 | 0x20 = 0x33.
    uint64_t bits = UseDrawOrderZ() ? uint64_t(TextBackgroundEffect::kDrawOrderZ) : uint64_t(0);
    if (context)
    {
        if (const Objects::APlaneSetBase* planes = context->ClippingPlanes())
            for (int i = 0; i < planes->Count(); ++i)
                if (planes->IsEnabled(i))
                {
                    bits |= TextBackgroundEffect::kClipping;
                    break;
                }
        bits |= oit;
    }
    CacheKey(bits, 5);
    ClearDirty();
    return bits;
}

} // namespace Vyx::Text
