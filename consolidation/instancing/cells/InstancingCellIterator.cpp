/*
 * Walks one instancing cell as a small state machine: MoveFirst stores the eye and rewinds, and
 * each MoveNext advances one step, from the cell's node to the nearer child and then the farther
 * one. State -1 is before the start and 3 is the end.
 */
#include "consolidation/instancing/cells/InstancingCellIterator.h"

#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/nodes/LODInstancingNode.h"

namespace Vyx
{
namespace Graphics
{
namespace Instancing
{
void InstancingCellIterator::MoveFirst(vec3<float> eye)
{
    mEye = eye;
    mState = -1;
}

Objects::ISpatialNode* InstancingCellIterator::MoveNext()
{
    if (!mCell)
        return nullptr;
    ++mState;
    if (mState == 0)
    {
        // A cell without a node ends the walk at once, so its children are not reached either.
        if (LODInstancingNode* node = mCell->InstancingNode())
            return node;
        mState = 3;
        return nullptr;
    }
    if (mCell->IsLeaf() || mState > 2)
    {
        // Put back to 3 on each further call, so the counter does not grow and null is answered
        // again.
        mState = 3;
        return nullptr;
    }
    if (mState == 1)
    {
        const unsigned char flags = mCell->GetFlags();
        const float nx = (flags & BSPCell::eSplitX) ? 1.0f : 0.0f;
        const float ny = (flags & BSPCell::eSplitX) ? 0.0f : (flags & BSPCell::eSplitY) ? 1.0f : 0.0f;
        const float nz = (flags & (BSPCell::eSplitX | BSPCell::eSplitY)) ? 0.0f : 1.0f;
        // The products are summed in single precision, the offset added in
        // double precision.
        const float products = nx * mEye.x + ny * mEye.y + nz * mEye.z;
        // With a split on x at 10, an eye at x = 12 gives 2 and child 1 comes first. An eye
        // exactly on the plane gives 0 and child 0 comes first.
        const double distance = static_cast<double>(products) + (-mCell->Split());
        mChild1First = distance > 0.0;
        return mCell->Child(mChild1First ? 1 : 0);
    }
    return mCell->Child(mChild1First ? 0 : 1);
}

void InstancingCellIterator::Delete()
{
    // Requires an iterator made with new, as GetIterator does; it must not be used afterwards.
    delete this;
}
} // namespace Instancing
} // namespace Graphics
} // namespace Vyx
