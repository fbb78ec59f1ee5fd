/*
 * Defaults for iterators that never defer and have no sync object; this Delete requires an
 * iterator made with new.
 */
#include "platform/objects/spatial/IWorldIterator.h"

namespace Vyx::Objects
{

bool IWorldIterator::IsNextDeferred()
{
    return false;
}

ITraversalSyncObject* IWorldIterator::SyncObject()
{
    return nullptr;
}

void IWorldIterator::Synchronized(Devices::ADrawContext&, Graphics::APipeline&, Graphics::DrawContextPool&) {}

void IWorldIterator::Delete()
{
    delete this;
}

} // namespace Vyx::Objects
