#pragma once

#include <cstdint>

namespace Vyx::Symbols
{
enum SE_LineCap : int
{
    SE_LineCap_None = 0,
    SE_LineCap_Round = 1,
    SE_LineCap_Triangle = 2,
    SE_LineCap_Square = 3,
};

enum SE_LineJoin : int
{
    SE_LineJoin_None = 0,
    SE_LineJoin_Bevel = 1,
    SE_LineJoin_Round = 2,
    SE_LineJoin_Miter = 3,
    SE_LineJoin_Point = 4,
};

// How a line is stroked. The packed colour comes first: alpha in bits 24-31,
// red 16-23, green 8-15, blue 0-7.
struct SE_LineStroke
{
    uint32_t color = 0xff000000u;
    double weight = 0.0;
    SE_LineCap startCap = SE_LineCap_Round;
    SE_LineJoin join = SE_LineJoin_Round;
    double miterLimit = 5.0;
    SE_LineCap endCap = SE_LineCap_Round;
};
} // namespace Vyx::Symbols
