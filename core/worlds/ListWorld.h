#pragma once

#include "core/worlds/AWorld.h"

#include <atomic>

namespace Vyx
{
namespace Graphics
{
// A read-only world over a consecutive range of a node list that is its own
// iterator. Its user builds it on the stack; Delete does nothing to the world.
// Being its own iterator, it allows one traversal at a time: GetIterator
// hands the world out until the traversal ends it with Delete, and a second
// traversal asking meanwhile gets an error and no iterator.
class VYX_GRAPHICS_API ListWorld : public AWorld, public Objects::IWorldIterator
{
public:
    ListWorld(ARenderNode* const* list, int first, int count)
        : mList(list), mFirst(first), mCurrent(first), mCount(count)
    {
    }
    // A copy walks the same range and is not in use.
    ListWorld(const ListWorld& other);
    ListWorld& operator=(const ListWorld& other);
    ~ListWorld() override = default;

    // World part.
    int Count() override { return mCount; }
    // The world itself, or null with an error while another traversal
    // holds it.
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override;
    using AWorld::GetIterator;
    void Clear() override {}
    void NodeAboutToChange(Objects::ISpatialNode*, unsigned int) override {}
    void NodeChanged(Objects::ISpatialNode*, unsigned int) override {}
    // Ends the traversal that holds the world.
    void Delete() override { mInUse.store(false, std::memory_order_release); }
    int AddRef() override { return 1; }
    int ReleaseRef() override { return 1; }

    // Iterator part.
    void MoveFirst(vec3<float>) override { mCurrent = mFirst; }
    Objects::ISpatialNode* MoveNext() override;

protected:
    bool AddNode(ARenderNode*) override { return false; }
    bool RemoveNode(ARenderNode*) override { return false; }

private:
    ARenderNode* const* mList;
    int mFirst;
    int mCurrent;
    int mCount;
    // Whether a traversal holds the world as its iterator.
    std::atomic<bool> mInUse{false};
};
} // namespace Graphics
} // namespace Vyx
