#include "platform/devices/drawing/RenderItem.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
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

RenderItem::RenderItem(EffectInstance* instance, IRenderGeom* geometry, DrawPassCallback callback)
    : mDrawPass(callback)
{
    EffectInst(instance);
    RenderGeometry(geometry);
}

RenderItem::RenderItem(const RenderItem& other) : IRenderItem()
{
    Copy(other);
}

RenderItem::~RenderItem()
{
    RenderGeometry(nullptr);
    EffectInst(nullptr);
    WorldMatrix(nullptr);
    ClippingPlanes(nullptr);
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

Vyx::Objects::IClone* RenderItem::Clone()
{
    return new RenderItem(*this);
}

void RenderItem::RenderGeometry(IRenderGeom* geometry)
{
    if (geometry)
        geometry->AddRef();
    IRenderGeom* old = mGeometry;
    mGeometry = geometry;
    if (old)
        old->ReleaseRef();
}

void RenderItem::EffectInst(EffectInstance* instance)
{
    if (instance)
        instance->AddRef();
    EffectInstance* old = mEffect;
    mEffect = instance;
    if (old)
        old->ReleaseRef();
}

void RenderItem::WorldMatrix(Vyx::Objects::SharedMatrix* world)
{
    if (world)
        world->AddRef();
    Vyx::Objects::SharedMatrix* old = mWorld;
    mWorld = world;
    if (old)
        old->ReleaseRef();
}

void RenderItem::ClippingPlanes(Vyx::Objects::APlaneSetBase* planes)
{
    if (planes)
        planes->AddRef();
    Vyx::Objects::APlaneSetBase* old = mPlanes;
    mPlanes = planes;
    if (old)
        old->ReleaseRef();
}

void RenderItem::Copy(const RenderItem& o)
{
    if (&o == this)
        return;
    RenderGeometry(o.mGeometry);
    EffectInst(o.mEffect);
    WorldMatrix(o.mWorld);
    ClippingPlanes(o.mPlanes);
    mIgnoreDCPlanes = o.mIgnoreDCPlanes;
    mIgnoreParent = o.mIgnoreParent;
    mHidden = o.mHidden;
    mUnselectable = o.mUnselectable;
    mSubMaterial = o.mSubMaterial;
    mSubRender = o.mSubRender;
    mObjectId = o.mObjectId;
    mStyle = o.mStyle;
    mSortKey = o.mSortKey;
    mDrawPass = o.mDrawPass;
    mDrawMethod = o.mDrawMethod;
    mNeedsChannels = o.mNeedsChannels;
}

void RenderItem::Reset()
{
    RenderItem blank;
    Copy(blank);
}

void RenderItem::Draw(ADrawContext& context, bool)
{
    EffectInstance* instance = context.OverrideEffectInstance() ? context.OverrideEffectInstance() : mEffect;
    if (mDrawPass)
    {
        if (instance)
            mDrawPass(context, *instance);
        return;
    }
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
    const bool ownPlanes = mPlanes || (mIgnoreDCPlanes && contextPlanes);
    Vyx::Objects::AutoPtr<Vyx::Objects::XPlaneSet<double>> masked;
    if (ownPlanes)
    {
        if (contextPlanes)
            contextPlanes->AddRef();
        // Only the context's planes that its mask enables join the item's.
        Vyx::Objects::APlaneSetBase* joined = contextPlanes;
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
            mIgnoreDCPlanes ? mPlanes : Vyx::Objects::APlaneSetBase::CombinePlanes(mPlanes, joined);
        context.ClippingPlanes(planes);
    }
    if (ADrawContext::DrawMethod method = context.OverrideDrawMethod())
    {
        IRenderGeom* geometry = context.ActiveGeometry();
        EffectInstance* active = context.ActiveEffectInstance();
        context.ActiveGeometry(mGeometry);
        context.ActiveEffectInstance(instance);
        method(context);
        context.ActiveGeometry(geometry);
        context.ActiveEffectInstance(active);
    }
    else if (mDrawMethod)
        mDrawMethod(context);
    else
        DrawManager::DrawGeometry(context, *instance, *mGeometry);
    if (ownPlanes)
    {
        context.ClippingPlanes(contextPlanes, contextMask);
        if (contextPlanes)
            contextPlanes->ReleaseRef();
    }
    context.ActiveItem(previous);
}

} // namespace Vyx::Devices
