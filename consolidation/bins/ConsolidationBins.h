#pragma once

#include "consolidation/bins/ConsolidationBin.h"
#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"

namespace Vyx
{
namespace Graphics
{
// Consolidation bins, one reference each, found by key.
class VYX_GRAPHICS_API ConsolidationBins
    : public Objects::_UnorderedList<ConsolidationBin*, Objects::RefCountedLifetime<ConsolidationBin*>>
{
public:
    ConsolidationBins() = default;
    ConsolidationBins(const ConsolidationBins& other) = default;
    ConsolidationBins& operator=(const ConsolidationBins& other) = default;
    ~ConsolidationBins() override = default;

    // The first bin, in list order, whose key accepts the key; null when none does.
    ConsolidationBin* Find(BaseBucketKey& key) const;
};
} // namespace Graphics
} // namespace Vyx
