#pragma once

#include "platform/objects/containers/Lists.h"

namespace Vyx::Graphics
{
// One polyline of an editable line buffer: its first and last vertex
// (inclusive), whether it closes back to its start, and either no segment
// descriptors or one per segment in segment order (the closing one last).
struct PolylineDesc
{
    int start = 0;
    int end = 0;
    bool closed = false;
    Objects::SegmentIndexDescList segmentIndices;

    // Segments: end - start, plus the closing one.
    int SegmentCount() const { return end - start + (closed ? 1 : 0); }
};
} // namespace Vyx::Graphics
