#pragma once

#include "platform/devices/DevicesExport.h"
#include "platform/os/OS.h"

namespace Vyx::Devices
{

// The names of states and their values in scripts (compared without regard to case).
// Unknown names give 0.
class VYX_DEVICES_API StateChangeConverter
{
public:
    // The setter operations of ExtendedStateSetter by name, numbered 1 to 31 in the
    // order FillMode, CullMode, ColorInterpolationEnable, DepthBias, DepthBiasBits,
    // DepthBiasClamp, SlopeScaledDepthBias, DepthClipEnable, ScissorEnable,
    // MultisampleEnable, AntialiasedLineEnable, PointSize, BlendFactor,
    // AlphaToCoverageEnable, IndependentBlendEnable, SetBlendEnable, SetWriteMask,
    // SourceBlend, DestinationBlend, BlendOperation, AlphaSourceBlend,
    // AlphaDestinationBlend, AlphaBlendOperation, MultiSampleMask, DepthEnable,
    // DepthWriteEnable, DepthFunction, StencilEnable, StencilReadMask, StencilWriteMask,
    // ReferenceStencil, then 32 StencilFrontFaceOp, 33 StencilBackFaceOp,
    // 34 AlphaTestEnable, 35 AlphaTestFunction, 36 AlphaTestReference.
    static int StringToStateChangeOp(const wchar* text);
    // "Wireframe" 2, "Solid" 3.
    static int StringToFillMode(const wchar* text);
    // "None" 1, "Front" 2, "Back" 3.
    static int StringToCullMode(const wchar* text);
    // "Red" 1, "Green" 2, "Blue" 4, "Alpha" 8, "All" 15, joined with '|' or '+'.
    static int StringToColorWriteEnable(const wchar* text);
    // "Zero", "One", "SrcColor", "InvSrcColor", "SrcAlpha", "InvSrcAlpha", "DestAlpha",
    // "InvDestAlpha", "DestColor", "InvDestColor", "SrcAlphaSat", "BlendFactor",
    // "InvBlendFactor", "Src1Color", "InvSrc1Color", "Src1Alpha", "InvSrc1Alpha".
    static int StringToBlend(const wchar* text);
    // "Add", "Subtract", "RevSubtract", "Min", "Max".
    static int StringToBlendOperation(const wchar* text);
    // "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always".
    static int StringToCompare(const wchar* text);
    // "Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr".
    static int StringToStencilOperation(const wchar* text);
};

} // namespace Vyx::Devices
