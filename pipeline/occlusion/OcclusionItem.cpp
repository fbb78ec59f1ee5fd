/*
 * Encloses the drawing of a render item in a device query. Draw begins the query, draws through
 * the base class under two temporary render states, restores the earlier ones and ends the query;
 * the answer is not read here.
 */
#include "pipeline/occlusion/OcclusionItem.h"

#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DeviceQuery.h"
#include "platform/devices/system/DevCacheManager.h"

namespace Vyx
{
namespace Graphics
{
// Carries the query member over, whereas Clone starts from a default-constructed item.
OcclusionItem::OcclusionItem(const OcclusionItem& other) : RenderItem(other), mQuery(other.mQuery) {}

Objects::UString* OcclusionItem::InterfaceID()
{
    static Objects::UString* const id = Intern(u"OcclusionItem");
    return id;
}

void* OcclusionItem::GetInterface(Objects::UString* id)
{
    // The names are compared by pointer, so id must be an interned string too.
    if (id == InterfaceID())
        return this;
    return RenderItem::GetInterface(id);
}

Objects::UString* OcclusionItem::ClassName()
{
    return InterfaceID();
}

Objects::IClone* OcclusionItem::Clone()
{
    return new (std::nothrow) OcclusionItem();
}

void OcclusionItem::Draw(Devices::ADrawContext& dc, bool activate)
{
    Devices::AVirtualDevice* device = dc.VirtualDevice();
    // Begin is tried last, so an early return leaves no query open and no state pushed.
    if (!mQuery || !device || !mQuery->Begin(dc))
        return;
    static Objects::UString* const ZLessNoW = Intern(u"ZLessNoW");
    static Objects::UString* const ColorOff = Intern(u"ColorOff");
    device->PushDepthStencilState();
    device->PushBlendState();
    if (Devices::ABaseRenderState* z = Devices::AcquireRenderState(device, ZLessNoW))
        z->Activate(*device);
    if (Devices::ABaseRenderState* c = Devices::AcquireRenderState(device, ColorOff))
        c->Activate(*device);
    if (activate)
        dc.ActiveItem(this);
    RenderItem::Draw(dc, false);
    // Both pushes are undone before End, so the caller's states are back in force on return.
    device->PopBlendState();
    device->PopDepthStencilState();
    mQuery->End(dc);
}
} // namespace Graphics
} // namespace Vyx
