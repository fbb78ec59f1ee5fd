/*
 * Holds what is needed to draw one piece of geometry and carries out that draw. Geometry, effect
 * instance and world matrix sit in the item itself, while rarer properties go to a
 * RenderItemExtras block made on first need. Setters of the inputs that traversals keep answers on
 * move ItemChangeStamp when a value really changes; constructors and the destructor go round them.
 * Draw sets up the context with active item, matrix and clipping planes, runs the draw method that
 * applies, and puts the active item and planes back afterwards.
 */
#include "platform/devices/drawing/RenderItem.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/drawing/ItemChangeStamp.h"
#include "platform/devices/drawing/RenderItemExtras.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Devices
{

Vyx::Objects::UString* IRenderItem::InterfaceID()
{
    // Interned strings can be compared by pointer, which is how GetInterface matches ids; the
    // static keeps the lookup to the first call.
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.IRenderItem");
    return id;
}

void* IRenderItem::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

RenderItem::RenderItem() = default;

// A new member can break this limit; properties that few items set belong in RenderItemExtras,
// which costs the item one pointer.
static_assert(sizeof(RenderItem) <= 64, "a render item is eight words: a 64-byte part of its node");

RenderItem::RenderItem(EffectInstance* instance, IRenderGeom* geometry, DrawPassCallback callback)
{
    // A new item is under no kept answer: its parts are taken in without
    // moving the change stamp on.
    Vyx::Objects::HoldIn(mEffect, instance);
    Vyx::Objects::HoldIn(mGeometry, geometry);
    // A null callback makes no extras block, so a plain item stays a single allocation.
    DrawPassCB(callback);
}

RenderItem::RenderItem(const RenderItem& other) : IRenderItem()
{
    // As for a new item: the parts a kept answer reads are taken in first,
    // so that Copy finds them in place and changes no stamp.
    Vyx::Objects::HoldIn(mEffect, other.mEffect);
    Vyx::Objects::HoldIn(mGeometry, other.mGeometry);
    mNeedsChannels = other.mNeedsChannels;
    Copy(other);
}

RenderItem::~RenderItem()
{
    // An item that goes is in no cache any more: no answer is kept on it.
    Vyx::Objects::HoldIn(mGeometry, static_cast<IRenderGeom*>(nullptr));
    Vyx::Objects::HoldIn(mEffect, static_cast<EffectInstance*>(nullptr));
    WorldMatrix(nullptr);
    // Has to come before the delete, while the block that holds the planes' reference still
    // exists. Without a block it returns at once, so destruction never allocates one.
    ClippingPlanes(nullptr);
    delete mExtras;
}

// Returns the block, making it if needed, or null when memory runs out; callers then leave the
// property unchanged.
RenderItemExtras* RenderItem::MakeExtras()
{
    if (!mExtras && !(mExtras = new (std::nothrow) RenderItemExtras()))
        Sys::Error("out of memory: the render item keeps its properties as they were", "RenderItem");
    return mExtras;
}

// Setting a default on an item without a block does nothing, as the getters already answer that
// default: SubMaterialID(0) on a new item allocates nothing, SubMaterialID(7) makes the block, and
// a later 0 is written into it.
template <class T> void RenderItem::SetExtra(T RenderItemExtras::*field, T value)
{
    if (value == T{} && !mExtras)
        return;
    if (RenderItemExtras* extras = MakeExtras())
        extras->*field = value;
}

Vyx::Objects::APlaneSetBase* RenderItem::ClippingPlanes() const
{
    return mExtras ? mExtras->planes : nullptr;
}

// The fallback here must equal the value-initialized field type, because SetExtra drops such a
// value when there is no block. The other getters of extras follow the same rule.
uint16_t RenderItem::SubMaterialID() const
{
    return mExtras ? mExtras->subMaterial : 0;
}

void RenderItem::SubMaterialID(uint16_t id)
{
    SetExtra(&RenderItemExtras::subMaterial, id);
}

int16_t RenderItem::SubRenderIndex() const
{
    return mExtras ? mExtras->subRender : 0;
}

void RenderItem::SubRenderIndex(int16_t index)
{
    SetExtra(&RenderItemExtras::subRender, index);
}

IRenderItem::DrawPassCallback RenderItem::DrawPassCB() const
{
    return mExtras ? mExtras->drawPass : nullptr;
}

void RenderItem::DrawPassCB(DrawPassCallback callback)
{
    SetExtra(&RenderItemExtras::drawPass, callback);
}

uint64_t RenderItem::SortKey() const
{
    return mExtras ? mExtras->sortKey : 0;
}

void RenderItem::SortKey(uint64_t key)
{
    SetExtra(&RenderItemExtras::sortKey, key);
}

IRenderItem::DrawMethodCallback RenderItem::DrawMethodCB() const
{
    return mExtras ? mExtras->drawMethod : nullptr;
}

void RenderItem::DrawMethodCB(DrawMethodCallback callback)
{
    SetExtra(&RenderItemExtras::drawMethod, callback);
}

IRenderItem* RenderItem::ConsolidatedGeom() const
{
    return mExtras ? mExtras->consolidated : nullptr;
}

// The pointer is stored without taking a reference, so whoever sets it keeps that item alive while
// it is set.
void RenderItem::ConsolidatedGeom(IRenderItem* merged)
{
    SetExtra(&RenderItemExtras::consolidated, merged);
}

Vyx::Objects::UString* RenderItem::InterfaceID()
{
    static Vyx::Objects::UString* id = Vyx::Objects::Intern(u"Vyx.Devices.RenderItem");
    return id;
}

void* RenderItem::GetInterface(Vyx::Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return IRenderItem::GetInterface(id);
}

Vyx::Objects::UString* RenderItem::ClassName()
{
    return InterfaceID();
}

// The copy shares geometry, effect, matrix and planes with this item by reference; none of them is
// duplicated.
Vyx::Objects::IClone* RenderItem::Clone()
{
    return new RenderItem(*this);
}

void RenderItem::RenderGeometry(IRenderGeom* geometry)
{
    if (geometry == mGeometry)
        return;
    Vyx::Objects::HoldIn(mGeometry, geometry);
    // Other geometry may lack channels the effect reads: it is checked again.
    mNeedsChannels = true;
    ItemChangeStamp::Changed();
}

void RenderItem::EffectInst(EffectInstance* instance)
{
    if (instance == mEffect)
        return;
    Vyx::Objects::HoldIn(mEffect, instance);
    // Another effect may read channels the geometry lacks: checked again.
    mNeedsChannels = true;
    ItemChangeStamp::Changed();
}

// Also called at the end of Copy, to settle the mark that the geometry and effect setters turn on.
void RenderItem::NeedsMissingChannels(bool needs)
{
    if (needs == mNeedsChannels)
        return;
    mNeedsChannels = needs;
    ItemChangeStamp::Changed();
}

void RenderItem::WorldMatrix(Vyx::Objects::SharedMatrix* world)
{
    // The new matrix is referenced before the old one is released, so setting the matrix already
    // held cannot destroy it in between. The stamp stays, as the matrix is not among the inputs it
    // covers.
    if (world)
        world->AddRef();
    Vyx::Objects::SharedMatrix* old = mWorld;
    mWorld = world;
    if (old)
        old->ReleaseRef();
}

void RenderItem::ClippingPlanes(Vyx::Objects::APlaneSetBase* planes)
{
    // Clearing planes that were never set must not create a block.
    if (!planes && !mExtras)
        return;
    if (RenderItemExtras* extras = MakeExtras())
        Vyx::Objects::HoldIn(extras->planes, planes);
}

void RenderItem::Copy(const RenderItem& o)
{
    if (&o == this)
        return;
    // Goes through the setters, so the stamp moves only for parts that differ; the copy
    // constructor relies on this by putting equal parts in place first.
    RenderGeometry(o.mGeometry);
    EffectInst(o.mEffect);
    WorldMatrix(o.mWorld);
    ClippingPlanes(o.ClippingPlanes());
    mIgnoreDCPlanes = o.mIgnoreDCPlanes;
    mIgnoreParent = o.mIgnoreParent;
    mHidden = o.mHidden;
    mUnselectable = o.mUnselectable;
    SubMaterialID(o.SubMaterialID());
    SubRenderIndex(o.SubRenderIndex());
    mObjectId = o.mObjectId;
    mStyle = o.mStyle;
    SortKey(o.SortKey());
    DrawPassCB(o.DrawPassCB());
    DrawMethodCB(o.DrawMethodCB());
    // Has to follow RenderGeometry and EffectInst, which set the mark to true on a change: copied
    // earlier, a false mark of the other item would be lost.
    NeedsMissingChannels(o.mNeedsChannels);
}

void RenderItem::Reset()
{
    // Going through Copy releases the held parts by the usual setters and moves the stamp if
    // needed; an extras block already made stays allocated.
    RenderItem blank;
    Copy(blank);
}

void RenderItem::Draw(ADrawContext& context, bool)
{
    EffectInstance* instance = context.OverrideEffectInstance() ? context.OverrideEffectInstance() : mEffect;
    const RenderItemExtras* extras = mExtras;
    // A draw-pass callback takes over the whole draw: matrix, active item and clipping planes are
    // left to it, and it runs even when the item has no geometry.
    if (extras && extras->drawPass)
    {
        if (instance)
            extras->drawPass(context, *instance);
        return;
    }
    Vyx::Objects::APlaneSetBase* const itemPlanes = extras ? extras->planes : nullptr;
    const DrawMethodCallback drawMethod = extras ? extras->drawMethod : nullptr;
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !instance || !mGeometry)
        return;
    // An item activated by its traversal state draws with the matrix the
    // state gave the context (its own combined with its parents'); an item
    // drawn on its own draws with its own matrix.
    IRenderItem* previous = context.ActiveItem();
    if (previous != this)
        context.WorldMatrix(mWorld);
    context.ActiveItem(this);
    // The item's own clipping planes join the context's, or replace them when the item
    // ignores the context's.
    Vyx::Objects::APlaneSetBase* contextPlanes = context.ClippingPlanes();
    const unsigned contextMask = context.ClippingPlaneMask();
    // False when the context's planes can stay as they are. An item that ignores them and has none
    // of its own still counts when the context has some, since they must be taken off for this
    // draw.
    const bool ownPlanes = itemPlanes || (mIgnoreDCPlanes && contextPlanes);
    // Declared outside the block so that a filtered set lives until the draw is over.
    Vyx::Objects::AutoPtr<Vyx::Objects::XPlaneSet<double>> masked;
    if (ownPlanes)
    {
        // Keeps the set alive while the context holds another one, so that it can be put back
        // below.
        if (contextPlanes)
            contextPlanes->AddRef();
        // Only the context's planes that its mask enables join the item's.
        Vyx::Objects::APlaneSetBase* joined = contextPlanes;
        // A new set is built only if some enabled plane is masked out; otherwise the context's set
        // is joined as it is. With planes 0 to 2 enabled and mask binary 101, plane 1 starts the
        // copy, which then takes planes 0 and 2.
        if (!mIgnoreDCPlanes && contextPlanes)
            for (int i = 0; i < contextPlanes->Count(); ++i)
                if (contextPlanes->IsEnabled(i) && !((contextMask >> i) & 1u))
                {
                    masked = new (std::nothrow) Vyx::Objects::XPlaneSet<double>();
                    if (!masked)
                        break;
                    for (int k = 0; k < contextPlanes->Count(); ++k)
                        if (contextPlanes->IsEnabled(k) && ((contextMask >> k) & 1u))
                            masked->AddPlane(Vyx::Objects::XPlane<double>(contextPlanes->PlaneCoefficients(k)));
                    joined = masked.Get();
                    break;
                }
        Vyx::Objects::APlaneSetBase* planes =
            mIgnoreDCPlanes ? itemPlanes : Vyx::Objects::APlaneSetBase::CombinePlanes(itemPlanes, joined);
        context.ClippingPlanes(planes);
    }
    // The context's override method comes first, then the item's own, then the plain DrawGeometry.
    if (ADrawContext::DrawMethod method = context.OverrideDrawMethod())
    {
        // Only this branch publishes geometry and instance as the active ones, so a method such as
        // DrawManager::StdDraw finds them there. The former values are put back so that nested
        // draws do not disturb the outer one.
        IRenderGeom* geometry = context.ActiveGeometry();
        EffectInstance* active = context.ActiveEffectInstance();
        context.ActiveGeometry(mGeometry);
        context.ActiveEffectInstance(instance);
        method(context);
        context.ActiveGeometry(geometry);
        context.ActiveEffectInstance(active);
    }
    else if (drawMethod)
        drawMethod(context);
    else
        DrawManager::DrawGeometry(context, *instance, *mGeometry);
    if (ownPlanes)
    {
        // The mask goes back together with the planes, and only then is the hold taken above given
        // up.
        context.ClippingPlanes(contextPlanes, contextMask);
        if (contextPlanes)
            contextPlanes->ReleaseRef();
    }
    context.ActiveItem(previous);
}

} // namespace Vyx::Devices
