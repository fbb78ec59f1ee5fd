/*
 * Holds the device that the frame renderers share and the bracket that they put around a frame.
 * The bracket's constructor records the bound targets and pushes three states, and its destructor
 * undoes both, so early returns in a frame need no cleanup of their own.
 */
#include "renderers/frames/AFrameRenderer.h"

#include "platform/devices/textures/Target.h"

namespace Vyx
{
namespace Graphics
{
AFrameRenderer::AFrameRenderer(Devices::AVirtualDevice* device) : mDevice(device) {}

AFrameRenderer::AFrameRenderer(const AFrameRenderer& other)
    : Objects::IClone(), Objects::ARefCounted(other), NetObjectCountImpl<AFrameRenderer>(other),
      mDevice(other.mDevice)
{
}

AFrameRenderer& AFrameRenderer::operator=(const AFrameRenderer& other)
{
    Objects::ARefCounted::operator=(other);
    mDevice = other.mDevice;
    return *this;
}

Objects::UString* AFrameRenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"AFrameRenderer");
    return id;
}

void* AFrameRenderer::GetInterface(Objects::UString* id)
{
    // Interned strings with equal text are one object, so comparing pointers is enough.
    if (id == InterfaceID())
        return this;
    return Objects::ARefCounted::GetInterface(id);
}

Objects::UString* AFrameRenderer::ClassName()
{
    return InterfaceID();
}

AFrameRenderer::FrameBracket::FrameBracket(Devices::AVirtualDevice& device) : mDevice(device)
{
    // Room for eight targets: a larger count is clamped to it.
    int count = device.BoundTargetCount();
    mCount = count < 0 ? 0 : (count > kMaxTargets ? kMaxTargets : count);
    for (int i = 0; i < mCount; ++i)
    {
        mTargets[i] = device.BoundTarget(i);
        // The frame may bind other targets, so the bracket holds its own references to keep the
        // saved ones alive.
        if (mTargets[i])
            mTargets[i]->AddRef();
    }
    mDepthStencil = device.BoundDepthStencil();
    if (mDepthStencil)
        mDepthStencil->AddRef();
    device.PushBlendState();
    device.PushRasterizerState();
    device.PushDepthStencilState();
}

AFrameRenderer::FrameBracket::~FrameBracket()
{
    mDevice.PopBlendState();
    mDevice.PopRasterizerState();
    mDevice.PopDepthStencilState();
    Devices::ATarget* none[1] = {nullptr};
    if (mCount == 0)
        mDevice.BindTargets(1, none, mDepthStencil, false, true);
    else
        mDevice.BindTargets(mCount, mTargets, mDepthStencil, false, true);
    // The references go only after the rebinding above, since dropping one earlier could destroy a
    // target about to be bound.
    for (int i = 0; i < mCount; ++i)
        if (mTargets[i])
            mTargets[i]->ReleaseRef();
    if (mDepthStencil)
        mDepthStencil->ReleaseRef();
}
} // namespace Graphics
} // namespace Vyx
