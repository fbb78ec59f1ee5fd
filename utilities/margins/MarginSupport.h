#pragma once

#include <cstring>

#include "foundation/Export.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/strings/UString.h"

// A name interned once, on first use, at the place it is written (each use
// site keeps its own function-local static; interning gives every site the
// same pointer for the same text).
#define VYX_MARGIN_NAME(text)                                                                                \
    (                                                                                                        \
        []() -> ::Vyx::Objects::UString*                                                                     \
        {                                                                                                    \
            static ::Vyx::Objects::UString* const interned = ::Vyx::Objects::Intern(text);                   \
            return interned;                                                                                 \
        }())

namespace Vyx
{
namespace Graphics
{
namespace Utilities
{
// What the tile-margin fragments share: making their parameters and reading
// the values in force for them. Every margin fragment has float2 margin
// inputs with (0, 0), perhaps width inputs of its effect, and the single
// float2 output "TileMargin".
namespace MarginSupport
{
// "TileMargin", the name of every margin fragment's output.
VYX_GRAPHICS_API Objects::UString* TileMarginName();

// An input of the fragment (held by its inputs), without a value written;
// null when out of memory.
VYX_GRAPHICS_API Devices::AParameter* AddInput(Devices::AFragment& fragment, Objects::UString* name,
                                               int type);
// A float2 margin input with the value (0, 0).
VYX_GRAPHICS_API Devices::AParameter* AddMarginInput(Devices::AFragment& fragment, Objects::UString* name);
// Inputs whose default is written straight into their value and marked set
// (0x10000040 in their flags).
VYX_GRAPHICS_API Devices::AParameter* AddIntInput(Devices::AFragment& fragment, Objects::UString* name,
                                                  int value);
VYX_GRAPHICS_API Devices::AParameter* AddFloatInput(Devices::AFragment& fragment, Objects::UString* name,
                                                    float value);
VYX_GRAPHICS_API Devices::AParameter* AddBoolInput(Devices::AFragment& fragment, Objects::UString* name,
                                                   bool value);
// The output "TileMargin" (float2, no value before the first run).
VYX_GRAPHICS_API void AddMarginOutput(Devices::AFragment& fragment);

// The values in force for an input (its connection's, or its own); (0, 0),
// 0 or false when the fragment has no such input.
VYX_GRAPHICS_API vec2<float> ReadMargin(const Devices::AFragment& fragment, Objects::UString* name);
VYX_GRAPHICS_API float ReadFloat(const Devices::AFragment& fragment, Objects::UString* name);
VYX_GRAPHICS_API int ReadInt(const Devices::AFragment& fragment, Objects::UString* name);
VYX_GRAPHICS_API bool ReadBool(const Devices::AFragment& fragment, Objects::UString* name);

// Writes the margin to the fragment's output.
VYX_GRAPHICS_API void WriteMargin(Devices::AFragment& fragment, float x, float y);

// The component-wise maximum: b's component where it is greater than a's.
inline vec2<float> Max(vec2<float> a, vec2<float> b)
{
    return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y};
}
// Raises each component to c where it is smaller than c.
inline vec2<float> Floor(vec2<float> a, float c)
{
    return {a.x < c ? c : a.x, a.y < c ? c : a.y};
}
} // namespace MarginSupport
} // namespace Utilities
} // namespace Graphics
} // namespace Vyx
