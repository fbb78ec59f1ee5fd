#pragma once

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
class AOccurrenceItemBin;

// A plain array of bins that holds no references.
class VYX_GRAPHICS_API ListOfOccurenceItemBins : public Objects::_ArrayList<AOccurrenceItemBin*>
{
public:
    ListOfOccurenceItemBins() = default;
    explicit ListOfOccurenceItemBins(int capacity) : Objects::_ArrayList<AOccurrenceItemBin*>(capacity) {}
    ListOfOccurenceItemBins(const ListOfOccurenceItemBins& other) = default;
    ~ListOfOccurenceItemBins() override = default;
};
} // namespace Graphics
} // namespace Vyx
