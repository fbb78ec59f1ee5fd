/*
 * Holds the look of a surface: a view type made of bits, an effect instance and iso-line settings.
 * Surface nodes carry it as an attachment and find it by the interned id below. The view type is
 * read and changed atomically.
 */
#include "primitives/surfaces/base/SurfaceStyle.h"

#include "platform/devices/effects/EffectInstance.h"

namespace Vyx
{
namespace Graphics
{
using Objects::UString;

SurfaceStyle::SurfaceStyle() = default;

// A style built from an effect starts with view type 2.
SurfaceStyle::SurfaceStyle(Devices::EffectInstance* effect) : mViewType(2), mEffect(effect) {}

SurfaceStyle::SurfaceStyle(const SurfaceStyle& other)
    : ARefCounted(other), NetObjectCountImpl<SurfaceStyle>(other), mViewType(other.ViewType()),
      mEffect(other.mEffect.Get()), mIsoLines(other.mIsoLines)
{
}

SurfaceStyle& SurfaceStyle::operator=(const SurfaceStyle& other)
{
    if (this != &other)
    {
        mViewType.store(other.ViewType(), std::memory_order_release);
        mEffect = other.mEffect.Get();
        mIsoLines = other.mIsoLines;
    }
    return *this;
}

SurfaceStyle::~SurfaceStyle() = default;

UString* SurfaceStyle::InterfaceID()
{
    static UString* const id = Objects::Intern(u"Vyx.Graphics.SurfaceStyle");
    return id;
}

void* SurfaceStyle::GetInterface(UString* id)
{
    if (id && id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

UString* SurfaceStyle::ClassName()
{
    return InterfaceID();
}

void SurfaceStyle::EffectInst(Devices::EffectInstance* effect)
{
    mEffect = effect;
}

void SurfaceStyle::ViewType(EViewType bits, bool on)
{
    // One atomic step per change, so bits switched by different threads at once are not lost. From
    // 2, switching 4 on gives 6, and switching 2 off then leaves 4.
    if (on)
        mViewType.fetch_or(bits, std::memory_order_acq_rel);
    else
        mViewType.fetch_and(~bits, std::memory_order_acq_rel);
}

} // namespace Graphics
} // namespace Vyx
