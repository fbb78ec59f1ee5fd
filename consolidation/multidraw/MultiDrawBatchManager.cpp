/*
 * Sorts consolidation bins into batches by key and passes the consolidation calls on to each
 * batch. Every listed batch carries one reference of the manager, taken when it is listed and
 * released when it is dropped. UpdateConsolidation is also the place where emptied batches leave
 * the list.
 */
#include "consolidation/multidraw/MultiDrawBatchManager.h"

#include "consolidation/bins/ConsolidationBin.h"
#include "consolidation/multidraw/MultiDrawBatch.h"

namespace Vyx
{
namespace Graphics
{
MultiDrawBatchManager::MultiDrawBatchManager(const MultiDrawBatchManager& other)
{
    *this = other;
}

MultiDrawBatchManager& MultiDrawBatchManager::operator=(const MultiDrawBatchManager& other)
{
    if (this == &other)
        return *this;
    std::vector<MultiDrawBatch*> copy;
    try
    {
        copy = other.mBatches;
    }
    catch (const std::bad_alloc&)
    {
        // Out of memory: this manager keeps the batches it had.
        return *this;
    }
    // References are taken before Clear releases the old ones, so a batch in both lists cannot
    // reach zero in between.
    for (MultiDrawBatch* b : copy)
        b->AddRef();
    Clear();
    mBatches.swap(copy);
    return *this;
}

MultiDrawBatchManager::~MultiDrawBatchManager()
{
    Clear();
}

void MultiDrawBatchManager::Clear()
{
    // The list is emptied before the first release, so it holds no pointer to a batch that is
    // being destroyed.
    std::vector<MultiDrawBatch*> gone;
    gone.swap(mBatches);
    for (MultiDrawBatch* b : gone)
        b->ReleaseRef();
}

MultiDrawBatch* MultiDrawBatchManager::MultiDrawBatchAt(int i) const
{
    return i >= 0 && i < MultiDrawBatchCount() ? mBatches[static_cast<size_t>(i)] : nullptr;
}

bool MultiDrawBatchManager::AddConsolidationBin(ConsolidationBin* bin)
{
    if (!bin)
        return false;
    for (MultiDrawBatch* b : mBatches)
        if (b->Match(bin))
        {
            b->AddConsolidationBin(bin);
            return true;
        }
    Objects::AutoPtr<MultiDrawBatch> batch = new (std::nothrow) MultiDrawBatch(bin->Key());
    if (!batch.Get())
        return false;
    try
    {
        mBatches.push_back(batch.Get());
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    // This is the manager's own reference; the AutoPtr gives up its own on return. When the list
    // could not grow, the AutoPtr alone disposes of the new batch.
    batch->AddRef();
    batch->AddConsolidationBin(bin);
    return true;
}

bool MultiDrawBatchManager::Consolidate(Devices::AVirtualDevice& device)
{
    for (MultiDrawBatch* b : mBatches)
        b->Consolidate(device);
    return true;
}

bool MultiDrawBatchManager::UpdateConsolidation()
{
    // The index moves on only past a batch that stays, because erasing brings the next one to the
    // same position.
    for (size_t i = 0; i < mBatches.size();)
    {
        MultiDrawBatch* b = mBatches[i];
        (void)b->UpdateConsolidation();
        if (!b->IsEmpty())
        {
            ++i;
            continue;
        }
        // The batch goes with the manager's reference; its bins no longer
        // point at it.
        mBatches.erase(mBatches.begin() + static_cast<std::ptrdiff_t>(i));
        b->ReleaseRef();
    }
    return true;
}
} // namespace Graphics
} // namespace Vyx
