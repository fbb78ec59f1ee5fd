/*
 * Chains the iterators of one LOD's bins into a single walk that ends with the occurrences filed
 * in no bin. MoveFirst rewinds and stores the eye point, which each bin's iterator receives when
 * the walk reaches it. The destructor gives back the reader count taken for this walk.
 */
#include "consolidation/instancing/nodes/LODInstancingBinIterator.h"

#include "consolidation/instancing/nodes/LODInstancingNode.h"

#include <algorithm>

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
LODInstancingBinIterator::LODInstancingBinIterator(LODInstancingNode* node, int lod,
                                                   const Devices::ADrawContext& dc)
    : mNode(node), mLOD(lod), mDrawContext(dc)
{
}

LODInstancingBinIterator::~LODInstancingBinIterator()
{
    // The bin's iterator goes first: once the count is released, a realization may rewrite the bin
    // it walks.
    DropBinIterator();
    if (LODInstancingNode* node = mNode.Get())
        node->ReleaseReader();
}

void LODInstancingBinIterator::DropBinIterator()
{
    if (mBinIterator)
        mBinIterator->Delete();
    mBinIterator = nullptr;
}

void LODInstancingBinIterator::MoveFirst(vec3<float> eye)
{
    mEye = eye;
    mIndex = -1;
    DropBinIterator();
}

Objects::ISpatialNode* LODInstancingBinIterator::MoveNext()
{
    LODInstancingNode* node = mNode.Get();
    if (!node || !LODInstancingNode::ValidLOD(mLOD))
        return nullptr;
    LODInstancingBins& bins = node->Bins(mLOD);
    for (;;)
    {
        if (mBinIterator)
            if (Objects::ISpatialNode* next = mBinIterator->MoveNext())
                return next;
        DropBinIterator();
        if (mIndex + 1 >= bins.Count())
        {
            // Then the occurrences no bin could take, on their own.
            const UnorderedListOfNodes& unfiled = node->UnfiledNodes(mLOD);
            // One index counts the bins and then the unfiled occurrences. With 3 bins, mIndex goes
            // from 2 to 3 and k is 0; the next call makes them 4 and 1.
            mIndex = std::max(mIndex + 1, bins.Count());
            const int k = mIndex - bins.Count();
            return k < unfiled.Count() ? unfiled.Data()[k] : nullptr;
        }
        AOccurrenceItemBin* bin = bins[++mIndex];
        if (!bin)
            continue;
        // The node brought its bins up to date before it handed the
        // iterator out; walking them writes nothing.
        mBinIterator = bin->GetIterator(mDrawContext, false);
        if (mBinIterator)
            mBinIterator->MoveFirst(mEye);
    }
}

void LODInstancingBinIterator::Delete()
{
    delete this;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
