#pragma once

#include "core/changes/ChangePacket.h"
#include "platform/objects/model/AutoPtr.h"

namespace Vyx
{
namespace Objects
{
template <class T> class Point;
template <class T> class PointArray;
} // namespace Objects
namespace Graphics
{
class PointStyle;
template <class T> class PointNode;
template <class T> class PointArrayNode;

// The model type of a point node kind.
template <class N> struct PointModelOf;
template <class T> struct PointModelOf<PointNode<T>>
{
    using Type = Objects::Point<T>;
};
template <class T> struct PointModelOf<PointArrayNode<T>>
{
    using Type = Objects::PointArray<T>;
};

// Bits of a point packet's change type (besides the base packet's).
namespace PointChange
{
constexpr unsigned int NewModel = 0x10000000;
constexpr unsigned int NewEffect = 0x20000000;
constexpr unsigned int NewStyle = 0x40000000;
} // namespace PointChange

// The change packet of point and point-array nodes: a new model, effect
// instance and point style, each applied on SyncChanges when its bit is set
// (setting a value does not set its bit). Making the packet marks the node
// for realization at once; applying a bit marks it again, so that a frame
// drawn in between does not keep the old geometry.
template <class N> class VYX_GRAPHICS_API PointChangePacketRep : public ChangePacket
{
public:
    using Model = typename PointModelOf<N>::Type;

    explicit PointChangePacketRep(N* node);

    bool UpdateNode() override;
    // Takes the later packet's values whose bits it carries, when it is a
    // packet of the same node kind and precision; the base packet merges
    // in every case.
    IChangePacket& MergeChanges(IChangePacket& later) override;

    Model* NewMathModel() const { return mNewModel.Get(); }
    void NewMathModel(Model* model) { mNewModel = model; }
    Devices::EffectInstance* NewColorEffect() const { return mNewEffect.Get(); }
    void NewColorEffect(Devices::EffectInstance* effect) { mNewEffect = effect; }
    PointStyle* NewPointStyle() const { return mNewStyle.Get(); }
    void NewPointStyle(PointStyle* style) { mNewStyle = style; }

protected:
    ~PointChangePacketRep() override;

private:
    Objects::AutoPtr<N> mPointNode;
    Objects::AutoPtr<Model> mNewModel;
    Objects::AutoPtr<Devices::EffectInstance> mNewEffect;
    Objects::AutoPtr<PointStyle> mNewStyle;
};

template <class T> class VYX_GRAPHICS_API PointChangePacket : public PointChangePacketRep<PointNode<T>>
{
public:
    explicit PointChangePacket(PointNode<T>* node) : PointChangePacketRep<PointNode<T>>(node) {}

protected:
    ~PointChangePacket() override = default;
};

template <class T>
class VYX_GRAPHICS_API PointArrayChangePacket : public PointChangePacketRep<PointArrayNode<T>>
{
public:
    explicit PointArrayChangePacket(PointArrayNode<T>* node) : PointChangePacketRep<PointArrayNode<T>>(node)
    {
    }

protected:
    ~PointArrayChangePacket() override = default;
};

extern template class PointChangePacketRep<PointNode<float>>;
extern template class PointChangePacketRep<PointNode<double>>;
extern template class PointChangePacketRep<PointArrayNode<float>>;
extern template class PointChangePacketRep<PointArrayNode<double>>;
} // namespace Graphics
} // namespace Vyx
