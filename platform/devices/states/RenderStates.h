/*
 * Holds the blending, depth-stencil and rasterizer settings of a device as three plain value
 * structs. StateSetter copies whole structs from a device, changes single fields and hands them
 * back, so a struct must hold its group completely. Equality goes by field values, so two states
 * built separately can compare equal.
 */
#pragma once

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{

// Blending of up to eight targets.
struct VYX_DEVICES_API ABlendState
{
    struct Target
    {
        bool enable = false;
        EBlend source = eBlendOne;
        EBlend destination = eBlendZero;
        EBlendOperation operation = eBlendOpAdd;
        EBlend alphaSource = eBlendOne;
        EBlend alphaDestination = eBlendZero;
        EBlendOperation alphaOperation = eBlendOpAdd;
        // The bits are red 1, green 2, blue 4 and alpha 8, so 15 writes all four channels.
        int writeMask = 15;
        bool operator==(const Target&) const = default;
    };
    Target targets[8];
    float factor[4] = {1, 1, 1, 1};
    bool alphaToCoverage = false;
    bool independentBlend = false;
    // All 32 bits set: no sample is masked out.
    unsigned sampleMask = 0xFFFFFFFFu;
    bool operator==(const ABlendState&) const = default;
};

struct VYX_DEVICES_API ADepthStencilState
{
    bool depthEnable = true;
    bool depthWrite = true;
    ECompare depthFunction = eCompareLess;
    bool stencilEnable = false;
    _SStencilOperation front;
    _SStencilOperation back;
    int reference = 0;
    unsigned readMask = 0xFF;
    unsigned writeMask = 0xFF;
    bool operator==(const ADepthStencilState& o) const
    {
        // Compares four members of a stencil operation by hand; a field added to this struct takes
        // part in equality only once it is listed below, unlike in the defaulted comparisons.
        auto same = [](const _SStencilOperation& a, const _SStencilOperation& b)
        { return a.fail == b.fail && a.depthFail == b.depthFail && a.pass == b.pass && a.func == b.func; };
        return depthEnable == o.depthEnable && depthWrite == o.depthWrite &&
               depthFunction == o.depthFunction && stencilEnable == o.stencilEnable && same(front, o.front) &&
               same(back, o.back) && reference == o.reference && readMask == o.readMask &&
               writeMask == o.writeMask;
    }
};

struct VYX_DEVICES_API ARasterizerState
{
    ECull cullMode = eCullNone;
    EFillMode fillMode = eFillSolid;
    bool scissorEnable = false;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
    float depthBiasClamp = 0.0f;
    bool depthClipEnable = true;
    bool multisampleEnable = false;
    bool antialiasedLineEnable = false;
    float pointSize = 1.0f;
    bool operator==(const ARasterizerState&) const = default;
};

} // namespace Vyx::Devices
