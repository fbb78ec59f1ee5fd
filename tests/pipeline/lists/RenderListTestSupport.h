#pragma once

#include <algorithm>
#include <set>
#include <vector>

#include "pipeline/lists/ARenderList.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/PipelineTestSupport.h"
#include "tests/support/AtOnce.h"

namespace PipelineTests
{
constexpr unsigned kNoCulling = 0x4000;

// What an iterator yields: node ids, -1 for a cell.
template <class W>
inline std::vector<int> Walk(W& world, Objects::ESceneFilter filter = Objects::eSceneFilterOriginal)
{
    std::vector<int> ids;
    Objects::IWorldIterator* it = world.GetIterator(filter);
    if (!it)
        return {-100};
    it->MoveFirst({0, 0, 0});
    while (Objects::ISpatialNode* n = it->MoveNext())
        ids.push_back(n->IsCell() ? -1 : static_cast<TestNode*>(n)->Id());
    it->Delete();
    return ids;
}

// A new list of class L holding one reference.
template <class L> L* NewList(int acceleration)
{
    L* list = Objects::MakeShared<L>(nullptr, typename ARenderList::AccelerationType(acceleration)).Detach();
    return list;
}

// Nodes with boxes, some never culled.
struct Nodes
{
    TestWorld owner;
    TestNode* Make(int id, bool noCulling = false)
    {
        TestNode* n = owner.Make(id);
        n->mBox = Objects::SBox3(vec3<double>{double(id), 0, 0}, vec3<double>{id + 0.5, 1, 1});
        n->SetFlags(kNoCulling, noCulling);
        return n;
    }
};
// Adds the ids of the nodes below `node` a whole pass meets, reading each
// cell's box before its iterator, as the culling agents do.
inline void WalkAll(Objects::ISpatialNode* node, std::vector<int>& ids)
{
    if (!node->IsCell())
    {
        ids.push_back(static_cast<TestNode*>(node)->Id());
        return;
    }
    static_cast<void>(node->WorldBox());
    Objects::IWorldIterator* it = node->GetIterator(Objects::eSceneFilterOriginal);
    it->MoveFirst({0, 0, 0});
    while (Objects::ISpatialNode* child = it->MoveNext())
        WalkAll(child, ids);
    it->Delete();
}

// Runs `passes` whole passes over `world` at once, one per thread, all
// started together; answers the sorted ids each pass met.
inline std::vector<std::vector<int>> PassesAtOnce(Objects::IWorld& world, int passes)
{
    std::vector<std::vector<int>> seen(static_cast<size_t>(passes));
    VyxTest::RunAtOnce(passes,
                       [&world, &seen](int pass)
                       {
                           std::vector<int>& s = seen[size_t(pass)];
                           Objects::IWorldIterator* it = world.GetIterator(Objects::eSceneFilterOriginal);
                           it->MoveFirst({0, 0, 0});
                           while (Objects::ISpatialNode* n = it->MoveNext())
                               WalkAll(n, s);
                           it->Delete();
                           std::sort(s.begin(), s.end());
                       });
    return seen;
}

// Each frame removes some nodes (holes in the lists, a stale tree) and adds
// others, then four passes walk the list at once: each must meet every node
// the list holds once, whatever the list's tree.
template <class L> void ExpectPassesAtOnceAfterEditsEachMeetEveryNodeOnce()
{
    for (int acceleration : {0, 1, 2})
    {
        Nodes nodes;
        L* list = NewList<L>(acceleration);
        std::vector<TestNode*> made;
        std::set<int> live;
        auto add = [&](int count)
        {
            for (int i = 0; i < count; ++i)
            {
                const int id = int(made.size());
                made.push_back(nodes.Make(id, id % 7 == 0));
                list->Add(made.back());
                live.insert(id);
            }
        };
        add(600);
        for (int frame = 0; frame < 3; ++frame)
        {
            for (int id = frame; id < int(made.size()); id += 5)
                if (live.erase(id))
                    list->Remove(made[size_t(id)]);
            add(200);
            const std::vector<int> expected(live.begin(), live.end());
            for (const std::vector<int>& s : PassesAtOnce(*list, 4))
                EXPECT_EQ(s, expected) << "acceleration " << acceleration << ", frame " << frame;
        }
        list->ReleaseRef();
    }
}
} // namespace PipelineTests
