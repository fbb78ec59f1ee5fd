#pragma once

#include "core/changes/ChangePacket.h"
#include "platform/objects/geometry/surfaces/Box.h"

namespace Vyx
{
namespace Graphics
{
template <class T> class BoxNode;

// Bits of a box packet's change type (besides the base packet's).
namespace BoxChange
{
constexpr unsigned int NewEffect = 0x4;
constexpr unsigned int NewModel = 0x10000000;
} // namespace BoxChange

// The change packet of a box node: a new box and a new effect instance,
// applied on SyncChanges when their bits are set (setting a value does not
// set its bit). Giving the packet a box marks the node's geometry stale at
// once.
template <class T> class VYX_GRAPHICS_API BoxChangePacket : public ChangePacket
{
public:
    explicit BoxChangePacket(BoxNode<T>& node);

    bool UpdateNode() override;
    IChangePacket& MergeChanges(IChangePacket& later) override;

    Objects::Box<T>* NewMathModel() const { return mNewModel.Get(); }
    void NewMathModel(Objects::Box<T>* model);
    Devices::EffectInstance* NewEffect() const { return mNewEffect.Get(); }
    void NewEffect(Devices::EffectInstance* effect) { mNewEffect = effect; }

protected:
    ~BoxChangePacket() override;

private:
    Objects::AutoPtr<BoxNode<T>> mBoxNode;
    Objects::AutoPtr<Objects::Box<T>> mNewModel;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffect;
};

extern template class BoxChangePacket<float>;
extern template class BoxChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
