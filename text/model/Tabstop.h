#pragma once

#include <cstdint>

#include "platform/objects/containers/ListBase.h"

namespace Vyx::Text
{

// A tab stop: its kind (0 left, 1 centre, 2 right) and position.
struct Tabstop
{
    int32_t Type = 0;
    float Position = 0.0f;

    // Both fields equal, the position compared exactly.
    bool operator==(const Tabstop& other) const { return Type == other.Type && Position == other.Position; }
};

// The tab stops of a paragraph style.
class TabstopArray : public Objects::_ArrayList<Tabstop>
{
public:
    TabstopArray() = default;
    TabstopArray(const TabstopArray& other) = default;
    TabstopArray& operator=(const TabstopArray& other) = default;
    ~TabstopArray() override = default;
};

} // namespace Vyx::Text
