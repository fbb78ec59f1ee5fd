#pragma once

#include "platform/objects/spatial/ITraversalSyncObject.h"
#include "platform/objects/spatial/IWorldIterator.h"
#include "platform/os/ObjectsExport.h"

namespace Vyx::Objects
{

// An iterator with a sync object of its own, which lives while the iterator
// or any acquisition of it does.
class VYX_OBJECTS_API ASynchronizedWorldIterator : public IWorldIterator
{
public:
    ASynchronizedWorldIterator();
    ~ASynchronizedWorldIterator() override;
    ASynchronizedWorldIterator(const ASynchronizedWorldIterator&) = delete;
    ASynchronizedWorldIterator& operator=(const ASynchronizedWorldIterator&) = delete;
    ITraversalSyncObject* SyncObject() override { return mSync; }

private:
    TraversalSyncObject* mSync;
};

} // namespace Vyx::Objects
