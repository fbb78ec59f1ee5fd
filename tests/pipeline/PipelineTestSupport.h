#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <latch>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "core/nodes/ARenderNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/AWorld.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/lists/TraversalStateArray.h"
#include "pipeline/traversal/APipeline.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"

namespace PipelineTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Vyx::Devices::ADrawContext;

class TestNode;

// Walks a list of nodes. It can ask to be set aside before it starts
// (deferStart) or once right after the item at parkAfter.
class TestIterator : public Objects::IWorldIterator
{
public:
    explicit TestIterator(std::vector<TestNode*> nodes) : mNodes(std::move(nodes)) {}
    void MoveFirst(vec3<float>) override
    {
        mStarted = true;
        mIndex = 0;
        ++moveFirsts;
    }
    Objects::ISpatialNode* MoveNext() override;
    // With offerRuns, the nodes come in runs of up to runLength (never from
    // an iterator that parks or waits).
    int MoveNextRun(Objects::ISpatialNode** nodes, int most) override;
    bool IsNextDeferred() override
    {
        if (deferStart && !mStarted)
            return true;
        if (parkAfter >= 0 && mIndex == size_t(parkAfter) + 1 && !mParked)
        {
            mParked = true;
            return true;
        }
        return false;
    }
    void Synchronized(ADrawContext&, APipeline&, DrawContextPool&) override { ++synchronized; }
    void Delete() override
    {
        if (deletions)
            deletions->fetch_add(1);
        delete this;
    }

    bool deferStart = false;
    int parkAfter = -1;
    bool offerRuns = false;
    int runLength = 3;
    int moveFirsts = 0;
    int synchronized = 0;
    std::atomic<int>* deletions = nullptr;

private:
    std::vector<TestNode*> mNodes;
    size_t mIndex = 0;
    bool mStarted = false;
    bool mParked = false;
};

// A render node with an id and children; its children's iterator may ask to
// be deferred before it starts.
class TestNode : public ARenderNode
{
public:
    explicit TestNode(int id) : mId(id) {}
    int Id() const { return mId; }
    std::vector<TestNode*> children;
    bool deferChildren = false;

    Objects::SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(ADrawContext&, TraversalState&, Objects::IWorldIterator**) override {}
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override
    {
        if (children.empty())
            return nullptr;
        auto* it = new TestIterator(children);
        it->deferStart = deferChildren;
        it->offerRuns = offerRuns;
        return it;
    }
    using ARenderNode::GetIterator;
    bool HasChildren() override { return !children.empty(); }
    bool IsOriginal() override { return original; }
    Objects::SBox3 mBox;
    bool original = true;
    bool offerRuns = false;

protected:
    ~TestNode() override = default;

private:
    int mId;
};

inline Objects::ISpatialNode* TestIterator::MoveNext()
{
    if (mIndex >= mNodes.size())
        return nullptr;
    return mNodes[mIndex++];
}

inline int TestIterator::MoveNextRun(Objects::ISpatialNode** nodes, int most)
{
    if (!offerRuns || parkAfter >= 0 || deferStart)
        return 0;
    int n = 0;
    while (n < most && n < runLength && mIndex < mNodes.size())
        nodes[n++] = mNodes[mIndex++];
    return n;
}

// Owns a set of test nodes (one reference each) and hands out an iterator
// over its top nodes, or none.
class TestWorld : public AWorld
{
public:
    TestWorld() = default;
    ~TestWorld() override
    {
        for (TestNode* n : mAll)
            n->ReleaseRef();
    }
    TestNode* Make(int id)
    {
        TestNode* n = Objects::MakeShared<TestNode>(id).Detach();
        mAll.push_back(n);
        return n;
    }
    // A tree of `fanout` children per node, `depth` levels below each top
    // node; ids are consecutive.
    void MakeTree(int tops, int fanout, int depth)
    {
        int next = int(mAll.size());
        std::function<TestNode*(int)> grow = [&](int level)
        {
            TestNode* n = Make(next++);
            if (level < depth)
                for (int i = 0; i < fanout; ++i)
                    n->children.push_back(grow(level + 1));
            return n;
        };
        for (int i = 0; i < tops; ++i)
            top.push_back(grow(0));
    }
    int NodeCount() const { return int(mAll.size()); }
    TestNode* Node(int id) const { return mAll[size_t(id)]; }

    int Count() override { return int(top.size()); }
    Objects::IWorldIterator* GetIterator(Objects::ESceneFilter) override
    {
        if (noIterator)
            return nullptr;
        auto* it = new TestIterator(top);
        it->parkAfter = parkAfter;
        it->offerRuns = offerRuns;
        lastIterator = it;
        it->deletions = &iteratorDeletions;
        return it;
    }
    using AWorld::GetIterator;
    void Clear() override {}

    // Iterators of the world and of its nodes offer runs.
    void OfferRuns(bool on)
    {
        offerRuns = on;
        for (TestNode* n : mAll)
            n->offerRuns = on;
    }

    std::vector<TestNode*> top;
    bool noIterator = false;
    bool offerRuns = false;
    int parkAfter = -1;
    TestIterator* lastIterator = nullptr;
    std::atomic<int> iteratorDeletions{0};

protected:
    bool AddNode(ARenderNode*) override { return false; }
    bool RemoveNode(ARenderNode*) override { return false; }

private:
    std::vector<TestNode*> mAll;
};

// Records what the pipeline asks of it. Results per node id may be set;
// every other node gets eContinue.
class RecordingAgent : public AAgent
{
public:
    RecordingAgent() = default;
    Objects::IClone* Clone() override { return new RecordingAgent(); }

    bool BeginPass(ADrawContext&, Objects::IWorld*, bool parallel) override
    {
        ++begins;
        lastParallel = parallel;
        return beginResult;
    }
    bool IsIdle() const override { return idle; }
    bool TakesRuns() const override { return takesRuns; }
    bool PrunesEarly() const override { return !earlyPruned.empty(); }
    bool PrunesUnprepared(ADrawContext&, TraversalState*, Objects::ISpatialNode*, ARenderNode* node) override
    {
        return node && earlyPruned.count(static_cast<TestNode*>(node)->Id()) > 0;
    }
    // Counts the runs of more than one state, then visits as the default.
    int VisitRun(ADrawContext& dc, TraversalState* const* states, int count, EAgentControl* answers,
                 Objects::IWorldIterator** subs) override
    {
        if (count > 1)
            longRuns.fetch_add(1);
        return AAgent::VisitRun(dc, states, count, answers, subs);
    }
    std::atomic<int> longRuns{0};
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator** sub) override
    {
        auto* node = static_cast<TestNode*>(state->RenderNode());
        const int id = node ? node->Id() : -1;
        {
            std::lock_guard<std::mutex> lock(mLock);
            order.push_back(id);
            seen.push_back({id, state->GeomLOD(), int(state->CullingState())});
            ++visits[id];
            std::vector<int>& path = paths[id];
            path.clear();
            for (Occurrence* o = state->Path(); o; o = o->Parent())
                path.push_back(o->RenderNode() ? static_cast<TestNode*>(o->RenderNode())->Id() : -1);
            threads.push_back(std::this_thread::get_id());
            if (inVisit[id]++ > 0)
                overlapped = true;
        }
        if (slowVisit)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        {
            std::lock_guard<std::mutex> lock(mLock);
            --inVisit[id];
        }
        if (write)
            write(*state);
        if (abortContext && id == abortAt)
            abortContext->SetIsAborted(true);
        if (subFor.count(id))
            *sub = subFor.at(id)();
        auto r = results.find(id);
        if (r == results.end())
            return eContinue;
        if (r->second == eRetainState)
        {
            std::lock_guard<std::mutex> lock(mLock);
            retained.push_back(state);
        }
        return EAgentControl(r->second);
    }
    void EndPass(ADrawContext&, Objects::IWorld*) override { ++ends; }
    TraversalState* GetDeferred(ADrawContext&) override
    {
        if (!deferRetained || retained.empty())
            return nullptr;
        TraversalState* s = retained.back();
        retained.pop_back();
        return s;
    }
    void GiveBackRetained()
    {
        for (TraversalState* s : retained)
            s->Delete();
        retained.clear();
    }
    int VisitsOf(int id) const
    {
        auto v = visits.find(id);
        return v == visits.end() ? 0 : v->second;
    }

    std::map<int, int> results;
    std::map<int, std::function<Objects::IWorldIterator*()>> subFor;
    bool beginResult = true;
    // What IsIdle answers: an idle agent is never visited.
    bool idle = false;
    // What TakesRuns answers (Visit is the agent's only visiting entry).
    bool takesRuns = false;
    // The nodes the agent, when first, prunes before their states are made.
    std::set<int> earlyPruned;
    ADrawContext* abortContext = nullptr;
    int abortAt = -1;
    bool deferRetained = false;
    bool slowVisit = false;
    int begins = 0, ends = 0;
    bool lastParallel = false;
    std::vector<int> order;
    // Per visit: the node's id and the geometry LOD and culling word of the
    // state as the agent found it.
    std::vector<std::array<int, 3>> seen;
    // Called on each visited state after it was recorded: an agent that
    // writes states for the agents after it.
    std::function<void(TraversalState&)> write;
    std::map<int, int> visits;
    // The ids of the nodes on each node's occurrence path, nearest first.
    std::map<int, std::vector<int>> paths;
    std::vector<std::thread::id> threads;
    std::vector<TraversalState*> retained;
    std::atomic<bool> overlapped{false};

protected:
    ~RecordingAgent() override { GiveBackRetained(); }

private:
    std::mutex mLock;
    std::map<int, int> inVisit;
};

// A pipeline over recording agents, with a root state per pass.
struct PipelineRig
{
    APipeline pipeline;
    std::vector<RecordingAgent*> agents;

    explicit PipelineRig(int agentCount)
    {
        auto* list = new ListOfAgents();
        for (int i = 0; i < agentCount; ++i)
        {
            auto* a = new RecordingAgent();
            agents.push_back(a);
            list->Add(a);
        }
        pipeline.Agents(list);
    }
    void Run(ADrawContext& dc, Objects::IWorld* world)
    {
        pipeline.Run(
            dc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
    }
};

// A heap context, counted by the test.
inline ADrawContext* NewContext(Devices::AVirtualDevice* device)
{
    ADrawContext* dc = Objects::MakeShared<ADrawContext>(device).Detach();
    return dc;
}
} // namespace PipelineTests
