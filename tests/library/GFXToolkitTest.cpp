/*
 * Exercises the library's counted start-up and shut-down and what depends on them. A successful
 * start-up adds one caller and a shut-down takes one away; the registered prototypes stay while a
 * caller remains and are gone once the last one leaves. The count and the class factory are shared
 * by the whole process, so a test that runs to its end pairs its successful start-ups with as many
 * shut-downs. Other tests cover agents made by name, a refused start-up, and the reset that ends
 * the traversal thread.
 */
#include "library/GFXToolkit.h"
#include "core/nodes/AttributeCache.h"
#include "core/nodes/AttributeLODList.h"
#include "core/nodes/AttributeResourceManager.h"
#include "hiddenline/hlr/DepthMapAgent.h"
#include "hiddenline/hlr/HiddenLineAgent.h"
#include "hiddenline/hlr/VectorSerializationAgent.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/Memory.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/factory/Toolkit.h"
#include "platform/objects/model/IDelete.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "platform/os/OS.h"
#include "tests/pipeline/PipelineTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Number of Prototype objects alive: constructors add one and the destructor takes one off, so a
// leak leaves it too high and a double deletion too low.
int gLive = 0;

class Prototype : public Objects::IClone
{
public:
    Prototype() { ++gLive; }
    ~Prototype() override { --gLive; }
    Objects::IClone* Clone() override { return new Prototype(); }
};

std::vector<std::u16string> gErrors;
void Collect(const Objects::ErrorReport& report, void*)
{
    // Warnings are passed over, so the version test below counts errors only.
    if (!report.isWarning)
        gErrors.push_back(report.message);
}
} // namespace

TEST(GFXToolkit, CountsCallersAndRegistersOnce)
{
    // With no caller counted there is nothing to end, and the answer is false. This needs earlier
    // tests to have left the count at 0.
    EXPECT_FALSE(GFXToolkit::Shutdown());
    ASSERT_TRUE(GFXToolkit::Initialize());
    // The 56 names start-up registers (its kept names), in its order.
    const char16_t* registered[] = {
        u"CellAgent", u"ConsolidationAgent", u"ConsolidationFilterAgent",
        u"DebugRangeAgent", u"DepthMapAgent", u"DrawAgent",
        u"DrawFilterAgent", u"StyleIDFilterAgent", u"DrawOrderZAgent",
        u"EntityAgent", u"FrustumAgent", u"VoxelizationCullAgent",
        u"VoxelizationHistogramAgent", u"GatherAgent", u"HiddenLineAgent",
        u"HWPickAgent", u"HWLineStyleAgent", u"ImageInstanceAgent",
        u"ImposterAgent", u"Instancing.OccurrenceAgent", u"Instancing.OccurrenceCreationFilterAgent",
        u"LightFrustumAgent", u"LightOcclusionAgent", u"LineStyleCache",
        u"LODAgent", u"LODConsolidation.OccurrenceAgent", u"LODConsolidation.OccurrenceCreationFilterAgent",
        u"LODConsolidation.PreConsolidationAgent", u"LODConsolidation.LODConsoildationAgent", u"OcclusionAgent",
        u"RasterOcclusionCullAgent", u"RasterOcclusionAgent", u"OutputAgent",
        u"RealizeBoxAgent", u"RegionCullingAgent", u"RenderList",
        u"ScriptPipeRenderer", u"SelectionFilterAgent", u"HWSelectionFilterAgent",
        u"SelectionLODAgent", u"ShadowCastingFilterAgent", u"SwapAgent",
        u"SWPickAgent", u"StylizationEngine", u"SymbolOcclusionAgent",
        u"TextureAgent", u"TextAgent", u"TransparencyAgent",
        u"LinesOnlyAgent", u"FacesOnlyAgent", u"LineIDAgent",
        u"VectorSerializationAgent", u"TranslucencyAgent", u"TraversalStateList",
        u"Vyx::Graphics::SelectionState", u"SystemFragmentManager",
    };
    // Adding or dropping a name in the list stops the build until this number is changed with it.
    static_assert(std::size(registered) == 56);
    for (const char16_t* text : registered)
        EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(Objects::Intern(text)));
    Objects::IClone* made = Objects::ObjModel::Factory()->Create(Objects::Intern(u"DrawAgent"));
    // A null result from the factory also casts to null, so this one check covers both a missing
    // object and one of the wrong kind before the next line uses it.
    ASSERT_NE(dynamic_cast<Objects::IDelete*>(made), nullptr);
    dynamic_cast<Objects::IDelete*>(made)->Delete();
    Objects::UString* name = Objects::Intern(u"Test.ToolkitPrototype");
    GFXToolkit::RegisterPrototype(name, new Prototype());
    int kept = GFXToolkit::KeptNameCount();
    // A second registration under the same name is refused and not leaked.
    GFXToolkit::RegisterPrototype(name, new Prototype());
    // Two prototypes were constructed and one is left. The refused one was deleted during
    // registration, so a caller gives up ownership whether or not the name is accepted.
    EXPECT_EQ(gLive, 1);

    ASSERT_TRUE(GFXToolkit::Initialize());
    EXPECT_EQ(GFXToolkit::UseCount(), 2);
    // Between the two readings lie one refused registration and a second start-up; together they
    // must raise the count by exactly one.
    EXPECT_EQ(GFXToolkit::KeptNameCount(), kept + 1);
    // The count drops from 2 to 1, so the call succeeds while the prototype and the device library
    // stay up.
    EXPECT_TRUE(GFXToolkit::Shutdown());
    EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(name));
    EXPECT_TRUE(Devices::Sys::IsInitialized());

    AttributeCache* cache = AttributeCache::New(); // brings the cache registry up
    AttributeCache::Destroy(cache);
    EXPECT_TRUE(GFXToolkit::Shutdown());
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(name));
    for (const char16_t* text : registered)
        EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(Objects::Intern(text)));
    EXPECT_EQ(GFXToolkit::KeptNameCount(), 0);
    EXPECT_EQ(gLive, 0);
    EXPECT_FALSE(AttributeResourceManager::Exists());
    EXPECT_FALSE(GFXToolkit::Shutdown());
    EXPECT_EQ(GFXToolkit::UseCount(), 0);
}

// The hidden-line agents that scripts name: the factory makes each as its own
// class, a new agent every time.
TEST(GFXToolkit, TheHiddenLineAgentsAreMadeByTheirNames)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    struct Case
    {
        const char16_t* name;
        bool (*is)(AAgent*);
    } cases[] = {
        {u"DepthMapAgent", [](AAgent* a) { return dynamic_cast<DepthMapAgent*>(a) != nullptr; }},
        {u"HiddenLineAgent", [](AAgent* a) { return dynamic_cast<HiddenLineAgent*>(a) != nullptr; }},
        {u"VectorSerializationAgent", [](AAgent* a) { return dynamic_cast<VectorSerializationAgent*>(a) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        const std::string text = OS::Utf16ToUtf8(c.name);
        Objects::UString* name = Objects::Intern(c.name);
        AAgent* first = ListOfAgents::FromClone(Objects::ObjModel::Factory()->Create(name));
        AAgent* second = ListOfAgents::FromClone(Objects::ObjModel::Factory()->Create(name));
        ASSERT_NE(first, nullptr) << text;
        ASSERT_NE(second, nullptr) << text;
        EXPECT_NE(first, second) << text;
        EXPECT_TRUE(c.is(first)) << text;
        EXPECT_EQ(first->ClassName(), name) << text;
        // The addresses are compared, not just the type: asked for its own class name, the agent
        // must answer with the same pointer value as the AAgent pointer held here.
        EXPECT_EQ(first->GetInterface(name), static_cast<void*>(first)) << text;
        first->Delete();
        second->Delete();
    }
    EXPECT_TRUE(GFXToolkit::Shutdown());
}

TEST(GFXToolkit, AnIncompatibleFoundationStopsStartUp)
{
    gErrors.clear();
    auto previous = Objects::ObjModel::SetReportSink(&Collect, nullptr);
    Objects::Toolkit::OverrideVersionForTesting(13, 0, 0, 0);
    EXPECT_FALSE(GFXToolkit::Initialize());
    // The version and the report sink are put back before the first ASSERT, which would leave the
    // test on failure and let the forced version 13 reach later tests.
    Objects::Toolkit::OverrideVersionForTesting(-1, 0, 0, 0);
    Objects::ObjModel::SetReportSink(previous, nullptr);
    EXPECT_EQ(GFXToolkit::UseCount(), 0);
    // Unless exactly one error came in the test stops here, which also keeps the index on the next
    // line in range.
    ASSERT_EQ(gErrors.size(), 1u);
    EXPECT_EQ(gErrors[0], u"Dll version conflict!");
    // Nothing was started: a later start-up does the whole work.
    ASSERT_TRUE(GFXToolkit::Initialize());
    EXPECT_TRUE(GFXToolkit::Shutdown());
}

TEST(GFXToolkit, ResetAnswersTheDeviceLibrary)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    EXPECT_EQ(GFXToolkit::Reset(), Devices::Sys::Reset());
    EXPECT_TRUE(GFXToolkit::Reset());
    EXPECT_EQ(GFXToolkit::UseCount(), 1);
    EXPECT_FALSE(GFXToolkit::EnableMaximumThreadCount());
    GFXToolkit::DisableMaximumThreadCount();
    EXPECT_TRUE(GFXToolkit::Shutdown());
    // With no caller left the two answers must still agree; which answer that is stays open here.
    EXPECT_EQ(GFXToolkit::Reset(), Devices::Sys::Reset());
}

TEST(GFXToolkit, ResetEndsTheTraversalThread)
{
    ASSERT_TRUE(GFXToolkit::Initialize());
    {
        using namespace PipelineTests;
        // A device that asks for the traversal thread, as the OpenGL-core one does.
        Objects::AutoPtr<Devices::RecordingDevice> device(
            Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceGLCore", true));
        Objects::AutoPtr<ADrawContext> dc(Objects::MakeShared<ADrawContext>(device.Get()));
        TestWorld world;
        world.MakeTree(2, 2, 2);
        PipelineRig p(1);
        p.pipeline.MultiThreaded(true);
        p.Run(*dc.Get(), &world);
        // Without this the check after the reset would also pass if the thread had never started.
        ASSERT_TRUE(APipeline::TraversalThreadRunning());
        EXPECT_TRUE(GFXToolkit::Reset());
        EXPECT_FALSE(APipeline::TraversalThreadRunning());
        EXPECT_EQ(GFXToolkit::UseCount(), 1);
    }
    // The inner block has closed, so the rig, the world and the local pointers to context and
    // device are gone before the library shuts down.
    EXPECT_TRUE(GFXToolkit::Shutdown());
}
