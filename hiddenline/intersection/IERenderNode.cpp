/*
 * Implements the node that shows intersection segments whose coordinates are already in world
 * space, which is why its matrices are identity and its box carries no extent. Effect and style
 * can be replaced for drawing and put back later: the node remembers its own ones beside those
 * handed to the base class. The links to the two source occurrences are plain pointers that the
 * owner of the entries clears.
 */
#include "hiddenline/intersection/IERenderNode.h"

#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics::IntersectionEdges
{
IERenderNode::IERenderNode()
{
    // WorldBox returns a default box that says nothing about where the segments lie, so culling by
    // it could drop visible ones.
    SetFlags(ItemFlag::NoCulling, true);
}

IERenderNode::~IERenderNode() = default;

Objects::UString* IERenderNode::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"IntersectionEdges.IERenderNode");
    return id;
}

void* IERenderNode::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    // The cast comes before the conversion to void*, because with several base classes the address
    // of the GeometryNode part need not equal this.
    if (id == GeometryNode::InterfaceID())
        return static_cast<GeometryNode*>(this);
    return ARenderNode::GetInterface(id);
}

Objects::UString* IERenderNode::ClassName()
{
    return InterfaceID();
}

Objects::SBox3 IERenderNode::WorldBox()
{
    return Objects::SBox3();
}

Devices::EWorldBoxStatus IERenderNode::RealizeWorldBox(Devices::ADrawContext&, TraversalState& state)
{
    state.WorldMatrix(Objects::SharedMatrix::Identity());
    state.WorldLocale(Locale());
    return static_cast<Devices::EWorldBoxStatus>(0);
}

Devices::ENodeSelectionResult IERenderNode::SelectTest(Devices::ADrawContext&,
                                                       const Devices::SelectionContext&, TraversalState&,
                                                       Devices::IIntersectionList*)
{
    return Devices::eSelectionMiss;
}

Objects::SharedMatrix* IERenderNode::WorldMatrix()
{
    return Objects::SharedMatrix::Identity();
}

Objects::ADevMatrix IERenderNode::WorldMatrixWithoutOrigin()
{
    return Objects::ADevMatrix();
}

void IERenderNode::EffectInst(Devices::EffectInstance* effect)
{
    mOwnEffect = effect;
    GeometryNode::EffectInst(effect);
}

Devices::EffectInstance* IERenderNode::EffectInst()
{
    // Gives the node's own effect, even while SelectEffectInst has another one drawing.
    return mOwnEffect.Get();
}

bool IERenderNode::GetNodeOccurrence(int side, ARenderNode*& node, Occurrence*& occurrence) const
{
    // The outputs are cleared first, so they are defined on each false return. On success both
    // pointers are borrowed from the entry and are valid as long as it lives.
    node = nullptr;
    occurrence = nullptr;
    if (side != 0 && side != 1)
        return false;
    const OccurrenceMapEntry* entry = mOccurrences[side];
    if (!entry)
        return false;
    node = entry->mRenderNode;
    occurrence = entry->mOccurrence.Get();
    return true;
}

void IERenderNode::SelectEffectInst(Devices::EffectInstance* effect, bool force)
{
    // mOwnEffect is left alone here, so a later call with null brings the node's own effect back.
    Devices::EffectInstance* used = effect && (force || !mOwnEffect) ? effect : mOwnEffect.Get();
    GeometryNode::EffectInst(used);
}

void IERenderNode::SelectStyleGraph(Objects::ARefCounted* style)
{
    Objects::ARefCounted* current = Style();
    // A style other than the last selected one was set from outside and is saved as the node's
    // own. With own style S, selecting X saves S; selecting Y finds X current and keeps S saved;
    // selecting null puts S back.
    if (current != mSelectedStyle.Get())
        mSavedStyle = current;
    mSelectedStyle = style;
    Style(style ? style : mSavedStyle.Get());
}
} // namespace Vyx::Graphics::IntersectionEdges
