#include "core/worlds/ListWorld.h"

#include "core/nodes/ARenderNode.h"

namespace Vyx
{
namespace Graphics
{
Objects::ISpatialNode* ListWorld::MoveNext()
{
    if (!mList || mCurrent >= mFirst + mCount)
        return nullptr;
    return mList[mCurrent++];
}
} // namespace Graphics
} // namespace Vyx
