/*
 * Counts live renderers and decides whether triangles must be wound the other way. Both
 * constructors raise one atomic counter and the destructor lowers it. UpdateNeedReverse passes the
 * device's cull mode and the front-face convention to ReverseFor and keeps the answer in
 * mNeedReverse.
 */
#include "symbolization/renderers/SymbolRenderer.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"

namespace Vyx::Graphics
{
std::atomic<int> SymbolRenderer::sLive{0};

SymbolRenderer::SymbolRenderer()
{
    sLive.fetch_add(1, std::memory_order_relaxed);
}

// The reverse flag is not copied: a clone starts with false and needs its own UpdateNeedReverse
// before widening.
SymbolRenderer::SymbolRenderer(const SymbolRenderer& other)
    : Symbols::SE_Renderer(), Objects::ARefCounted(), mOnlyLineBody(other.mOnlyLineBody), mDpi(other.mDpi)
{
    sLive.fetch_add(1, std::memory_order_relaxed);
}

SymbolRenderer::~SymbolRenderer()
{
    sLive.fetch_sub(1, std::memory_order_relaxed);
}

int SymbolRenderer::CurObjectCount()
{
    return sLive.load(std::memory_order_relaxed);
}

Objects::UString* SymbolRenderer::InterfaceID()
{
    static Objects::UString* id = Objects::Intern(u"Vyx.Graphics.SymbolRenderer");
    return id;
}

void* SymbolRenderer::GetInterface(Objects::UString* id)
{
    if (id == InterfaceID())
        return this;
    return ARefCounted::GetInterface(id);
}

Objects::UString* SymbolRenderer::ClassName()
{
    return InterfaceID();
}

bool SymbolRenderer::ReverseFor(int cullMode, bool frontIsCounterClockwise)
{
    if (cullMode == Devices::eCullNone)
        return false;
    // With counter-clockwise front faces, culling back faces gives false and culling front faces
    // gives true.
    return frontIsCounterClockwise != (cullMode == Devices::eCullBack);
}

bool SymbolRenderer::UpdateNeedReverse(Devices::ADrawContext& context)
{
    // Cleared first so that a context without a device does not keep an earlier answer.
    mNeedReverse = false;
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!device)
        return false;
    mNeedReverse = ReverseFor(device->RasterizerState().cullMode, Devices::Sys::FrontIsCounterClockwise());
    return mNeedReverse;
}
} // namespace Vyx::Graphics
