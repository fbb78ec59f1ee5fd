/*
 * Draws stored intersection edges while a scene is traversed. BeginPass reads the input parameters
 * into members and settles the effect, Visit looks up the stored entry of each occurrence and
 * returns an iterator over its result nodes, and EndPass publishes whether an entry was missing.
 * Result nodes carry a frame stamp for each of their two sides, through which iterators of
 * different occurrences agree on who draws a shared node. The default effect is shared by the
 * whole process and guarded by its own mutex.
 */
#include "hiddenline/intersection/display/DisplayAgent.h"

#include <array>
#include <mutex>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "hiddenline/intersection/IEAttribute.h"
#include "hiddenline/intersection/OccurrenceNode.h"
#include "hiddenline/intersection/fragments/FragmentSupport.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"

namespace Vyx::Graphics::IntersectionEdges
{
using Devices::AParameter;

namespace
{
// Interned on first use and then reused as a lookup key. The text here and in the three functions
// below must match the names given in AddParameters.
Objects::UString* ShowName()
{
    static Objects::UString* const name = Objects::Intern(u"intersectionEdgesShowEdges");
    return name;
}
Objects::UString* EffectName()
{
    static Objects::UString* const name = Objects::Intern(u"intersectionEdgesEffectInstance");
    return name;
}
Objects::UString* StyleName()
{
    static Objects::UString* const name = Objects::Intern(u"intersectionEdgesStyleGraph");
    return name;
}
Objects::UString* ValidityName()
{
    static Objects::UString* const name = Objects::Intern(u"intersectionEdgesValidity");
    return name;
}

// The shared default edge effect and the device it was made for (by id: a
// device made later at the same address is another device). Replaced only
// by a pass's BeginPass; the mutex keeps passes on several devices apart.
struct DefaultEffectSlot
{
    std::mutex lock;
    Devices::EffectInstance* effect = nullptr; // one reference
    uint64_t device = 0;

    ~DefaultEffectSlot()
    {
        if (effect)
            effect->ReleaseRef();
    }
};

DefaultEffectSlot& Slot()
{
    static DefaultEffectSlot slot;
    return slot;
}

// Frame stamps as result nodes keep them: never 0, which a new node holds
// for "not drawn yet".
int StampOf(Devices::ADrawContext& dc)
{
    // Frame 0 gives stamp 1, and frame -1, which would give 0, is also moved to 1.
    const int frame = dc.HasVirtualDevice() ? dc.VirtualDevice()->FrameNumber() : 0;
    return frame + 1 == 0 ? 1 : frame + 1;
}
} // namespace

DisplayAgent::DisplayAgent()
{
    AddParameters();
}

DisplayAgent::DisplayAgent(const DisplayAgent& other)
    : AAgent(), mEffect(other.mEffect.Get()), mStyle(other.mStyle.Get()), mMissing(other.mMissing.load()),
      mShow(other.mShow), mForceEffect(other.mForceEffect)
{
    // A copy's parameters are its own, with the source's values: renderers
    // made from one prototype do not share their inputs or their verdict.
    AddParameters();
    // The cast is needed only to reach the parameter sets; the source's values are read, not
    // changed.
    auto& source = const_cast<DisplayAgent&>(other);
    const std::array<std::array<Devices::AParameterSet*, 2>, 2> sets{
        {{&source.Inputs(), &Inputs()}, {&source.Outputs(), &Outputs()}}};
    // Values are matched by name, not by position, and a parameter missing on either side is
    // skipped.
    for (const auto& [from, to] : sets)
        for (int i = 0; i < from->Count(); ++i)
            if (AParameter* value = (*from)[i])
                if (AParameter* own = (*to)[value->Name()])
                    own->CopyValue(*value);
}

void DisplayAgent::AddParameters()
{
    if (AParameter* p =
            FragmentSupport::AddAgentParameter(Inputs(), u"intersectionEdgesShowEdges", AParameter::eBool))
        p->AsBool(true);
    FragmentSupport::AddAgentParameter(Inputs(), u"intersectionEdgesEffectInstance",
                                       AParameter::eEffectInstance);
    FragmentSupport::AddAgentParameter(Inputs(), u"intersectionEdgesStyleGraph", AParameter::eCountedObject);
    // Validity starts as false, so it does not claim success before a pass has ended.
    if (AParameter* p =
            FragmentSupport::AddAgentParameter(Outputs(), u"intersectionEdgesValidity", AParameter::eBool))
        p->AsBool(false);
}

DisplayAgent::~DisplayAgent() = default;

// The pointer comes without a reference of its own, so it is good only while the slot or another
// holder keeps the effect.
Devices::EffectInstance* DisplayAgent::DefaultEffect()
{
    DefaultEffectSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    return slot.effect;
}

// The slot is emptied under the mutex but the reference is dropped after it, so a destructor run
// by the release does not hold up other users of the slot.
void DisplayAgent::ReleaseDefaultEffect()
{
    DefaultEffectSlot& slot = Slot();
    Devices::EffectInstance* effect = nullptr;
    {
        std::lock_guard<std::mutex> guard(slot.lock);
        effect = slot.effect;
        slot.effect = nullptr;
        slot.device = 0;
    }
    if (effect)
        effect->ReleaseRef();
}

Devices::EffectInstance* DisplayAgent::AcquireDefaultEffect(Devices::AVirtualDevice* device)
{
    DefaultEffectSlot& slot = Slot();
    std::lock_guard<std::mutex> guard(slot.lock);
    // Without a device to compare, whatever effect the slot holds is accepted.
    if (slot.effect && (!device || slot.device == device->DeviceID()))
        return slot.effect;
    if (!device)
        return nullptr;
    Devices::ARenderEffect* solid = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    Objects::AutoPtr<Devices::EffectInstance> made = solid ? solid->NewInstance() : nullptr;
    if (!made)
        return slot.effect; // the previous one stays: better than none
    if (auto* colour = static_cast<Devices::SolidEffectInstance*>(
            made->GetInterface(Devices::SolidEffectInstance::InterfaceID())))
        colour->Color(vec3<float>{1.0f, 0.0f, 0.0f});
    // This reference belongs to the slot; `made` drops its own on return.
    made->AddRef();
    if (slot.effect)
        slot.effect->ReleaseRef();
    slot.effect = made.Get();
    slot.device = device->DeviceID();
    return slot.effect;
}

bool DisplayAgent::BeginPass(Devices::ADrawContext& dc, Objects::IWorld*, bool)
{
    mMissing = 0;
    AParameter* effect = Inputs()[EffectName()];
    mEffect = effect ? effect->AsEffectInstance() : nullptr;
    AParameter* style = Inputs()[StyleName()];
    Objects::ARefCounted* object = style ? style->AsCountedObject() : nullptr;
    mStyle = object ? static_cast<StyleGraph*>(object->GetInterface(StyleGraph::InterfaceID())) : nullptr;
    AParameter* show = Inputs()[ShowName()];
    mShow = !show || show->AsBool();
    // Must be set before the default effect is assigned below, or the default would also override
    // the nodes' own effects.
    mForceEffect = mEffect.Get() != nullptr;
    if (!mShow || mEffect)
        return false;
    mEffect = AcquireDefaultEffect(dc.VirtualDevice());
    return false;
}

EAgentControl DisplayAgent::Visit(Devices::ADrawContext& dc, TraversalState* state,
                                  Objects::IWorldIterator** subIterator)
{
    // With edges hidden, no occurrence is counted as missing, so EndPass then reports true.
    if (!mShow)
        return eContinue;
    ARenderNode* node = OccurrenceNode::GetGeometryNode(*state);
    if (!node)
        return eContinue;
    const int lod = node->HasLODs() ? state->LOD() : 15;
    IEAttribute* attribute = IEAttribute::FindIEAttribute(node, lod);
    IERenderNode::OccurrenceMapEntry* entry =
        IEAttribute::FindOccurrenceEntry(attribute, node, state->Path());
    if (!entry)
    {
        // An atomic increment, so visits on several threads do not lose counts.
        mMissing.fetch_add(1);
        return eContinue;
    }
    // An entry with no edges is not missing; it just needs no iterator. The iterator borrows the
    // entry, effect and style, so it must be finished before the next BeginPass replaces them.
    if (subIterator && !entry->mEdges.empty())
    {
        *subIterator = new (std::nothrow) EdgeIterator(entry, mEffect.Get(), mStyle.Get(), mForceEffect,
                                                       static_cast<uint32_t>(StampOf(dc)));
    }
    return eContinue;
}

void DisplayAgent::EndPass(Devices::ADrawContext&, Objects::IWorld*)
{
    if (AParameter* validity = Outputs()[ValidityName()])
    {
        validity->AsBool(mMissing.load() == 0);
        FragmentSupport::MarkChanged(validity);
    }
}

// A node shared by occurrences A and B is listed under both, with sides 0 and 1. Visiting A stamps
// side 0, finds side 1 unstamped and moves on; visiting B stamps side 1, finds side 0 stamped and
// returns the node. A self-intersection does not wait for the other side.
Objects::ISpatialNode* DisplayAgent::EdgeIterator::MoveNext()
{
    const int count = static_cast<int>(mEntry->mEdges.size());
    const int stamp = static_cast<int>(mStamp);
    while (++mPosition < count)
    {
        const IERenderNode::EdgesMapEntry& edge = mEntry->mEdges[static_cast<size_t>(mPosition)];
        IERenderNode* result = edge.mNode.Get();
        const int side = edge.mSide;
        // Testing and stamping must be one step: if A and B were visited at once without the lock,
        // both could stamp, see each other's stamp and draw the node twice.
        tbb::spin_mutex::scoped_lock lock(result->SyncRoot());
        if (result->Deleted() || result->SceneStamp(side) == stamp)
            continue;
        result->SceneStamp(side, stamp);
        if (!result->IsSelfIntersection() && result->SceneStamp(1 - side) != stamp)
            continue;
        result->SelectEffectInst(mEffect, mForceEffect);
        result->SelectStyleGraph(mStyle);
        return result;
    }
    // Stops the position from growing: with 5 edges it rests at 4, so a further call steps to 5
    // and returns null again.
    mPosition = count - 1;
    return nullptr;
}
} // namespace Vyx::Graphics::IntersectionEdges
