#pragma once

#include "platform/devices/VirtualDevice.h"

namespace Vyx
{
namespace Graphics
{
// The render states of one phase of a global-illumination frame: pushes the
// device's rasterizer, blend and depth-stencil states and sets copies made
// for the phase (phase 1, shadow maps and voxelization: no culling; phase 3,
// the main passes: back faces culled), with a small depth bias, the scissor
// test on, colour writes to all channels without blending and the depth test
// on. Closing (or leaving the scope) pops the three in the same order.
class GIRenderStateScope
{
public:
    GIRenderStateScope(Devices::AVirtualDevice& device, int phase);
    ~GIRenderStateScope() { Close(); }
    GIRenderStateScope(const GIRenderStateScope&) = delete;
    GIRenderStateScope& operator=(const GIRenderStateScope&) = delete;

    void Close();
    // Closes and opens again for another phase.
    void Reopen(int phase);

private:
    void Open(int phase);

    Devices::AVirtualDevice& mDevice;
    bool mOpen = false;
};
} // namespace Graphics
} // namespace Vyx
