/*
 * Supplies a node, a change packet and a world that leave countable traces, so a test can check
 * how edits and notifications travel. An edit travels as a packet: merging sums the increments,
 * and applying the packet adds that sum to its node's atomic counters. The world takes a reference
 * on each node it accepts and logs additions, removals and change notices under a mutex. Its
 * iterators walk a copy of the node list, and a small holder keeps a reference on a test object
 * until the end of its scope.
 */
#pragma once

#include "core/changes/ChangePacket.h"
#include "core/changes/NotifierList.h"
#include "core/nodes/ARenderNode.h"
#include "core/worlds/AWorld.h"

#include <atomic>
#include <mutex>
#include <set>
#include <vector>

namespace Fixtures
{
using namespace Vyx;
using namespace Vyx::Graphics;

// A plain render node with a box and a matrix of its own, and a counter that
// counting packets add to.
class TestNode : public ARenderNode
{
public:
    TestNode() = default;
    explicit TestNode(const Objects::SBox3& box) : mBox(box) {}
    // The copy points at the same matrix object as the source, while its box is separate. Both
    // counters start at zero again, as they are not carried over.
    TestNode(const TestNode& other) : ARenderNode(other), mBox(other.mBox), mMatrix(other.mMatrix.Get()) {}

    Objects::SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return mMatrix.Get(); }
    void WorldMatrix(Objects::SharedMatrix* m, bool) override { mMatrix = m; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(Devices::ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    IChangePacket* NewChangePacket() override;

    // Widening and matrix helpers under test.
    using ARenderNode::CalcStylizedBoundingBoxMS;
    using ARenderNode::CombineOriginAndWorld;
    using ARenderNode::OffsetWorldMatrix;

    Objects::SBox3 mBox;
    Objects::AutoPtr<Objects::SharedMatrix> mMatrix;
    // Sum of the increments applied, whereas mUpdates counts the packets that delivered them:
    // three packets of 1 merged into one leave mApplied at 3 and mUpdates at 1.
    std::atomic<long> mApplied{0};
    std::atomic<int> mUpdates{0};
};

// A packet that carries a number of increments; merged packets add theirs up,
// so every edit made is applied exactly once.
class CountingPacket : public ChangePacket
{
public:
    explicit CountingPacket(TestNode* node, long increments = 1) : ChangePacket(node), mIncrements(increments)
    {
    }
    bool UpdateNode() override
    {
        TestNode* node = static_cast<TestNode*>(Node());
        node->mApplied += mIncrements;
        ++node->mUpdates;
        return ChangePacket::UpdateNode();
    }
    IChangePacket& MergeChanges(IChangePacket& later) override
    {
        ChangePacket::MergeChanges(later);
        // The cast is unchecked, so a packet merged into this one must itself be a CountingPacket.
        mIncrements += static_cast<CountingPacket&>(later).mIncrements;
        return *this;
    }
    long mIncrements;
};

inline IChangePacket* TestNode::NewChangePacket()
{
    // Zero increments: a packet the node makes for itself raises mUpdates when applied but leaves
    // mApplied to the edits a test counts.
    return new CountingPacket(this, 0);
}

// A world over a set of nodes that records what it is told.
class RecordingWorld : public AWorld
{
public:
    struct Event
    {
        char kind; // 'a' about to change, 'c' changed, '+' added, '-' removed
        ARenderNode* node;
        unsigned int flags;
    };

    int Count() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<int>(mNodes.size());
    }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override;
    using AWorld::GetIterator;
    void Clear() override
    {
        // Gives back the reference AddNode took on each node. No '-' events are recorded here,
        // unlike in RemoveNode.
        for (ARenderNode* node : mNodes)
            node->ReleaseRef();
        mNodes.clear();
    }
    void NodeAboutToChange(Objects::ISpatialNode* node, unsigned int flags) override
    {
        Record('a', node, flags);
    }
    void NodeChanged(Objects::ISpatialNode* node, unsigned int flags) override { Record('c', node, flags); }

    std::vector<Event> Events()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }
    int CountOf(char kind)
    {
        int n = 0;
        // Events() locks, copies and unlocks before the loop runs. Holding mMutex here as well
        // would deadlock, since std::mutex is not recursive.
        for (const Event& e : Events())
            n += e.kind == kind;
        return n;
    }
    bool Holds(ARenderNode* node) { return std::find(mNodes.begin(), mNodes.end(), node) != mNodes.end(); }

    std::vector<ARenderNode*> mNodes;

protected:
    ~RecordingWorld() override { Clear(); }
    bool AddNode(ARenderNode* node) override
    {
        // Refusing a duplicate keeps one reference and one '+' event per held node.
        if (Holds(node))
            return false;
        node->AddRef();
        mNodes.push_back(node);
        Record('+', node, 0);
        return true;
    }
    bool RemoveNode(ARenderNode* node) override
    {
        auto it = std::find(mNodes.begin(), mNodes.end(), node);
        if (it == mNodes.end())
            return false;
        mNodes.erase(it);
        Record('-', node, 0);
        // Released last, because this may be the final reference and Record still calls into the
        // node.
        node->ReleaseRef();
        return true;
    }

private:
    void Record(char kind, Objects::ISpatialNode* node, unsigned int flags)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(
            {kind, static_cast<ARenderNode*>(node->GetInterface(ARenderNode::InterfaceID())), flags});
    }
    std::mutex mMutex;
    std::vector<Event> mEvents;
};

// Iterates a snapshot of a recording world's nodes.
class VectorIterator : public Objects::IWorldIterator
{
public:
    explicit VectorIterator(std::vector<ARenderNode*> nodes) : mNodes(std::move(nodes)) {}
    void MoveFirst(vec3<float>) override { mNext = 0; }
    Objects::ISpatialNode* MoveNext() override { return mNext < mNodes.size() ? mNodes[mNext++] : nullptr; }

private:
    std::vector<ARenderNode*> mNodes;
    size_t mNext = 0;
};

inline Objects::IWorldIterator* RecordingWorld::GetIterator(Objects::ESceneFilter)
{
    // The iterator gets its own copy of the list, so adding or removing nodes during a walk does
    // not disturb its position. It takes no references, so the nodes must outlive the walk.
    return new VectorIterator(mNodes);
}

// Holds one reference for the life of a test.
template <class T> struct Ref
{
    T* p;
    template <class... A> explicit Ref(A&&... args) : p(new T(std::forward<A>(args)...)) { p->AddRef(); }
    ~Ref() { p->ReleaseRef(); }
    T* operator->() const { return p; }
    T* get() const { return p; }
    operator T*() const { return p; }
};

inline Objects::SBox3 Box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    return Objects::SBox3(vec3<double>{x0, y0, z0}, vec3<double>{x1, y1, z1});
}

inline int NotifierCount(ARenderNode* node)
{
    NotifierList* list = NotifierList::GetFromNode(node, false);
    return list ? list->Count() : 0;
}
} // namespace Fixtures
