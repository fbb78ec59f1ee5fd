#pragma once

#include "stylization/agents/PrimitiveTypeAgent.h"

namespace Vyx
{
namespace Graphics
{
// Keeps only line items (line lists and line strips) in a node's state.
class VYX_GRAPHICS_API LinesOnlyAgent : public PrimitiveTypeAgent
{
public:
    LinesOnlyAgent() : PrimitiveTypeAgent(Objects::EPRIMITIVE_LINELIST, Objects::EPRIMITIVE_LINESTRIP) {}
    VYX_CLONE_NEW(LinesOnlyAgent)

protected:
    ~LinesOnlyAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
