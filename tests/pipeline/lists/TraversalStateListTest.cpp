/*
 * Checks how a list of traversal states sorts, copies, swaps, bounds and draws its states. The
 * sorting tests place states along z and read the order back as box centres, while the material
 * test compares states directly. Drawing goes to a recording device, whose log or item callback
 * shows what was drawn. Tests that use a device initialise Devices::Sys first and shut it down
 * after the device is gone.
 */
#include <random>

#include "platform/objects/model/AutoPtr.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
TraversalState* NewState()
{
    // The cast gives the null a pointer type, so the call resolves on that parameter type; a bare
    // nullptr carries none.
    return TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
}

TraversalState* StateAt(double z)
{
    TraversalState* s = NewState();
    // The box reaches one unit either side of z, so its centre gives z back: 5 makes a box from 4
    // to 6.
    s->CurrentBox(Objects::SBox3(vec3<double>{0, 0, z - 1}, vec3<double>{0, 0, z + 1}));
    return s;
}

// A list that the test holds by one reference.
Objects::AutoPtr<TraversalStateList> NewList()
{
    return Objects::AutoPtr<TraversalStateList>(new TraversalStateList());
}

std::vector<double> Depths(TraversalStateList& list)
{
    std::vector<double> z;
    for (int i = 0; i < list.Count(); ++i)
        z.push_back(list[i]->CurrentBox().Center().z);
    return z;
}
} // namespace

TEST(TraversalStateList, DepthOrderDrawsFarStatesFirstAndOtherTypesLeaveTheOrder)
{
    struct Case
    {
        unsigned type;
        // States are added as 1, 5, 3. Depth order turns that into 5, 3, 1, while types 0 and 2
        // must leave it as added, even though a sort vector is set and Sort is called.
        std::vector<double> expected;
    } cases[] = {{eSortDepth, {5, 3, 1}}, {0, {1, 5, 3}}, {2, {1, 5, 3}}};
    for (const Case& c : cases)
    {
        auto list = NewList();
        for (double z : {1.0, 5.0, 3.0})
            list->Add(StateAt(z));
        // Along this vector a state's depth is simply its z, so the expected lists can be written
        // as z values.
        list->SortVector({0, 0, 1});
        list->SortType(c.type);
        list->Sort();
        EXPECT_EQ(Depths(*list), c.expected) << "sort type " << c.type;
    }
}

TEST(TraversalStateList, KeySortOrdersByDescendingKeyComputedOncePerState)
{
    // Static, so the lambda can count without a capture; the reset below keeps a repeated run in
    // the same process from starting at the old total.
    static int calls = 0;
    calls = 0;
    auto list = NewList();
    for (double z : {2.0, 9.0, -4.0, 7.0})
        list->Add(StateAt(z));
    list->Sort(
        [](TraversalStateList&, TraversalState* s)
        {
            ++calls;
            // The negated z turns 2, 9, -4, 7 into keys -2, -9, 4, -7. In descending order these
            // are 4, -2, -7, -9, which is z -4, 2, 7, 9.
            return float(-s->CurrentBox().Center().z);
        });
    EXPECT_EQ(Depths(*list), (std::vector<double>{-4, 2, 7, 9}));
    EXPECT_EQ(calls, 4);
}

// The material order is a strict weak ordering over states with and without
// items and instances, so both sorts accept it; it groups states by effect
// instance.
TEST(TraversalStateList, MaterialOrderIsStrictAndGroupsInstances)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device = Objects::MakeShared<Devices::RecordingDevice>();
    Devices::EffectInstance* instances[3] = {DeviceTests::Solid(*device, 1, 0, 0),
                                             DeviceTests::Solid(*device, 0, 1, 0), nullptr};
    // The test takes its own reference on each instance, because the lists and their items are
    // freed at the end of each round below while the instances are used again. The third entry is
    // null on purpose, to give items without an effect instance.
    for (Devices::EffectInstance* e : instances)
        if (e)
            e->AddRef();
    // A fixed seed makes a failure repeatable. The generator runs on between rounds, so the
    // parallel sort gets other states than the serial one.
    std::mt19937 random(7);
    for (bool parallel : {false, true})
    {
        auto list = NewList();
        for (int i = 0; i < 300; ++i)
        {
            TraversalState* s = NewState();
            // Zero to two items per state, so the order also has to place states that have nothing
            // to compare.
            const int items = int(random() % 3);
            for (int k = 0; k < items; ++k)
                s->AddItem(new Devices::RenderItem(instances[random() % 3], nullptr));
            s->TextureLOD(int(random() % 4));
            list->Add(s);
        }
        list->SortType(eSortMaterial);
        list->IsParallelSort(parallel);
        list->Sort();
        for (int i = 0; i < list->Count(); ++i)
        {
            EXPECT_FALSE(TraversalStateList::MaterialLess((*list)[i], (*list)[i]));
            // Checks all pairs and not just neighbours: an order that isn't transitive could look
            // right between neighbours and still fail further apart. Equivalent states may stand
            // either way round, so only "later is less than earlier" is an error.
            for (int j = i + 1; j < list->Count(); ++j)
                EXPECT_FALSE(TraversalStateList::MaterialLess((*list)[j], (*list)[i])) << i << " " << j;
        }
    }
    for (Devices::EffectInstance* e : instances)
        if (e)
            e->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}

TEST(TraversalStateList, CopyOwnsStatesOfItsOwnAndCloneIsEmpty)
{
    auto list = NewList();
    for (double z : {1.0, 2.0})
        list->Add(StateAt(z));
    list->SortType(eSortDepth);
    list->SortVector({0, 0, 1});
    Objects::AutoPtr<TraversalStateList> copy(new TraversalStateList(*list));
    ASSERT_EQ(copy->Count(), 2);
    EXPECT_NE((*copy)[0], (*list)[0]);
    EXPECT_EQ(copy->SortType(), unsigned(eSortDepth));
    list = nullptr; // frees the source's states; the copy's stay valid
    // The copy was never given a type or vector itself; 1, 2 becomes 2, 1 only if it took both
    // from the source.
    copy->Sort();
    EXPECT_EQ(Depths(*copy), (std::vector<double>{2, 1}));
    auto* clone = static_cast<TraversalStateList*>(copy->Clone());
    EXPECT_EQ(clone->Count(), 0);
    // Taking and giving back one reference frees the clone through its count.
    clone->AddRef();
    clone->ReleaseRef();
}

TEST(TraversalStateList, SwapClearAndWorldBox)
{
    auto a = NewList();
    auto b = NewList();
    a->Add(StateAt(1));
    a->Add(StateAt(10));
    a->SwapStates(*b);
    EXPECT_EQ(a->Count(), 0);
    ASSERT_EQ(b->Count(), 2);
    // The states cover z 0 to 2 and 9 to 11, so the union runs from 0 to 11, gap included.
    const Objects::SBox3 box = b->WorldBox();
    EXPECT_EQ(box.mMin.z, 0.0);
    EXPECT_EQ(box.mMax.z, 11.0);
    EXPECT_TRUE(a->WorldBox().IsEmpty());
    b->Clear();
    EXPECT_EQ(b->Count(), 0);
}

TEST(TraversalStateList, DrawStopsOnAbortAndParallelDrawDrawsEveryItem)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device =
        Objects::MakeShared<Devices::RecordingDevice>(u"VirtualDeviceDx11", true);
    Devices::IRenderGeom* mesh =
        DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0, 0, 1, 0, 1, -1, 0});
    Devices::EffectInstance* red = DeviceTests::Solid(*device, 1, 0, 0);
    auto list = NewList();
    for (int i = 0; i < 8; ++i)
    {
        TraversalState* s = NewState();
        s->AddItem(new Devices::RenderItem(red, mesh));
        list->Add(s);
    }
    ADrawContext* dc = NewContext(device);
    dc->SetIsAborted(true);
    list->Draw(*dc);
    EXPECT_TRUE(DrawLines(*device).empty());
    dc->SetIsAborted(false);
    list->Draw(*dc);
    // The log isn't cleared after the aborted draw, so exactly 8 lines also confirm that the first
    // call added none.
    EXPECT_EQ(DrawLines(*device).size(), 8u);

    // Drawn in parallel: counted through the items' callback.
    auto parallel = NewList();
    for (int i = 0; i < 8; ++i)
    {
        TraversalState* s = NewState();
        s->AddItem(new Devices::RenderItem(red, mesh, &RecordDraw));
        parallel->Add(s);
    }
    // The record of drawn items is shared between tests, so it is emptied before counting.
    gDrawnItems.clear();
    dc->IsMultiThreaded(true);
    {
        // The pool is built from the context and lives in its own block, so it is gone before the
        // context is released.
        DrawContextPool pool(*dc);
        ASSERT_TRUE(pool.SupportsContexts());
        parallel->ParallelDraw(pool);
        EXPECT_EQ(gDrawnItems.size(), 8u);
    }
    // Lists go first, then the context, then the device, so nothing that uses the device is left
    // when it is freed.
    parallel = nullptr;
    list = nullptr;
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}
} // namespace PipelineTests
