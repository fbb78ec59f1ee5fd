/*
 * Walks a range of a caller's node array without copying it, with an atomic flag that lets one
 * traversal in at a time.
 */
#include "core/worlds/ListWorld.h"

#include "core/nodes/ARenderNode.h"
#include "platform/devices/system/Sys.h"

namespace Vyx
{
namespace Graphics
{
ListWorld::ListWorld(const ListWorld& other)
    : AWorld(other), IWorldIterator(), mList(other.mList), mFirst(other.mFirst), mCurrent(other.mFirst),
      mCount(other.mCount)
{
}

ListWorld& ListWorld::operator=(const ListWorld& other)
{
    if (&other == this)
        return *this;
    AWorld::operator=(other);
    mList = other.mList;
    mFirst = other.mFirst;
    mCurrent = other.mFirst;
    mCount = other.mCount;
    return *this;
}

Objects::IWorldIterator* ListWorld::GetIterator(Objects::ESceneFilter)
{
    // The exchange tests and claims in one step, so of two threads asking together just one gets
    // the world.
    if (mInUse.exchange(true, std::memory_order_acquire))
    {
        Devices::Sys::Error(u"A ListWorld is its own iterator and allows one traversal at a time: a second "
                            u"traversal started before the first ended.");
        return nullptr;
    }
    return this;
}

Objects::ISpatialNode* ListWorld::MoveNext()
{
    // Positions are absolute in the list: first 3 and count 2 yield elements 3 and 4, then null.
    if (!mList || mCurrent >= mFirst + mCount)
        return nullptr;
    return mList[mCurrent++];
}
} // namespace Graphics
} // namespace Vyx
