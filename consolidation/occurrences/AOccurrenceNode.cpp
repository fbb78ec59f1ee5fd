/*
 * Captures one visit of a traversal as a node and plays it back later. The constructor reads the
 * source node, path, styling, client states and parent transform out of the traversal state;
 * RealizeWorldBox writes transform, path and client states into the state it is given, and the
 * iterator leads on to the source node. The parent transform leaves out the source's own matrix,
 * and both box methods depend on that.
 */
#include "consolidation/occurrences/AOccurrenceNode.h"

#include "core/states/ClientTraversalState.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/objects/math/ALocaleStrategy.h"
#include "platform/objects/spatial/SingletonIterator.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
namespace Occurrences
{
namespace
{
Objects::UString* BillboardKey()
{
    static Objects::UString* const id = Objects::Intern(u"Vyx.Graphics.Billboard");
    return id;
}
} // namespace

AOccurrenceNode::AOccurrenceNode(TraversalState& state)
{
    Objects::ISpatialNode* spatial = state.SpatialNode();
    ARenderNode* source = state.RenderNode();
    // After this early return the source node stays null: WorldBox then gives a default box and
    // the iterator wraps null.
    if (!spatial || spatial->IsCell() || !source)
        return;
    mRenderNode = source;
    mPath = state.Path();

    Devices::GraphicScheme* scheme =
        source->Test(ItemFlag::HasGraphicScheme) ? source->LocalGraphicScheme() : state.LocalGraphicScheme();
    LocalGraphicScheme(scheme);
    Priority(state.DepthPriority());
    if (source->Test(ItemFlag::HasStyle))
        Style(source->GetAttachmentRefCountedData(ARenderNode::StyleGraphID()));
    mClientState = nullptr;
    state.CopyClientStates(mClientState);

    // The parent transform stays null, meaning none, when the state has no matrix or shares one
    // matrix object with the source, since the path then adds nothing.
    if (Objects::SharedMatrix* m = state.WorldMatrix())
    {
        Objects::SharedMatrix* own = source->WorldMatrix();
        if (!own)
        {
            mParentMatrix = m;
            mParentLocale = state.WorldLocale();
        }
        else if (own != m)
        {
            // The parent transform is what the path adds to the node's own.
            const Objects::ALocale* inverseLocale = nullptr;
            // The state's matrix is own times parent, so putting the inverse of own on the left
            // leaves the parent. If own moves x by 2 and the state's matrix by 12, the result
            // moves x by -2 + 12 = 10.
            const Objects::ADevMatrix inverse =
                Objects::ALocaleStrategy::Invert(own->Matrix(), source->Locale(), inverseLocale);
            const Objects::ALocale* result = nullptr;
            const Objects::ADevMatrix parent = m->Matrix();
            const Objects::ADevMatrix combined = Objects::ALocaleStrategy::Multiply(
                &inverse, inverseLocale, &parent, state.WorldLocale(), result);
            mParentMatrix = new (std::nothrow) Objects::SharedMatrix(combined);
            mParentLocale = const_cast<Objects::ALocale*>(result);
        }
    }
    if (Objects::ARefCounted* billboard = source->GetAttachmentRefCountedData(BillboardKey()))
        SetRefCountedAttachment(BillboardKey(), billboard);
    // Every flag bit is the source node's.
    ItemFlags(source->ItemFlags());
}

AOccurrenceNode::AOccurrenceNode(AOccurrenceNode& other)
    : ARenderNode(other), NetObjectCountImpl<AOccurrenceNode>(other), mParentMatrix(other.mParentMatrix),
      mParentLocale(other.mParentLocale), mRenderNode(other.mRenderNode), mPath(other.mPath)
{
    mClientState = std::move(other.mClientState);
}

AOccurrenceNode& AOccurrenceNode::operator=(AOccurrenceNode& other)
{
    // Self-assignment must stop here, before the client states would be moved onto themselves.
    if (this == &other)
        return *this;
    ARenderNode::operator=(other);
    mParentMatrix = other.mParentMatrix;
    mParentLocale = other.mParentLocale;
    mRenderNode = other.mRenderNode;
    mPath = other.mPath;
    mClientState = std::move(other.mClientState);
    return *this;
}

Objects::UString* AOccurrenceNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"Occurrences.AOccurrenceNode");
    return id;
}

void* AOccurrenceNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARenderNode::GetInterface(id);
}

Objects::UString* AOccurrenceNode::ClassName()
{
    return InterfaceID();
}

Objects::SBox3 AOccurrenceNode::WorldBox()
{
    ARenderNode* source = mRenderNode.Get();
    if (!source)
        return Objects::SBox3();
    Objects::SBox3 box = source->WorldBox();
    // An infinite box has no finite extent to transform, so it is returned unchanged.
    if (IsInfiniteBox(box))
        return box;
    // Only the parent's matrix is applied here: a source box with x from 0 to 1 becomes 10 to 11
    // under a parent that moves x by 10. The locale follows because it applies to the matrix's
    // result.
    if (Objects::SharedMatrix* parent = mParentMatrix.Get())
        box.TransformAndRebox(parent->Matrix());
    if (mParentLocale)
        Objects::ALocaleStrategy::TransformBox(box, mParentLocale, nullptr);
    return box;
}

Objects::IWorldIterator* AOccurrenceNode::GetIterator(Objects::ESceneFilter)
{
    return new (std::nothrow) Objects::SingletonIterator(mRenderNode.Get());
}

Devices::EWorldBoxStatus AOccurrenceNode::RealizeWorldBox(Devices::ADrawContext& dc, TraversalState& state)
{
    if (Objects::SharedMatrix* m = state.WorldMatrix())
    {
        if (Objects::SharedMatrix* parent = mParentMatrix.Get())
        {
            const Objects::ALocale* result = nullptr;
            const Objects::ADevMatrix p = parent->Matrix();
            const Objects::ADevMatrix own = m->Matrix();
            const Objects::ADevMatrix combined =
                Objects::ALocaleStrategy::Multiply(&p, mParentLocale, &own, state.WorldLocale(), result);
            // The product goes into a new matrix object, because mParentMatrix may be shared with
            // copies of this node and must keep its value for the next traversal.
            state.WorldMatrix(new (std::nothrow) Objects::SharedMatrix(combined));
            state.WorldLocale(const_cast<Objects::ALocale*>(result));
        }
        else
            state.WorldLocale(mParentLocale);
    }
    else
    {
        // With no matrix in the state there is nothing to multiply, so the parent's object is
        // shared directly; if that is null too, the state's matrix stays null.
        if (mParentMatrix.Get())
            state.WorldMatrix(mParentMatrix.Get());
        state.WorldLocale(mParentLocale);
    }
    state.Path(mPath.Get());
    if (ClientTraversalState* clients = mClientState.Get())
        state.Merge(dc, state, *clients);
    return Devices::EWorldBoxStatus(1);
}
} // namespace Occurrences
} // namespace Graphics
} // namespace Vyx
