#pragma once

#include "tests/consolidation/lod/LODWorldTestSupport.h"

#include "consolidation/agents/OccurrenceCreationFilterAgent.h"
#include "consolidation/filter/GroupOccurrenceAgent.h"
#include "consolidation/filter/GroupOccurrenceNotifier.h"
#include "consolidation/filter/OccurrenceFilterWorld.h"
#include "consolidation/instancing/cells/LODInstancingCell.h"
#include "consolidation/instancing/world/LODInstancingWorld.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "platform/objects/factory/ClassFactory.h"

namespace FilterWorldTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::Occurrences;
using LODWorldTests::CellMembers;
using LODWorldTests::NotifierCount;
using LODWorldTests::Yield;
using Objects::AutoPtr;

// A filter world's creation pipeline starts with the instancing world's
// creation filter, which marks the subtree being filed. Where that agent is
// not registered, the LOD-consolidated world's creation filter, which marks
// it the same way, stands in under its name for the suite.
class FilterWorldTest : public LODWorldTests::LODWorldTest
{
public:
    static void SetUpTestSuite()
    {
        LODWorldTest::SetUpTestSuite();
        ListOfAgents probe;
        AAgent* agent = nullptr;
        if (probe.AddAgent(CreationFilterName(), &agent) && agent)
            agent->Delete();
        else
            sStandIn = Objects::ObjModel::Factory()->AddObject(CreationFilterName(),
                                                               new OccurrenceCreationFilterAgent());
    }
    static void TearDownTestSuite()
    {
        if (sStandIn)
            Objects::ObjModel::Factory()->RemoveObject(CreationFilterName());
        sStandIn = false;
        LODWorldTest::TearDownTestSuite();
    }
    static Objects::UString* CreationFilterName()
    {
        return Objects::Intern(u"Instancing.OccurrenceCreationFilterAgent");
    }

    static ListOfOccurrenceWorld WorldList(std::initializer_list<AOccurrenceWorld*> worlds)
    {
        ListOfOccurrenceWorld list;
        for (AOccurrenceWorld* w : worlds)
            list.Add(w);
        return list;
    }

    // Live notifiers on the node, of any class.
    static int LiveNotifiers(ARenderNode* node)
    {
        NotifierList* list = NotifierList::GetFromNode(node, false);
        int n = 0;
        for (int i = 0; list && i < list->Count(); ++i)
            if (!list->At(i)->NotificationComplete())
                ++n;
        return n;
    }
    static int GroupNotifiers(ARenderNode* node)
    {
        return NotifierCount(node, GroupOccurrenceNotifier::InterfaceID());
    }

    static inline bool sStandIn = false;
};
} // namespace FilterWorldTests
