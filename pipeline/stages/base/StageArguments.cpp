/*
 * Turns the arguments common to the drawing stages into device and context state.
 * BindAndPublishTargets reads the two target arguments, binds them and copies them to the stage's
 * properties; ApplyViewportAndCamera then sets the viewport and activates the camera that
 * ArgumentCamera finds. BaseStage calls them in that order, so a null viewport is set with the
 * stage's own targets already bound.
 */
#include "pipeline/stages/base/StageArguments.h"

#include "pipeline/stages/base/IStage.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"

namespace Vyx
{
namespace Graphics
{
namespace StageArguments
{
using Devices::AParameter;
namespace Names = StageNames;

void BindAndPublishTargets(IStage& stage, Devices::ADrawContext* context)
{
    Devices::AParameterSet& args = stage.Arguments();
    AParameter* target = args[Names::Target()];
    AParameter* depth = args[Names::DepthStencil()];
    Devices::ATarget* colour = target ? target->AsTarget() : nullptr;
    Devices::ATarget* depthStencil = depth ? depth->AsTarget() : nullptr;
    if (context && context->VirtualDevice())
        context->VirtualDevice()->BindTargets(1, &colour, depthStencil, false, true);
    Devices::AParameterSet& props = stage.Properties();
    // Published even without a context or device to bind on, and passed on when null, so the
    // properties follow the arguments.
    if (AParameter* p = props[Names::Target()])
        p->AsTarget(colour);
    if (AParameter* p = props[Names::DepthStencil()])
        p->AsTarget(depthStencil);
}

Devices::IRenderCamera* ArgumentCamera(IStage& stage)
{
    AParameter* p = stage.Arguments()[Names::Camera()];
    if (!p)
        return nullptr;
    return p->ArraySize() > 0 ? p->AsCameraArray(0) : p->AsCamera();
}

bool ApplyViewportAndCamera(IStage& stage, Devices::ADrawContext* context)
{
    Devices::AParameterSet& args = stage.Arguments();
    Devices::AVirtualDevice* device = context ? context->VirtualDevice() : nullptr;
    if (device)
    {
        AParameter* viewport = args[Names::Viewport()];
        const vec4<float> box = viewport ? viewport->AsFloat4() : vec4<float>{0.0f, 0.0f, 0.0f, 0.0f};
        // The box is (min x, min y, max x, max y); one empty in x means the whole target.
        const float ltrb[4] = {box.x, box.y, box.z, box.w};
        // A missing viewport reads as four zeros, and 0 > 0 fails, so it ends as null. The box
        // (0.5, 0, 0.5, 1) gives null too, while (0, 0, 0.5, 1) is passed on.
        device->Viewport(viewport && box.z > box.x ? ltrb : nullptr);
    }
    const bool expected = args.Contains(Names::Camera());
    Devices::IRenderCamera* camera = ArgumentCamera(stage);
    if (camera && context)
        camera->Activate(*context);
    // A stage that declares no camera argument passes without a camera.
    return !expected || camera;
}

} // namespace StageArguments
} // namespace Graphics
} // namespace Vyx
