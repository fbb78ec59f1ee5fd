/*
 * Lists fragments as bare pointers, so whoever fills the list must keep them alive while it is in
 * use. The move operations pass a named reference to the base and therefore copy: the source list
 * keeps its entries, and both lists then point to the same fragments.
 */
#pragma once

#include "foundation/Export.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// Fragments listed without references: the list never keeps them alive.
class VYX_GRAPHICS_API ListOfRawFragments : public Objects::_ArrayList<Devices::AFragment*>
{
    using Base = Objects::_ArrayList<Devices::AFragment*>;

public:
    ListOfRawFragments() = default;
    ListOfRawFragments(const ListOfRawFragments& other) : Base(other) {}
    ListOfRawFragments(ListOfRawFragments&& other) : Base(other) {}
    ListOfRawFragments& operator=(const ListOfRawFragments& other)
    {
        Base::operator=(other);
        return *this;
    }
    ListOfRawFragments& operator=(ListOfRawFragments&& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~ListOfRawFragments() override = default;
};
} // namespace Graphics
} // namespace Vyx
