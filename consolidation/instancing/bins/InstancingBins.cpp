/*
 * Finds a bin by its key with a linear search in list order.
 */
#include "consolidation/instancing/bins/InstancingBins.h"

#include "consolidation/instancing/bins/InstancingBin.h"
#include "consolidation/keys/BaseBucketKey.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
InstancingBin* InstancingBins::Find(BaseBucketKey& key) const
{
    // Null entries and bins without a key are passed over; the match is returned without an added
    // reference.
    for (int i = 0; i < Count(); ++i)
        if (InstancingBin* bin = Data()[i])
            if (BaseBucketKey* own = bin->Key(); own && own->MatchKey(&key))
                return bin;
    return nullptr;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
