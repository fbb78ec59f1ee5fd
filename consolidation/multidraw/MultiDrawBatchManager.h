#pragma once

#include <vector>

#include "foundation/Export.h"

namespace Vyx
{
namespace Devices
{
class AVirtualDevice;
}

namespace Graphics
{
class ConsolidationBin;
class MultiDrawBatch;

// The multi-draw batches of one set of bins, in creation order. It holds a
// reference on each batch: a batch it drops, or holds when it is destroyed,
// goes unless someone else holds it too.
class VYX_GRAPHICS_API MultiDrawBatchManager
{
public:
    MultiDrawBatchManager() = default;
    // Copies share the batches (taking references).
    MultiDrawBatchManager(const MultiDrawBatchManager& other);
    MultiDrawBatchManager& operator=(const MultiDrawBatchManager& other);
    ~MultiDrawBatchManager();

    int MultiDrawBatchCount() const { return static_cast<int>(mBatches.size()); }
    MultiDrawBatch* MultiDrawBatchAt(int i) const;

    // Files the bin into the first batch it matches, else into a new batch
    // whose key is the bin's key; false when no batch could take it.
    bool AddConsolidationBin(ConsolidationBin* bin);
    bool Consolidate(Devices::AVirtualDevice& device);
    // Updates every batch and drops those left with no node and no bin that
    // holds anything.
    bool UpdateConsolidation();
    // Drops every batch.
    void Clear();

private:
    std::vector<MultiDrawBatch*> mBatches;
};
} // namespace Graphics
} // namespace Vyx
