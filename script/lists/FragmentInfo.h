#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/Lists.h"

namespace Vyx
{
namespace Graphics
{
// One row of a fragment library's table. Rows are equal when their names are.
struct VYX_GRAPHICS_API FragmentInfo
{
    Objects::UString* name = nullptr;
    int fragmentType = 0;
    int featureLevel = 0;
    Objects::ListOfPUStrings keywords;

    FragmentInfo() = default;
    FragmentInfo(const FragmentInfo& other) = default;
    FragmentInfo& operator=(const FragmentInfo& other) = default;
    bool operator==(const FragmentInfo& other) const { return name == other.name; }
};

// The rows of a fragment library's table, held as values.
class VYX_GRAPHICS_API ListOfFragmentInfo : public Objects::_ArrayList<FragmentInfo>
{
    using Base = Objects::_ArrayList<FragmentInfo>;

public:
    ListOfFragmentInfo() = default;
    ListOfFragmentInfo(const ListOfFragmentInfo& other) : Base(other) {}
    ListOfFragmentInfo& operator=(const ListOfFragmentInfo& other)
    {
        Base::operator=(other);
        return *this;
    }
    ~ListOfFragmentInfo() override = default;
};
} // namespace Graphics
} // namespace Vyx
