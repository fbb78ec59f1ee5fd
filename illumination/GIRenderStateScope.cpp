/*
 * Pushes three device states, sets edited copies for a phase and pops them again, with mOpen
 * ensuring that each push is matched by one pop even if Close is called early and then again by
 * the destructor.
 */
#include "illumination/GIRenderStateScope.h"

namespace Vyx
{
namespace Graphics
{
GIRenderStateScope::GIRenderStateScope(Devices::AVirtualDevice& device, int phase)
    : mDevice(device)
{
    Open(phase);
}

void GIRenderStateScope::Open(int phase)
{
    mDevice.PushRasterizerState();
    mDevice.PushBlendState();
    mDevice.PushDepthStencilState();
    // Each state is read back after its push and edited, so fields not named here keep the
    // surrounding values.
    Devices::ARasterizerState raster = mDevice.RasterizerState();
    raster.cullMode = static_cast<Devices::ECull>(phase); // a phase is numbered by its cull mode
    raster.depthBias = 1e-6f;
    raster.scissorEnable = true;
    raster.slopeScaledDepthBias = 1.0f;
    mDevice.SetRasterizerState(raster);
    Devices::ABlendState blend = mDevice.BlendState();
    for (auto& target : blend.targets)
    {
        target.writeMask = 15;
        target.enable = false;
    }
    mDevice.SetBlendState(blend);
    Devices::ADepthStencilState depth = mDevice.DepthStencilState();
    depth.depthEnable = true;
    mDevice.SetDepthStencilState(depth);
    mOpen = true;
}

void GIRenderStateScope::Close()
{
    if (!mOpen)
        return;
    mDevice.PopRasterizerState();
    mDevice.PopBlendState();
    mDevice.PopDepthStencilState();
    mOpen = false;
}

void GIRenderStateScope::Reopen(int phase)
{
    // Closing first makes the new phase start from the surrounding states, not from those of the
    // previous phase.
    Close();
    Open(phase);
}
} // namespace Graphics
} // namespace Vyx
