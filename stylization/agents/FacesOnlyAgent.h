#pragma once

#include "stylization/agents/PrimitiveTypeAgent.h"

namespace Vyx
{
namespace Graphics
{
// Keeps only face items (triangle lists and triangle strips) in a node's state.
class VYX_GRAPHICS_API FacesOnlyAgent : public PrimitiveTypeAgent
{
public:
    FacesOnlyAgent() : PrimitiveTypeAgent(Objects::EPRIMITIVE_TRIANGLELIST, Objects::EPRIMITIVE_TRIANGLESTRIP) {}
    VYX_CLONE_NEW(FacesOnlyAgent)

protected:
    ~FacesOnlyAgent() override = default;
};
} // namespace Graphics
} // namespace Vyx
