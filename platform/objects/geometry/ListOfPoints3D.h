#pragma once

#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/Vector.h"

namespace Vyx::Objects
{
// A list of points, contiguous in memory.
template <class T> class ListOfPoints3D : public _ArrayList<vec3<T>>
{
public:
    ListOfPoints3D() = default;
    explicit ListOfPoints3D(int capacity) : _ArrayList<vec3<T>>(capacity) {}
};

} // namespace Vyx::Objects
