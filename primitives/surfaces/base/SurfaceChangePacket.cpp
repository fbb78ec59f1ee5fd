/*
 * Carries pending changes of model, effect and style to a surface node. UpdateNode applies the
 * values whose bits are set and then lets the base packet finish, while MergeChanges folds a later
 * packet into this one so that both can be applied in one update.
 */
#include "primitives/surfaces/base/SurfaceChangePacket.h"

#include "primitives/surfaces/base/ASurfaceNode.h"

namespace Vyx
{
namespace Graphics
{
template <class T>
SurfaceChangePacket<T>::SurfaceChangePacket(ASurfaceNode<T>& node) : ChangePacket(&node), mSurfaceNode(&node)
{
}

template <class T> SurfaceChangePacket<T>::~SurfaceChangePacket()
{
    mNewStyle = nullptr;
    mNewEffect = nullptr;
    mNewModel = nullptr;
    mSurfaceNode = nullptr;
}

template <class T> bool SurfaceChangePacket<T>::UpdateNode()
{
    ASurfaceNode<T>* node = mSurfaceNode.Get();
    if (!node)
        return ChangePacket::UpdateNode();
    unsigned int type = ChangeType();
    if (type & SurfaceChange::NewModel)
    {
        // The setters may be given null here: the bit alone decides whether the value is applied.
        node->Model(mNewModel.Get());
        // The box of the old model is stale as well as its items.
        node->SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
        // Taken out before the base update runs, which then sees only the remaining bits; a
        // repeated update does not assign the model again.
        type &= ~SurfaceChange::NewModel;
        ChangeType(type);
    }
    if (type & SurfaceChange::NewEffect)
    {
        // A null effect does not replace the node's own; it only makes the effect be realized
        // again.
        if (mNewEffect.Get())
            node->EffectInst(mNewEffect.Get());
        else
            node->SetFlags(ItemFlag::EffectRealized, false);
    }
    if (type & SurfaceChange::NewStyle)
    {
        node->SurfaceStyles(mNewStyle.Get());
        node->SetFlags(ItemFlag::GeometryRealized, false);
        type &= ~SurfaceChange::NewStyle;
        ChangeType(type);
    }
    return ChangePacket::UpdateNode();
}

template <class T> IChangePacket& SurfaceChangePacket<T>::MergeChanges(IChangePacket& later)
{
    // The later packet wins for each bit it sets, even with a null value; values whose bits it
    // leaves clear stay as they are here. A packet of another type or precision contributes only
    // through the base merge.
    if (auto* other = dynamic_cast<SurfaceChangePacket<T>*>(&later))
    {
        const unsigned int bits = other->ChangeType();
        if (bits & SurfaceChange::NewModel)
        {
            mNewModel = other->mNewModel.Get();
            ChangeType(ChangeType() | SurfaceChange::NewModel);
        }
        if (bits & SurfaceChange::NewEffect)
        {
            mNewEffect = other->mNewEffect.Get();
            ChangeType(ChangeType() | SurfaceChange::NewEffect);
        }
        if (bits & SurfaceChange::NewStyle)
        {
            mNewStyle = other->mNewStyle.Get();
            ChangeType(ChangeType() | SurfaceChange::NewStyle);
        }
    }
    ChangePacket::MergeChanges(later);
    return *this;
}

template class SurfaceChangePacket<float>;
template class SurfaceChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
