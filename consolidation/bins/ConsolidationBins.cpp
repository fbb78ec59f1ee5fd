/*
 * Scans the bins in index order and returns the first whose own key accepts the given key, else
 * null.
 */
#include "consolidation/bins/ConsolidationBins.h"

#include "consolidation/keys/BaseBucketKey.h"

namespace Vyx
{
namespace Graphics
{
ConsolidationBin* ConsolidationBins::Find(BaseBucketKey& key) const
{
    for (int i = 0; i < Count(); ++i)
    {
        // Null slots and bins without a key are passed over, never matched.
        ConsolidationBin* bin = (*this)[i];
        if (bin && bin->Key() && bin->Key()->MatchKey(&key))
            return bin;
    }
    return nullptr;
}
} // namespace Graphics
} // namespace Vyx
