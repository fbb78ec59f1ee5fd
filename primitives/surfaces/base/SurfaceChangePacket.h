#pragma once

#include "core/changes/ChangePacket.h"
#include "platform/objects/geometry/surfaces/Surface.h"
#include "primitives/surfaces/base/SurfaceStyle.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class ASurfaceNode;

// Bits of a surface packet's change type (besides the base packet's).
namespace SurfaceChange
{
constexpr unsigned int NewEffect = 0x4;
constexpr unsigned int NewModel = 0x10000000;
constexpr unsigned int NewStyle = 0x20000000;
} // namespace SurfaceChange

// The change packet of a surface node: a new surface, a new effect instance
// and a new surface style (null removes it), applied on SyncChanges when
// their bits are set (setting a value does not set its bit). A new model or
// a new style makes the next realization sample again.
template <class T> class VYX_GRAPHICS_API SurfaceChangePacket : public ChangePacket
{
public:
    explicit SurfaceChangePacket(ASurfaceNode<T>& node);

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    Objects::Surface<T>* NewMathModel() const { return mNewModel.Get(); }
    void NewMathModel(Objects::Surface<T>* model) { mNewModel = model; }
    Devices::EffectInstance* NewEffect() const { return mNewEffect.Get(); }
    void NewEffect(Devices::EffectInstance* effect) { mNewEffect = effect; }
    SurfaceStyle* NewSurfaceStyle() const { return mNewStyle.Get(); }
    void NewSurfaceStyle(SurfaceStyle* style) { mNewStyle = style; }

protected:
    ~SurfaceChangePacket() override;

private:
    Objects::AutoPtr<ASurfaceNode<T>> mSurfaceNode;
    Objects::AutoPtr<Objects::Surface<T>> mNewModel;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffect;
    Objects::AutoPtr<SurfaceStyle> mNewStyle;
};

extern template class SurfaceChangePacket<float>;
extern template class SurfaceChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
