/*
 * Walks one iterator to its end and then the other, taking a null one as empty; MoveFirst rewinds
 * both at once, so the second is already in place when the first runs out.
 */
#include "consolidation/lod/iterators/UnbundleNodeIterator.h"

namespace Vyx
{
namespace Graphics
{
UnbundleNodeIterator::~UnbundleNodeIterator()
{
    if (mSecond)
        mSecond->Delete();
    if (mFirst)
        mFirst->Delete();
}

void UnbundleNodeIterator::Delete()
{
    delete this;
}

void UnbundleNodeIterator::MoveFirst(vec3<float> eye)
{
    if (mFirst)
        mFirst->MoveFirst(eye);
    if (mSecond)
        mSecond->MoveFirst(eye);
    mEye = eye;
}

Objects::ISpatialNode* UnbundleNodeIterator::MoveNext()
{
    if (mFirst)
        if (Objects::ISpatialNode* node = mFirst->MoveNext())
            return node;
    return mSecond ? mSecond->MoveNext() : nullptr;
}
} // namespace Graphics
} // namespace Vyx
