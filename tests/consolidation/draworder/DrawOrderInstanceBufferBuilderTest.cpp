/*
 * Checks how draw-order depth gets into instance records, through a builder that wraps the solid
 * one in the shared builder cache. The first test drives DrawOrderWorld start-up and shutdown and
 * watches the cache entry change hands. The second builds a wrapper by hand around a tagged
 * builder to see which interface queries and results pass through. The last runs the cached entry
 * over a table of cases that append to one buffer, so their order matters. Traversal states made
 * on the way are collected by the fixture and deleted at teardown.
 */
#include "tests/consolidation/ConsolidationTestSupport.h"

#include "consolidation/draworder/DrawOrderInstanceBufferBuilder.h"
#include "consolidation/instancing/builders/InstanceBufferBuilderCache.h"
#include "consolidation/instancing/builders/SolidInstanceBufferBuilder.h"
#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawOrderWorldTraversalState.h"
#include "platform/devices/buffers/VertexFormat.h"

namespace DrawOrderConsolidationTests
{
namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Instancing::AInstanceBufferBuilder;
using Instancing::InstanceBufferBuilderCache;
using Objects::AutoPtr;

// A builder that answers an id of its own and writes one float per record.
class TaggedBuilder : public AInstanceBufferBuilder
{
public:
    static Objects::UString* TagID() { return Objects::Intern(u"TaggedBuilder"); }
    void* GetInterface(Objects::UString* id) override
    {
        // Other ids go to the base class, so a match on the tag can only come from this builder.
        return id == TagID() ? this : AInstanceBufferBuilder::GetInterface(id);
    }
    Devices::AVertexFormat* RequiredInstanceVertexFormat(Devices::EffectInstance*) override
    {
        return nullptr;
    }
    bool ComputeInstanceData(Devices::IRenderItem* item, Devices::VertexBufferBuilder&, int,
                             Devices::EffectInstance*, TraversalState*) override
    {
        // The result depends on the item alone, which lets a test provoke a refusal with a null
        // item.
        return item != nullptr;
    }
};

// A solid effect instance whose vertices have the fields of the test's
// choice.
class ChannelSolid : public Devices::SolidEffectInstance
{
public:
    ChannelSolid(Devices::ARenderEffect* effect, uint32_t format)
        : SolidEffectInstance(effect), mFormat(Devices::FormatCache::Acquire(format))
    {
    }
    // The argument is ignored: the format chosen at construction alone decides whether the effect
    // has a draw-order channel.
    Devices::AVertexFormat* RequiredVertexFormat(const void*) const override { return mFormat.Get(); }

private:
    AutoPtr<Devices::AVertexFormat> mFormat;
};

class DrawOrderInstanceBufferBuilderTest : public ConsolidationTests::ConsolidationTest
{
public:
    void TearDown() override
    {
        // The states are raw pointers with no other owner here, so they are deleted by hand before
        // the base teardown runs.
        for (TraversalState* s : states)
            s->Delete();
        ConsolidationTest::TearDown();
    }
    // Makes a state whose draw-order client holds depth z and is active. The fixture keeps the
    // state for deletion, so callers must not delete it.
    TraversalState* StateAt(float z)
    {
        TraversalState* s =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        states.push_back(s);
        auto* client = static_cast<DrawOrderWorldTraversalState*>(
            s->Attach(DrawOrderWorldTraversalState::InterfaceID()));
        client->Z(z);
        client->IsActive(true);
        return s;
    }
    // Asks the cache afresh on each call, so the answer shows what is registered at that moment.
    static AInstanceBufferBuilder* SolidEntry()
    {
        return InstanceBufferBuilderCache::Instance()->Builder(Devices::SolidEffectInstance::InterfaceID());
    }
    std::vector<TraversalState*> states;
};

TEST_F(DrawOrderInstanceBufferBuilderTest, StartUpWrapsTheSolidBuilderAndShutDownPutsItBack)
{
    AInstanceBufferBuilder* wrapped = SolidEntry();
    ASSERT_NE(wrapped, nullptr);
    // Answering the wrapper's id with its own address identifies the entry as a wrapper, which the
    // cast below depends on.
    ASSERT_EQ(wrapped->GetInterface(DrawOrderInstanceBufferBuilder::InterfaceID()), wrapped)
        << "the library's start-up installed the wrapper";
    auto* wrapper = static_cast<DrawOrderInstanceBufferBuilder*>(wrapped);
    AutoPtr<AInstanceBufferBuilder> solid(wrapper->Inner());
    ASSERT_NE(solid.Get(), nullptr);
    // The inner builder does not know the wrapper's id, so the wrapping is one level deep.
    EXPECT_EQ(solid->GetInterface(DrawOrderInstanceBufferBuilder::InterfaceID()), nullptr);

    DrawOrderWorld::Shutdown();
    EXPECT_EQ(SolidEntry(), solid.Get()) << "the solid builder itself again";
    // A repeated shutdown has nothing left to unwrap and must leave the solid builder in place.
    DrawOrderWorld::Shutdown();
    EXPECT_EQ(SolidEntry(), solid.Get());
    DrawOrderWorld::Startup();
    DrawOrderWorld::Startup(); // a second start-up wraps once
    AInstanceBufferBuilder* again = SolidEntry();
    ASSERT_EQ(again->GetInterface(DrawOrderInstanceBufferBuilder::InterfaceID()), again);
    // Had the second start-up wrapped again, Inner() would be the first wrapper and not the solid
    // builder.
    EXPECT_EQ(static_cast<DrawOrderInstanceBufferBuilder*>(again)->Inner(), solid.Get());
}

TEST_F(DrawOrderInstanceBufferBuilderTest, TheWrapperAnswersItsOwnInterfacesThenTheWrappedBuildersOnes)
{
    AutoPtr<TaggedBuilder> inner(new TaggedBuilder());
    AutoPtr<DrawOrderInstanceBufferBuilder> wrapper(new DrawOrderInstanceBufferBuilder(inner.Get()));
    EXPECT_EQ(wrapper->GetInterface(AInstanceBufferBuilder::InterfaceID()), wrapper.Get());
    EXPECT_EQ(wrapper->GetInterface(Objects::Intern(u"Vyx::Graphics::DrawOrderLODConsolidation")),
              wrapper.Get());
    // The wrapper does not know this id, so the query is forwarded and the inner builder's address
    // comes back.
    EXPECT_EQ(wrapper->GetInterface(TaggedBuilder::TagID()), inner.Get());
    EXPECT_EQ(wrapper->ClassName(), DrawOrderInstanceBufferBuilder::InterfaceID());
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    // The null item makes the tagged builder return false, and the wrapper must hand that on
    // rather than report success.
    EXPECT_FALSE(wrapper->ComputeInstanceData(nullptr, vb, -1, nullptr, nullptr))
        << "the refusal passes through";
}

TEST_F(DrawOrderInstanceBufferBuilderTest, EachRecordTakesTheDrawOrderDepthOfItsState)
{
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_Solid"));
    AutoPtr<Devices::SimpleMesh> mesh(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, 1));
    GeometryNode* node = Node(mesh.Get(), Solid(0.5f, 0.25f, 1));
    AInstanceBufferBuilder* builder = SolidEntry();
    // Counts run on from case to case as 1, 2, 2, 3. In the third, index 0 adds no record, so the
    // last channel is still the 0.25 of the second case and not 0.5.
    struct Case
    {
        const char* name;
        uint32_t effectFormat;
        float depth;
        int index;
        int records;       // after the call
        float lastChannel; // the channel of the last record
    } cases[] = {
        {"depth 1", Devices::eVFPosition | Devices::eVFDrawOrder, 1.0f, -1, 1, 1.0f},
        {"depth 0.25", Devices::eVFPosition | Devices::eVFDrawOrder, 0.25f, -1, 2, 0.25f},
        {"index 0 writes nothing", Devices::eVFPosition | Devices::eVFDrawOrder, 0.5f, 0, 2, 0.25f},
        {"an effect without the channel", Devices::eVFPosition, 0.5f, -1, 3,
         Instancing::SolidInstanceBufferBuilder::kNeutralDrawOrder},
    };
    AutoPtr<ChannelSolid> first(new ChannelSolid(effect, cases[0].effectFormat));
    // The layout comes from an effect with the channel and serves all cases. The fourth effect
    // lacks the channel, yet its record still has the slot, which then holds the neutral value.
    Devices::AVertexFormat* format =
        Devices::FormatCache::Acquire(*builder->RequiredInstanceVertexFormat(first.Get()));
    ASSERT_TRUE(format->HasSemantic(Devices::eUsageDrawOrder));
    const int channel = format->OffsetOfSemantic(Devices::eUsageDrawOrder);
    Devices::VertexBufferBuilder records(format);
    for (const Case& c : cases)
    {
        AutoPtr<ChannelSolid> instanced(new ChannelSolid(effect, c.effectFormat));
        ASSERT_TRUE(builder->ComputeInstanceData(node->RenderItem(), records, c.index, instanced.Get(),
                                                 StateAt(c.depth)))
            << c.name;
        ASSERT_EQ(records.VertexCount(), c.records) << c.name;
        // Offsets and strides count floats here. With two records the index is one stride plus the
        // channel offset, which lands in the second record.
        EXPECT_EQ(records.Stream(0)[(c.records - 1) * records.Stride(0) + channel], c.lastChannel) << c.name;
        // The 0.5 is the first argument given to Solid above, and it must survive whatever the
        // wrapper does to the record.
        EXPECT_EQ(records.Stream(0)[(c.records - 1) * records.Stride(0) + 16], 0.5f)
            << c.name << ": the wrapped builder wrote the colour";
    }
}
} // namespace
} // namespace DrawOrderConsolidationTests
