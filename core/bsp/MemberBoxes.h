#pragma once

#include <cassert>
#include <new>

#include "core/nodes/ARenderNode.h"
#include "platform/objects/Memory.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/model/ObjModel.h"

namespace Vyx
{
namespace Graphics
{
// The world boxes of a cell's members, in the order of its member list, as
// a split read them. A split reads each member's box from its node once,
// tests its planes and moves the members with these, and hands each child
// the boxes of the members it took, so that a split that cascades down a
// subtree reads no node's box again. The storage comes from the
// foundation's default allocator; without memory a split reads the boxes
// from the nodes as before.
class MemberBoxes
{
public:
    MemberBoxes() = default;
    ~MemberBoxes() { Release(); }
    MemberBoxes(const MemberBoxes&) = delete;
    MemberBoxes& operator=(const MemberBoxes&) = delete;

    // Room for `n` boxes, none held; false (and none held) without memory.
    bool Reserve(int n)
    {
        Release();
        if (n <= 0)
            return true;
        mData = static_cast<Objects::SBox3*>(
            ::operator new(sizeof(Objects::SBox3) * size_t(n), Objects::ObjModel::mDefaultAllocator));
        if (!mData)
            return false;
        mCapacity = n;
        return true;
    }
    // The boxes of the `n` nodes, read from them; false without memory.
    bool Read(ARenderNode* const* nodes, int n)
    {
        if (!Reserve(n))
            return false;
        for (int i = 0; i < n; ++i)
            new (&mData[i]) Objects::SBox3(nodes[i] ? nodes[i]->WorldBox() : Objects::SBox3());
        mCount = n;
        return true;
    }
    // Appends a box within the room reserved.
    void Add(const Objects::SBox3& box)
    {
        assert(mCount < mCapacity);
        new (&mData[mCount++]) Objects::SBox3(box);
    }
    // Forgets the boxes and gives their storage back.
    void Release()
    {
        Objects::VyxDelete(mData);
        mData = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    const Objects::SBox3* Data() const { return mData; }
    int Count() const { return mCount; }

private:
    Objects::SBox3* mData = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};
} // namespace Graphics
} // namespace Vyx
