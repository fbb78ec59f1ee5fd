#include "consolidation/lod/cells/ConsolidationCellIterator.h"

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"

namespace Vyx
{
namespace Graphics
{
void ConsolidationCellIterator::MoveFirst(vec3<float> eye)
{
    mPosition = -1;
    mEye = eye;
}

Objects::ISpatialNode* ConsolidationCellIterator::MoveNext()
{
    if (!mCell)
        return nullptr;
    ++mPosition;
    if (mCell->IsLeaf())
        return mPosition < mCell->ConsolidationNodeCount() ? mCell->ConsolidationNode(mPosition) : nullptr;
    if (mPosition == 0)
    {
        const int axis = mCell->GetSplitAxis();
        const float eye = axis == 0 ? mEye.x : axis == 1 ? mEye.y : mEye.z;
        // The eye's signed distance from the split plane; on the plane the
        // first child comes first.
        mFarFirst = eye - static_cast<float>(mCell->Split()) > 0.0f;
        return mCell->Child(mFarFirst ? 1 : 0);
    }
    if (mPosition == 1)
        return mCell->Child(mFarFirst ? 0 : 1);
    const int node = mPosition - 2;
    if (node < mCell->ConsolidationNodeCount())
        return mCell->ConsolidationNode(node);
    // Stays at the end until MoveFirst.
    mPosition = 2 + mCell->ConsolidationNodeCount();
    return nullptr;
}

void ConsolidationCellIterator::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
