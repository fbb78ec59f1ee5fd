#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// Fragments held by one reference each (taken when stored, given back when
// removed or when the list goes).
class VYX_GRAPHICS_API ListOfFragments
    : public Objects::_ArrayList<Devices::AFragment*, Objects::RefCountedLifetime<Devices::AFragment*>>
{
    using Base = Objects::_ArrayList<Devices::AFragment*, Objects::RefCountedLifetime<Devices::AFragment*>>;

public:
    ListOfFragments() = default;
    ListOfFragments(const ListOfFragments& other) : Base(other) {}
    ListOfFragments(ListOfFragments&& other) : Base(other) {}
    ListOfFragments& operator=(const ListOfFragments& other)
    {
        Base::operator=(other);
        return *this;
    }
    ListOfFragments& operator=(ListOfFragments&& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~ListOfFragments() override = default;
};
} // namespace Graphics
} // namespace Vyx
