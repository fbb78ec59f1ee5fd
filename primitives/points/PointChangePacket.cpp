/*
 * Carries a new model, effect and style to a point node and applies them there. Callers store
 * values and set the matching change-type bits; MergeChanges folds a later packet into this one,
 * and UpdateNode puts the flagged values on the node before the base packet runs. Only the bits
 * decide what is applied, so a stored value without its bit has no effect.
 */
#include "primitives/points/PointChangePacket.h"

#include "platform/devices/effects/EffectInstance.h"
#include "primitives/points/PointArrayNode.h"
#include "primitives/points/PointNode.h"
#include "primitives/points/PointStyle.h"

namespace Vyx
{
namespace Graphics
{
template <class N>
PointChangePacketRep<N>::PointChangePacketRep(N* node) : ChangePacket(node), mPointNode(node)
{
    if (node)
        node->SetFlags(ItemFlag::GeometryRealized, false);
}

template <class N> PointChangePacketRep<N>::~PointChangePacketRep()
{
    mNewStyle = nullptr;
    mNewEffect = nullptr;
    mNewModel = nullptr;
    mPointNode = nullptr;
}

template <class N> bool PointChangePacketRep<N>::UpdateNode()
{
    N* node = mPointNode.Get();
    if (node)
    {
        unsigned int type = ChangeType();
        // Cleared before any value is applied, because RealizeNode returns early while this flag
        // is set and would keep items built from the old values.
        if (type & (PointChange::NewModel | PointChange::NewEffect | PointChange::NewStyle))
            node->SetFlags(ItemFlag::GeometryRealized, false);
        if (type & PointChange::NewModel)
        {
            node->Model(mNewModel.Get());
            // Each handled bit is taken out of the local copy. With 0x50000000 the model leaves
            // 0x40000000 and the style leaves 0.
            type &= ~PointChange::NewModel;
        }
        if (type & PointChange::NewEffect)
        {
            node->EffectInst(mNewEffect.Get());
            type &= ~PointChange::NewEffect;
        }
        // The bit with a null style is a valid request: it removes the node's style.
        if (type & PointChange::NewStyle)
        {
            node->Style(mNewStyle.Get());
            type &= ~PointChange::NewStyle;
        }
        // Written back before the base update, which thus sees just the bits not handled here; a
        // second call does not apply the same values again.
        ChangeType(type);
    }
    return ChangePacket::UpdateNode();
}

template <class N> IChangePacket& PointChangePacketRep<N>::MergeChanges(IChangePacket& later)
{
    // The cast gives null for a packet of another node kind or precision, and then only the base
    // part is merged.
    if (auto* other = dynamic_cast<PointChangePacketRep<N>*>(&later))
    {
        const unsigned int bits = other->ChangeType();
        if (bits & PointChange::NewModel)
        {
            mNewModel = other->mNewModel.Get();
            // The later value wins, while bits already set here stay: 0x10000000 merged with a
            // later 0x20000000 gives 0x30000000.
            ChangeType(ChangeType() | PointChange::NewModel);
        }
        if (bits & PointChange::NewEffect)
        {
            mNewEffect = other->mNewEffect.Get();
            ChangeType(ChangeType() | PointChange::NewEffect);
        }
        if (bits & PointChange::NewStyle)
        {
            mNewStyle = other->mNewStyle.Get();
            ChangeType(ChangeType() | PointChange::NewStyle);
        }
    }
    ChangePacket::MergeChanges(later);
    return *this;
}

template class PointChangePacketRep<PointNode<float>>;
template class PointChangePacketRep<PointNode<double>>;
template class PointChangePacketRep<PointArrayNode<float>>;
template class PointChangePacketRep<PointArrayNode<double>>;
} // namespace Graphics
} // namespace Vyx
