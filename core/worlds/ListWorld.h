#pragma once

#include "core/worlds/AWorld.h"

namespace Vyx
{
namespace Graphics
{
// A read-only world over a consecutive range of a node list that is its own
// iterator. Its user builds it on the stack; Delete does nothing.
class VYX_GRAPHICS_API ListWorld : public AWorld, public Objects::IWorldIterator
{
public:
    ListWorld(ARenderNode* const* list, int first, int count)
        : mList(list), mFirst(first), mCurrent(first), mCount(count)
    {
    }
    ~ListWorld() override = default;

    // World part.
    int Count() override { return mCount; }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override { return this; }
    using AWorld::GetIterator;
    void Clear() override {}
    void NodeAboutToChange(Objects::ISpatialNode*, unsigned int) override {}
    void NodeChanged(Objects::ISpatialNode*, unsigned int) override {}
    void Delete() override {}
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
};
} // namespace Graphics
} // namespace Vyx
