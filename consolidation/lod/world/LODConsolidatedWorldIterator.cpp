/*
 * Walks the world in stages that resume where the last call stopped: flags mark the stages that
 * are finished, and indices hold the place within the two lists. A stage with nothing left falls
 * through to the next within the same call, so null means that the whole walk is over. The world
 * is held by plain pointer and must outlive the iterator.
 */
#include "consolidation/lod/world/LODConsolidatedWorldIterator.h"

#include "consolidation/lod/world/LODConsolidatedWorld.h"

namespace Vyx
{
namespace Graphics
{
LODConsolidatedWorldIterator::LODConsolidatedWorldIterator(LODConsolidatedWorld* world, bool staticScene,
                                                           bool consolidatedScene, bool dynamicOccurrences)
    : mWorld(world), mStaticScene(staticScene), mConsolidatedScene(consolidatedScene),
      mDynamicOccurrences(dynamicOccurrences)
{
}

void LODConsolidatedWorldIterator::MoveFirst(vec3<float> position)
{
    mPosition = position;
    mStaticReturned = mConsolidatedReturned = mOccurrencesReturned = false;
    mDynamicIndex = -1;
    mOccurrenceIndex = -1;
}

Objects::ISpatialNode* LODConsolidatedWorldIterator::MoveNext()
{
    if (!mWorld)
        return nullptr;
    if (mStaticScene && !mStaticReturned)
    {
        // Set before the node is fetched, so a missing scene node is passed over once and not
        // asked for again.
        mStaticReturned = true;
        if (FilterNode* node = mWorld->StaticScene())
            return node;
    }
    if (mConsolidatedScene && !mConsolidatedReturned)
    {
        mConsolidatedReturned = true;
        if (FilterNode* node = mWorld->ConsolidatedScene())
            return node;
    }
    if (mDynamicOccurrences && !mOccurrencesReturned)
    {
        RenderNodeList& list = mWorld->DynamicOccurrenceScene();
        list.Compress();
        // The index starts at -1 and is raised before use: with two entries it yields 0 and 1,
        // then stops at 2.
        while (++mOccurrenceIndex < list.Count())
            if (ARenderNode* node = list[mOccurrenceIndex])
                return node;
        mOccurrencesReturned = true;
    }
    RenderNodeList& list = mWorld->DynamicScene();
    list.Compress();
    while (++mDynamicIndex < list.Count())
        if (ARenderNode* node = list[mDynamicIndex])
            return node;
    // Keeps calls after the end from pushing the index ever higher: with three entries a further
    // call raises it to 4 and this puts it back to 3.
    mDynamicIndex = list.Count();
    return nullptr;
}

void LODConsolidatedWorldIterator::Delete()
{
    delete this;
}
} // namespace Graphics
} // namespace Vyx
