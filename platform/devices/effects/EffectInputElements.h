#pragma once

#include <vector>

#include "platform/devices/DevicesExport.h"

namespace Vyx::Devices
{
class ARenderEffect;

// One vertex input of an effect: the location its stages declare and the
// vertex field (usage and usage index) the device binds there.
struct VYX_DEVICES_API EffectInputElement
{
    int location = 0;
    int usage = 0;
    int usageIndex = 0;
};

// What an input-element lookup asks for.
enum EInputElementKind : int
{
    // The per-instance transform: four consecutive texture-coordinate inputs
    // read as the rows of each instance's world matrix.
    eInputElementInstanceTransform = 2,
};
constexpr int kInstanceTransformRows = 4;

// The attribute location of a vertex field, one table for every device that
// binds fields by location: 0 position, 1 normal, 2 colour 0, 3 tangent,
// 4 bitangent, 5 draw order, 6 to 13 texture sets 0 to 7, 14 colour 1; -1
// for a field without one.
VYX_DEVICES_API int InputLocation(int usage, int usageIndex);
// The field bound at a location; false for a location without one.
VYX_DEVICES_API bool InputSemantic(int location, int& usage, int& usageIndex);

// The vertex inputs the active technique of an effect reads (those its common
// block and vertex stages declare), by ascending location.
VYX_DEVICES_API std::vector<EffectInputElement> EffectInputElements(const ARenderEffect& effect);
// The index in EffectInputElements of the first element of a kind, or -1.
VYX_DEVICES_API int FindInputElement(const ARenderEffect& effect, int kind);

} // namespace Vyx::Devices
