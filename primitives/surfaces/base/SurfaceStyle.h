#pragma once

#include <atomic>
#include <cstdint>

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/objects/model/ARefCounted.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{
class EffectInstance;
}

namespace Vyx
{
namespace Graphics
{
// How a surface is shown: a bit set. The value 4 alone asks for the
// context's tessellation mode 1; a style made from an effect shows 2.
using EViewType = uint32_t;

// The style a surface node can carry under the attachment
// "Vyx.Graphics.SurfaceStyle": a view type that enters the surface's cache
// key, an effect instance that wins over the node's own, and an iso-line
// count.
class VYX_GRAPHICS_API SurfaceStyle : public Objects::ARefCounted,
                                      public Objects::NetObjectCountImpl<SurfaceStyle>
{
    VYX_NET_OBJECT_COUNT(SurfaceStyle);

public:
    // View type 0, no effect instance, 4 iso-lines.
    SurfaceStyle();
    // View type 2, the effect instance (may be null), 4 iso-lines.
    explicit SurfaceStyle(Devices::EffectInstance* effect);
    // Copies share the effect instance.
    SurfaceStyle(const SurfaceStyle& other);
    SurfaceStyle& operator=(const SurfaceStyle& other);
    ~SurfaceStyle() override;

    static Objects::UString* InterfaceID();
    void* GetInterface(Objects::UString* id) override;
    Objects::UString* ClassName() override;

    Devices::EffectInstance* EffectInst() const { return mEffect.Get(); }
    // Replaces the effect instance in one exchange.
    void EffectInst(Devices::EffectInstance* effect);
    EViewType ViewType() const { return mViewType.load(std::memory_order_acquire); }
    // Sets the bits when on, clears them otherwise.
    void ViewType(EViewType bits, bool on);
    int GetIsoLineCount() const { return mIsoLines; }
    void SetIsoLineCount(int count) { mIsoLines = count; }

private:
    std::atomic<EViewType> mViewType{0};
    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    int mIsoLines = 4;
};

} // namespace Graphics
} // namespace Vyx
