#pragma once

#include <vector>

#include "pipeline/lists/ARenderList.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/PipelineTestSupport.h"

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
} // namespace PipelineTests
