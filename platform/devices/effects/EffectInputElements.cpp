/*
 * Maps vertex fields to attribute locations and back through one table, and lists what an effect's
 * active technique reads. Locations declared in the stage texts are gathered as bits, then turned
 * into fields in ascending order. The instance transform is searched in that list, so its result
 * is a list index, not a location.
 */
#include "platform/devices/effects/EffectInputElements.h"

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectFile.h"

namespace Vyx::Devices
{
namespace
{
constexpr int kLocations = 15;
// The field of each location, by location.
constexpr int kTable[kLocations][2] = {
    {eUsagePosition, 0}, {eUsageNormal, 0},   {eUsageColor, 0},    {eUsageTangent, 0}, {eUsageBitangent, 0},
    {eUsageDrawOrder, 0}, {eUsageTexCoord, 0}, {eUsageTexCoord, 1}, {eUsageTexCoord, 2}, {eUsageTexCoord, 3},
    {eUsageTexCoord, 4}, {eUsageTexCoord, 5}, {eUsageTexCoord, 6}, {eUsageTexCoord, 7}, {eUsageColor, 1}};
} // namespace

int InputLocation(int usage, int usageIndex)
{
    for (int l = 0; l < kLocations; ++l)
        if (kTable[l][0] == usage && kTable[l][1] == usageIndex)
            return l;
    return -1;
}

// Leaves both outputs untouched when it returns false.
bool InputSemantic(int location, int& usage, int& usageIndex)
{
    if (location < 0 || location >= kLocations)
        return false;
    usage = kTable[location][0];
    usageIndex = kTable[location][1];
    return true;
}

std::vector<EffectInputElement> EffectInputElements(const ARenderEffect& effect)
{
    std::vector<EffectInputElement> out;
    const EffectFileTechnique* technique = effect.ActiveTechnique();
    if (!technique)
        return out;
    // Gathering with OR lists an input once even when the common block and several passes declare
    // it.
    uint32_t locations = DeclaredInputLocations(effect.Source().common.text);
    for (const EffectFilePass& pass : technique->passes)
        locations |= DeclaredInputLocations(pass.vertex.text);
    for (int l = 0; l < kLocations; ++l)
    {
        EffectInputElement e;
        if ((locations & (1u << l)) && InputSemantic(l, e.usage, e.usageIndex))
        {
            e.location = l;
            out.push_back(e);
        }
    }
    return out;
}

int FindInputElement(const ARenderEffect& effect, int kind)
{
    if (kind != eInputElementInstanceTransform)
        return -1;
    const std::vector<EffectInputElement> elements = EffectInputElements(effect);
    // With inputs at locations 0, 1 and 10 to 13, the match starts at i = 2 (texture sets 4 to 7),
    // so 2 is returned. Adding on the left keeps the unsigned bound from wrapping on lists shorter
    // than four.
    for (size_t i = 0; i + kInstanceTransformRows <= elements.size(); ++i)
    {
        bool rows = true;
        for (int r = 0; r < kInstanceTransformRows && rows; ++r)
        {
            const EffectInputElement& e = elements[i + size_t(r)];
            rows = e.usage == eUsageTexCoord && e.usageIndex == elements[i].usageIndex + r;
        }
        if (rows)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Vyx::Devices
