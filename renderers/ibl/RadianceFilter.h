#pragma once

#include <cstdint>

#include <tbb/blocked_range.h>

#include "foundation/Export.h"

namespace Vyx
{
namespace Graphics
{
// A latitude-longitude environment in memory: four floats per texel, rows
// tightly packed, row 0 first.
struct RadianceImage
{
    const float* texels = nullptr;
    int width = 0;
    int height = 0;
};

// The Phong-weighted average of an environment around each output texel of
// one slice, over a window of the direction table bounded by the lobe's cone
// angle (where cos^s falls to 1e-5) and widened in longitude towards the
// poles. The body of a parallel loop over output rows; copyable by value.
struct VYX_GRAPHICS_API RadianceFilter
{
    int height;  // H, output rows
    int width;   // W, output columns
    int scale;   // source texels per output texel (a power of two for 2:1 sources)
    int slice;   // the exponent's slice of the output
    bool flip;   // table rows are stored bottom-up: row y fills output row H - 1 - y
    float exponent;
    float coneAngle;
    RadianceImage source;
    const float* directions; // W x H texels: direction x, y, z and solid angle
    float* output;           // slices of H rows of W texels of four floats

    void operator()(const tbb::blocked_range<int>& rows) const;
};

// Filters one slice for exponent s: builds the filter's parameters (the cone
// angle clamped to one row at least and a quarter turn at most) and runs it
// over every output row in a task arena, on `threads` threads (0: the
// scheduler's default), waiting for all rows.
VYX_GRAPHICS_API void FilterRadiance(const RadianceImage& source, const float* directions, int width, int height,
                                     int slice, float exponent, bool flip, float* output, int threads);

// The direction table of W x H output texels: per texel the direction of
// its upper-left corner (row y at polar angle y pi / H from +y, column x at
// longitude x 2 pi / W) and the solid angle of its row band, rows bottom-up
// when asked (the table of "VirtualDeviceGLCore" devices).
VYX_GRAPHICS_API void BuildDirectionTable(float* table, int width, int height, bool bottomUp);

// The cone angle of exponent s: acos(1e-5^(1/s)), within [pi / H, pi / 2].
VYX_GRAPHICS_API float ConeAngle(float exponent, int height);

// The table-driven float-to-half conversion: 512 base and shift entries by
// sign and exponent; values above 65504 become 65504, the mantissa is cut
// (a bit-level truncation); values below -65504 become negative infinity.
VYX_GRAPHICS_API void BuildHalfTables(uint16_t base[512], uint8_t shift[512]);
VYX_GRAPHICS_API uint16_t HalfFromFloat(const uint16_t base[512], const uint8_t shift[512], float value);
} // namespace Graphics
} // namespace Vyx
