// Full-screen quads with or without the default states of full-screen passes.

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/Box2.h"

namespace Vyx::Devices
{

void DrawManager::DrawScreenQuad(ADrawContext& context, bool, EffectInstance* instance, float,
                                bool useDefault)
{
    AVirtualDevice* device = context.VirtualDevice();
    if (!device || !instance)
        return;
    // Without the default states nothing is pushed or set here: blending, culling and depth
    // testing stay as the caller left them.
    if (!useDefault)
    {
        DrawScreenQuad(context, instance);
        return;
    }
    // Must be a named local made before the draw: its destructor puts the device's states back
    // when the function returns, after the quad is drawn.
    FullScreenStates states(*device);
    DrawScreenQuad(context, instance);
}

void DrawManager::DrawScreenQuad(ADrawContext& context, bool, EffectInstance* instance, int x, int y, int width,
                                 int height, float depth, bool useDefault, const Vyx::Objects::_Box2& texCoords)
{
    AVirtualDevice* device = context.VirtualDevice();
    const ATarget* target = device ? device->BoundTarget(0) : nullptr;
    // The size checks also keep the divisions below from dividing by zero.
    if (!target || !instance || width <= 0 || height <= 0 || target->Width() <= 0 || target->Height() <= 0)
        return;
    // Pixels of the bound target (origin top-left, y down) to clip space (y up).
    const float w = static_cast<float>(target->Width());
    const float h = static_cast<float>(target->Height());
    // On an 800 by 600 target, x = 200 and width = 400 give left -0.5 and right 0.5; y = 150 and
    // height = 300 give top 0.5 and bottom -0.5. A rectangle reaching past the target gives values
    // outside -1 to 1, which clipping cuts off.
    const float left = 2.0f * static_cast<float>(x) / w - 1.0f;
    const float right = 2.0f * static_cast<float>(x + width) / w - 1.0f;
    const float top = 1.0f - 2.0f * static_cast<float>(y) / h;
    const float bottom = 1.0f - 2.0f * static_cast<float>(y + height) / h;
    if (!useDefault)
    {
        DrawClipQuad(context, instance, left, top, right, bottom, depth, texCoords.mMin.x, texCoords.mMin.y,
                     texCoords.mMax.x, texCoords.mMax.y);
        return;
    }
    FullScreenStates states(*device);
    DrawClipQuad(context, instance, left, top, right, bottom, depth, texCoords.mMin.x, texCoords.mMin.y,
                 texCoords.mMax.x, texCoords.mMax.y);
}

DrawManager::FullScreenStates::FullScreenStates(AVirtualDevice& device) : mDevice(device)
{
    // All three states are saved before the first is replaced, so that the pops bring back what
    // the device had.
    device.PushBlendState();
    device.PushRasterizerState();
    device.PushDepthStencilState();
    device.SetBlendState(ABlendState());
    // Starts from the defaults of its type, not from the device's current state, so fields not
    // named here take default values during the quad. The depth state below is made the same way.
    ARasterizerState raster;
    raster.cullMode = eCullNone;
    raster.scissorEnable = false;
    device.SetRasterizerState(raster);
    ADepthStencilState depth;
    depth.depthEnable = false;
    depth.depthWrite = false;
    device.SetDepthStencilState(depth);
}

DrawManager::FullScreenStates::~FullScreenStates()
{
    // One pop for each push of the constructor, in reverse order. The device is held by plain
    // reference and has to outlive this object.
    mDevice.PopDepthStencilState();
    mDevice.PopRasterizerState();
    mDevice.PopBlendState();
}

} // namespace Vyx::Devices
