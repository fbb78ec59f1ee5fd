#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/geometry/Box2.h"

namespace Vyx::Text
{

// Character and line boxes, as the text-metrics queries return them.
class Box2List : public Objects::_ArrayList<Objects::_Box2>
{
public:
    Box2List() = default;
    Box2List(const Box2List& other) = default;
    Box2List& operator=(const Box2List& other) = default;
    ~Box2List() override = default;
};

} // namespace Vyx::Text
