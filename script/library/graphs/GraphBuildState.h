#pragma once

#include "foundation/Export.h"
#include "script/library/graphs/CurrentInternalState.h"
#include "script/library/graphs/EdgesBuildState.h"
#include "script/library/graphs/FillBuildState.h"
#include "script/library/graphs/ImageBuildState.h"
#include "script/library/graphs/VisualEffectsBuildState.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
}
namespace Utilities
{
// The host-filled description of a rendering graph that every graph builder
// of ScriptFragmentHelper reads. `device` (not owned) is the device whose
// capabilities the ambient-occlusion stage consults; null skips that check.
// The builders write only internalState.
class VYX_GRAPHICS_API GraphBuildState
{
public:
    GraphBuildState() = default;
    GraphBuildState(const GraphBuildState&) = default;
    GraphBuildState& operator=(const GraphBuildState&) = default;
    virtual ~GraphBuildState() = default;

    VisualEffectsBuildState visualEffects;
    FillBuildState fill;
    EdgesBuildState edges;
    ImageBuildState image;
    CurrentInternalState internalState;
    Devices::AVirtualDevice* device = nullptr;
};
} // namespace Utilities
} // namespace Vyx
