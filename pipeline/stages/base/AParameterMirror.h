#pragma once

#include "foundation/Export.h"
#include "platform/devices/ParameterSet.h"

namespace Vyx
{
namespace Graphics
{
// Two parameter copies of parent stages: declaring the public parameters one
// set lacks, and passing values on between same-named parameters.
class VYX_GRAPHICS_API AParameterMirror
{
public:
    virtual ~AParameterMirror() = default;
    // Adds to `target` a clean copy of each public parameter of `source` whose
    // name `target` lacks ("Stage Name" never).
    virtual void MirrorParameterDefinitions(Devices::AParameterSet& target, Devices::AParameterSet& source);
    // Copies each value of `source` into the parameter of the same name in
    // `target` ("Stage Name" never). "List of Agent Strings" is passed only when
    // `passAgentList` is true and it is dirty; it is then made clean, so each
    // change is passed once.
    virtual void PassThroughParameterValues(Devices::AParameterSet& source, Devices::AParameterSet& target,
                                            bool passAgentList);
};
} // namespace Graphics
} // namespace Vyx
