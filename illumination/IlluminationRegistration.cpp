/*
 * Supplies start-up with a null-terminated table that pairs class names with prototype makers.
 * There is no start or stop hook, so the table is the whole contribution.
 */
#include "illumination/IlluminationRegistration.h"

#include "illumination/GILightingCallback.h"

#include "illumination/agents/TranslucencyAgent.h"
#include "illumination/agents/VoxelizationCullAgent.h"
#include "illumination/agents/VoxelizationHistogramAgent.h"

namespace Vyx
{
namespace Graphics
{
namespace
{
// StartSubsystems stops at the first null name, so a row added below the terminator would not be
// registered.
const PrototypeEntry kPrototypes[] = {
    {u"GILightingCallback", &MakePrototype<GILightingCallback>},
    {u"TranslucencyAgent", &MakePrototype<TranslucencyAgent>},
    {u"VoxelizationCullAgent", &MakePrototype<VoxelizationCullAgent>},
    {u"VoxelizationHistogramAgent", &MakePrototype<VoxelizationHistogramAgent>},
    {nullptr, nullptr}, // end of the table
};
} // namespace

const SubsystemRegistration& IlluminationRegistration()
{
    static const SubsystemRegistration registration{kPrototypes, nullptr, nullptr};
    return registration;
}
} // namespace Graphics
} // namespace Vyx
