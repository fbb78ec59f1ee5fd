/*
 * Creates one sync object per iterator; the destructor gives up only the creator's acquisition, so
 * other holders keep it alive.
 */
#include "platform/objects/spatial/ASynchronizedWorldIterator.h"

#include "platform/objects/spatial/ITraversalSyncObject.h"

namespace Vyx::Objects
{

ASynchronizedWorldIterator::ASynchronizedWorldIterator() : mSync(new TraversalSyncObject()) {}

ASynchronizedWorldIterator::~ASynchronizedWorldIterator()
{
    if (mSync)
        mSync->Release();
}

} // namespace Vyx::Objects
