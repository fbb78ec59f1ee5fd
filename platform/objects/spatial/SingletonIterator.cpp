/*
 * Hands out its node once, then null until MoveFirst re-arms it.
 */
#include "platform/objects/spatial/SingletonIterator.h"

namespace Vyx::Objects
{

ISpatialNode* SingletonIterator::MoveNext()
{
    if (mDone)
        return nullptr;
    mDone = true;
    return mNode;
}

} // namespace Vyx::Objects
