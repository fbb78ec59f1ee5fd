/*
 * Common ground for the tests of LOD-consolidated worlds. The free functions look at a world from
 * outside: they gather the members of its cell tree, drain an iterator or count the notifiers on a
 * node. The fixture builds the worlds, groups and leaves that tests put in, and EditPacket wraps a
 * change to a node so that it runs when the packet is applied.
 */
#pragma once

#include "tests/consolidation/ConsolidationTestSupport.h"
#include "tests/consolidation/PassViewers.h"

#include "consolidation/lod/cells/LODConsolidationCell.h"
#include "consolidation/lod/nodes/LODConsolidationNode.h"
#include "consolidation/lod/world/LODConsolidatedWorld.h"
#include "consolidation/mapping/ConsolidationMapping.h"
#include "consolidation/members/OccurrenceNode.h"
#include "core/changes/ChangePacket.h"
#include "core/changes/NotifierList.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GroupNode.h"
#include "core/nodes/ItemFlags.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/lists/ARenderList.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/recording/RecordingDevice.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace LODWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using ConsolidationTests::DrawingPipeline;
using ConsolidationTests::ErrorCapture;
using ConsolidationTests::MakeDrawingPipeline;
using ConsolidationTests::TrianglesDrawn;
using Objects::AutoPtr;

// A change packet that runs `edit` on its node while it is applied.
class EditPacket : public ChangePacket
{
public:
    EditPacket(ARenderNode* node, unsigned int flags, std::function<void(ARenderNode*)> edit)
        : ChangePacket(node), mEdit(std::move(edit))
    {
        ChangeType(flags);
    }
    // Reports success even when no edit was given, so an empty function makes a packet that only
    // carries its flags.
    bool UpdateNode() override
    {
        if (mEdit)
            mEdit(Node());
        return true;
    }

private:
    std::function<void(ARenderNode*)> mEdit;
};

// Every member of a LOD consolidation cell tree.
inline void CollectMembers(ISpatialCell* cell, std::vector<ARenderNode*>& out)
{
    // Covers a world without a root cell as well as empty child slots, so callers need not check.
    if (!cell)
        return;
    for (int i = 0; i < cell->MemberCount(); ++i)
        out.push_back(cell->Member(i));
    // Inner cells can hold members too, which is why they are gathered before the descent; a
    // parent's members come ahead of its children's.
    if (!cell->IsLeaf())
        for (int c = 0; c < cell->ChildCount(); ++c)
            CollectMembers(cell->Child(c), out);
}

// The list is a snapshot of raw pointers, so take it again after each change to the world.
inline std::vector<ARenderNode*> CellMembers(LODConsolidatedWorld& world)
{
    std::vector<ARenderNode*> out;
    CollectMembers(world.RootCell(), out);
    return out;
}

// What an iterator yields, in order (the iterator is deleted).
inline std::vector<Objects::ISpatialNode*> Yield(Objects::IWorldIterator* it, vec3<float> eye = {0, 0, 0})
{
    std::vector<Objects::ISpatialNode*> out;
    if (!it)
        return out;
    // MoveFirst only sets the start; the first node comes from the first MoveNext, and null ends
    // the walk.
    it->MoveFirst(eye);
    while (Objects::ISpatialNode* n = it->MoveNext())
        out.push_back(n);
    it->Delete();
    return out;
}

// How many notifiers of the class the node carries.
inline int NotifierCount(ARenderNode* node, Objects::UString* id)
{
    NotifierList* list = NotifierList::GetFromNode(node, false);
    int n = 0;
    // A node without a notifier list counts as 0. Notifiers that have completed are skipped even
    // if they are still in the list, so the result is the number still waiting for a change.
    for (int i = 0; list && i < list->Count(); ++i)
        if (list->At(i)->GetInterface(id) && !list->At(i)->NotificationComplete())
            ++n;
    return n;
}

class LODWorldTest : public ConsolidationTests::ConsolidationTest
{
public:
    AutoPtr<LODConsolidatedWorld> NewWorld() { return new LODConsolidatedWorld(); }

    // A group node, held by the fixture, with the children given.
    GroupNode* Group(std::initializer_list<ARenderNode*> children)
    {
        // Detach gives up the smart pointer's reference without releasing it; the fixture's node
        // list takes it over below.
        GroupNode* group = Objects::MakeShared<GroupNode>().Detach();
        group->World(new ARenderList(nullptr, false));
        for (ARenderNode* child : children)
            group->AddChild(child, true);
        nodes.push_back(group);
        return group;
    }

    // A geometry node of `count` triangles at x, with the solid effect given.
    GeometryNode* Leaf(float x, Devices::EffectInstance* effect = nullptr, int count = 2)
    {
        // Leaves made without an effect are all the same red, so they differ only in place and
        // triangle count.
        if (!effect)
            effect = Solid(1, 0, 0);
        return Node(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, count, 0.0f), effect, {x, 0, 0});
    }
};
} // namespace LODWorldTests
