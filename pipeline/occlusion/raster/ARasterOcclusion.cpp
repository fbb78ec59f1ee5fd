/*
 * Holds the two callback sets and passes a tested key on to them. A subclass with a result calls
 * OnVisible or OnInvisible, which run the registered functions in index order on the calling
 * thread and take no lock. Copies carry the callbacks, the enabled flag and the node count.
 */
#include "pipeline/occlusion/raster/ARasterOcclusion.h"

namespace Vyx
{
namespace Graphics
{
ARasterOcclusion::ARasterOcclusion(const ARasterOcclusion& other)
    : ARefCounted(other), NetObjectCountImpl(other), mOnVisible(other.mOnVisible),
      mOnOccluded(other.mOnOccluded), mEnabled(other.mEnabled), mInvisibleNodes(other.mInvisibleNodes)
{
}

ARasterOcclusion& ARasterOcclusion::operator=(const ARasterOcclusion& other)
{
    mOnVisible = other.mOnVisible;
    mOnOccluded = other.mOnOccluded;
    mEnabled = other.mEnabled;
    mInvisibleNodes = other.mInvisibleNodes;
    return *this;
}

void ARasterOcclusion::OnVisible(void* key)
{
    for (int i = 0; i < mOnVisible.Count(); ++i)
        mOnVisible[i].mFunction(mOnVisible[i].mContext, key);
}

void ARasterOcclusion::OnInvisible(void* key)
{
    for (int i = 0; i < mOnOccluded.Count(); ++i)
        mOnOccluded[i].mFunction(mOnOccluded[i].mContext, key);
}
} // namespace Graphics
} // namespace Vyx
