#pragma once

#include "foundation/Export.h"

namespace Vyx::Devices
{
class FragmentGraph;
class AFragment;
} // namespace Vyx::Devices

namespace Vyx::Graphics::IntersectionEdges
{
// Adds the intersection-edge fragments, agents, client state, validity
// fragment and fragment graph to the class factory, each name only when the
// factory does not hold it yet (a second call adds nothing).
VYX_GRAPHICS_API void RegisterClasses();
// Removes every name RegisterClasses adds and releases the shared default
// edge effect.
VYX_GRAPHICS_API void UnregisterClasses();

// "IntersectionEdgesFragmentGraph": the bounding-box fragment feeding the
// creation fragment's "boundingBox", its result the creation fragment's
// "intersectionEdgesCount". Both fragments are made through the class
// factory. Null when they cannot be made or connected.
VYX_GRAPHICS_API Devices::FragmentGraph* BuildIntersectionEdgesFragmentGraph();
// "IntersectionEdgesValidityFragment": passes "final" and "renderer"
// through and reads the renderer's "intersectionEdgesValidity" into
// "intersectionEdgesValid" (true when the renderer has none).
VYX_GRAPHICS_API Devices::AFragment* BuildIntersectionEdgesValidityFragment();
} // namespace Vyx::Graphics::IntersectionEdges
