/*
 * Carries a new box and a new effect from the host to a box node. Changes gather in the packet,
 * MergeChanges folds a later packet into an earlier one, and UpdateNode applies those whose bits
 * are set before the base packet does its own part.
 */
#include "primitives/surfaces/solids/BoxChangePacket.h"

#include "primitives/surfaces/solids/BoxNode.h"

namespace Vyx
{
namespace Graphics
{
template <class T>
BoxChangePacket<T>::BoxChangePacket(BoxNode<T>& node) : ChangePacket(&node), mBoxNode(&node)
{
}

template <class T> BoxChangePacket<T>::~BoxChangePacket()
{
    mNewEffect = nullptr;
    mNewModel = nullptr;
    mBoxNode = nullptr;
}

template <class T> void BoxChangePacket<T>::NewMathModel(Objects::Box<T>* model)
{
    mNewModel = model;
    // The host's thread marks the geometry stale while traversals may set
    // other bits of the same word: the flag operations are atomic.
    if (BoxNode<T>* node = mBoxNode.Get())
        node->SetFlags(ItemFlag::GeometryRealized, false);
}

template <class T> bool BoxChangePacket<T>::UpdateNode()
{
    BoxNode<T>* node = mBoxNode.Get();
    if (!node)
        return ChangePacket::UpdateNode();
    unsigned int type = ChangeType();
    if (type & BoxChange::NewModel)
    {
        node->Model(mNewModel.Get());
        // A new box may have other bounds as well as another shape, so the world box is
        // invalidated along with the geometry.
        node->SetFlags(ItemFlag::GeometryRealized | ItemFlag::WorldBoxValid, false);
        // The model bit is dropped once applied, so a type of 0x10000004 goes on as 0x4 and a
        // second update does not set the model again.
        type &= ~BoxChange::NewModel;
        ChangeType(type);
    }
    if (type & BoxChange::NewEffect)
    {
        // A set bit with no effect in the packet keeps the node's current effect and only asks for
        // it to be realized again.
        if (mNewEffect.Get())
            node->EffectInst(mNewEffect.Get());
        else
            node->SetFlags(ItemFlag::EffectRealized, false);
    }
    return ChangePacket::UpdateNode();
}

template <class T> IChangePacket& BoxChangePacket<T>::MergeChanges(IChangePacket& later)
{
    if (auto* other = dynamic_cast<BoxChangePacket<T>*>(&later))
    {
        const unsigned int bits = other->ChangeType();
        // The later packet wins, but only for values whose bit it has set; a box stored there
        // without its bit is not taken over.
        if (bits & BoxChange::NewModel)
        {
            mNewModel = other->mNewModel.Get();
            if (BoxNode<T>* node = mBoxNode.Get())
                node->SetFlags(ItemFlag::GeometryRealized, false);
            ChangeType(ChangeType() | BoxChange::NewModel);
        }
        if (bits & BoxChange::NewEffect)
        {
            mNewEffect = other->mNewEffect.Get();
            ChangeType(ChangeType() | BoxChange::NewEffect);
        }
    }
    ChangePacket::MergeChanges(later);
    return *this;
}

template class BoxChangePacket<float>;
template class BoxChangePacket<double>;
} // namespace Graphics
} // namespace Vyx
