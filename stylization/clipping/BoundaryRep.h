#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Graphics
{

// The planes (a, b, c, d) of one convex prism, each meaning a·x + b·y + c·z + d.
class BoundaryRep : public Objects::_ArrayList<vec4<float>>
{
public:
    BoundaryRep() = default;
};

// One boundary representation per convex piece of a section.
class BoundaryRepSet : public Objects::_ArrayList<BoundaryRep>
{
public:
    BoundaryRepSet() = default;
};

} // namespace Vyx::Graphics
