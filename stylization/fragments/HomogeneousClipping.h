#pragma once

#include <cstdint>

#include "foundation/Export.h"

namespace Vyx::Devices
{
class ADrawContext;
}

namespace Vyx::Graphics
{
class EditableLineBuffer;

// The clip record of one segment: the visible part runs from t0 to t1.
struct ClipInfo
{
    static constexpr uint32_t kStartMoved = 1;
    static constexpr uint32_t kEndMoved = 2;
    static constexpr uint32_t kRejected = 4;

    float t0 = 0.0f;
    float t1 = 1.0f;
    uint32_t flags = 0;
};

// Clips the polylines of `source`, whose positions and W values are
// homogeneous clip coordinates, against -w <= x < w, -w <= y < w, 0 <= z < w
// and (perspective only) w >= 1e-5, writing the visible pieces into
// `target` (empty, with the source's format). Crossing points get every
// channel interpolated; descriptors travel with their segments. A closed
// polyline cut anywhere becomes open polylines that follow its vertex order
// across the closing segment.
VYX_GRAPHICS_API void ClipLineBuffer(bool perspective, const EditableLineBuffer& source,
                                     EditableLineBuffer& target);
// The same, perspective unless the context's projection has M14 = M24 = M34 = 0.
VYX_GRAPHICS_API void ClipLineBuffer(Devices::ADrawContext& context, const EditableLineBuffer& source,
                                     EditableLineBuffer& target);
} // namespace Vyx::Graphics
