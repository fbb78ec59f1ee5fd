#pragma once

#include <vector>

#include "hiddenline/intersection/OccurrenceNode.h"

namespace Vyx::Graphics::IntersectionEdges
{
class IERenderNode;

// Two occurrences whose boxes overlap (the same node twice for a self
// pair) and, once computed, the result node of their segments (one
// reference), or none.
struct OccurrencePair
{
    OccurrenceNode* mA = nullptr;
    OccurrenceNode* mB = nullptr;
    IERenderNode* mResult = nullptr;
};

using ListOfOccurrencePairs = std::vector<OccurrencePair>;
} // namespace Vyx::Graphics::IntersectionEdges
