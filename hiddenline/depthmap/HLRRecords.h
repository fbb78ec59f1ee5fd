#pragma once

#include "hiddenline/raster/HLRGeometry.h"

namespace Vyx
{
namespace Graphics
{
// A pending piece of output line in normalized device coordinates, with the
// fragments of its run and how many of them were visible.
struct LineSeg
{
    HLR::Point start;
    HLR::Point end;
    int total = 0;
    int visible = 0;
};

// A fragment kept back while a reversed scan runs: sample and parameter.
struct FragInfo
{
    int x = 0;
    int y = 0;
    double t = 0.0;
};

// The state of clipping one segment in homogeneous space.
struct LineClipInfo
{
    static constexpr int kStartMoved = 1;
    static constexpr int kEndMoved = 2;
    static constexpr int kRejected = 4;
    float t0 = 0.0f;
    float t1 = 1.0f;
    int flags = 0;
};
} // namespace Graphics
} // namespace Vyx
