/*
 * Renders a frame by running one stage between the saving and restoring of the device's targets
 * and states. The stage and the device must both be set, or RenderFrame returns false before it
 * touches the device. Parameters are looked up on the stage itself, so setting one affects other
 * renderers that share the stage.
 */
#include "renderers/frames/StageRenderer.h"

#include <new>

namespace Vyx
{
namespace Graphics
{
StageRenderer::StageRenderer(Devices::AVirtualDevice* device) : AFrameRenderer(device) {}

StageRenderer::StageRenderer(Devices::AVirtualDevice* device, IStage* stage)
    : AFrameRenderer(device), mStage(stage)
{
}

StageRenderer::StageRenderer(const StageRenderer& other)
    : AFrameRenderer(other), NetObjectCountImpl<StageRenderer>(other), mStage(other.mStage)
{
}

StageRenderer& StageRenderer::operator=(const StageRenderer& other)
{
    AFrameRenderer::operator=(other);
    mStage = other.mStage;
    return *this;
}

StageRenderer::~StageRenderer()
{
    mStage = nullptr;
}

Objects::UString* StageRenderer::InterfaceID()
{
    static Objects::UString* const id = Objects::Intern(u"StageRenderer");
    return id;
}

void* StageRenderer::GetInterface(Objects::UString* id)
{
    return id == InterfaceID() ? this : AFrameRenderer::GetInterface(id);
}

Objects::UString* StageRenderer::ClassName()
{
    return InterfaceID();
}

Objects::IClone* StageRenderer::Clone()
{
    return new (std::nothrow) StageRenderer(*this);
}

bool StageRenderer::RenderFrame()
{
    IStage* stage = mStage.Get();
    Devices::AVirtualDevice* device = VirtualDevice();
    if (!stage || !device)
        return false;
    FrameBracket bracket(*device);
    return stage->Run(0.0, nullptr);
}

Devices::AParameter* StageRenderer::GetParameter(Objects::UString* name)
{
    IStage* stage = mStage.Get();
    if (!stage || !name)
        return nullptr;
    // Arguments are searched first, so an argument hides a property of the same name. A null name
    // or a missing stage has already returned null above.
    if (Devices::AParameter* argument = stage->Arguments()[name])
        return argument;
    return stage->Properties()[name];
}
} // namespace Graphics
} // namespace Vyx
