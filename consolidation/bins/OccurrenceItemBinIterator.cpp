/*
 * Hands out the nodes of two bin lists one at a time: it opens an iterator on one bin, drains it
 * and goes on to the next. Construction brings the lists into order, MoveFirst rewinds both
 * counters and stores the position given to each bin's iterator, and MoveNext resumes from the
 * sub-iterator left open by the call before.
 */
#include "consolidation/bins/OccurrenceItemBinIterator.h"

#include "consolidation/bins/OccurrenceItemBins.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"

namespace Vyx
{
namespace Graphics
{
OccurrenceItemBinIterator::OccurrenceItemBinIterator(OccurrenceItemBins& lodBins,
                                                     OccurrenceItemBins& extraBins, Devices::ADrawContext& dc)
    : mLODBins(&lodBins), mExtraBins(&extraBins), mDC(&dc)
{
    extraBins.UpdateConsolidation();
    extraBins.Sort(false);
    // Both references may name the same object, which is then repaired and sorted just once.
    if (&lodBins != &extraBins)
    {
        lodBins.UpdateConsolidation();
        lodBins.Sort(false);
    }
}

OccurrenceItemBinIterator::OccurrenceItemBinIterator(LODConsolidationNode* node, int lod,
                                                     Devices::ADrawContext& dc)
    : OccurrenceItemBinIterator(node->LODBins(lod), node->CommonBins(), dc)
{
}

OccurrenceItemBinIterator::~OccurrenceItemBinIterator()
{
    DropSubIterator();
}

void OccurrenceItemBinIterator::DropSubIterator()
{
    if (mSub)
    {
        mSub->Delete();
        mSub = nullptr;
    }
}

void OccurrenceItemBinIterator::MoveFirst(vec3<float> position)
{
    mLODBin = 0;
    mExtraBin = 0;
    DropSubIterator();
    mPosition = position;
}

Objects::ISpatialNode* OccurrenceItemBinIterator::MoveNext()
{
    if (mSub)
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    for (;;)
    {
        // The counter advances before the bin is opened, so a bin without an iterator or without
        // nodes is passed over instead of ending the walk.
        AOccurrenceItemBin* bin = nullptr;
        if (mLODBin < mLODBins->Count())
            bin = (*mLODBins)[mLODBin++];
        else if (mExtraBin < mExtraBins->Count())
            bin = (*mExtraBins)[mExtraBin++];
        else
            return nullptr;
        DropSubIterator();
        mSub = bin->GetIterator(*mDC, false);
        if (!mSub)
            continue;
        mSub->MoveFirst(mPosition);
        if (Objects::ISpatialNode* node = mSub->MoveNext())
            return node;
    }
}
} // namespace Graphics
} // namespace Vyx
