#pragma once

namespace Vyx
{
namespace Devices
{
class ADrawContext;
class IRenderCamera;
} // namespace Devices

namespace Graphics
{
class IStage;

// How the drawing stages read the arguments they have in common.
namespace StageArguments
{
// Binds one colour target ("Target") and "DepthStencil" on the context's device
// and publishes both as the properties of the same names.
void BindAndPublishTargets(IStage& stage, Devices::ADrawContext* context);
// Hands "Viewport" to the device (null, the whole target, when the box is empty
// in x or the argument is missing) and activates the camera on the context.
// False when a "Camera" argument is declared and holds no camera.
bool ApplyViewportAndCamera(IStage& stage, Devices::ADrawContext* context);
// The camera of "Camera" (the first element of an array), or null.
Devices::IRenderCamera* ArgumentCamera(IStage& stage);
} // namespace StageArguments
} // namespace Graphics
} // namespace Vyx
