/*
 * Checks that vertex buffer sets, parameter sets, targets and uniform atlases survive a save
 * followed by a load. The bool test parameter picks the storage channel inside RoundTrip, so a
 * test body builds an object, hands it over and compares the result without knowing which driver
 * ran. The save driver is dropped before the load driver is made, and the two share the object
 * manager and the storage written. The load driver stays in the fixture because the tests go on
 * reading the loaded object after RoundTrip has returned.
 */
#include "platform/devices/ParameterSet.h"
#include "platform/devices/buffers/VertexBufferSet.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/UniformAtlas.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;

// Saves one object through a package driver or a host-storage driver and
// loads it back through a new driver of the same kind; the loaded object
// lives as long as the load driver.
class ChannelRoundTrip : public PersistenceFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        // The base set-up runs before the manager is built on the fixture's device.
        PersistenceFixture::SetUp();
        manager = std::make_unique<PersistentObjectManager>(device.Get());
    }
    void TearDown() override
    {
        // The driver was made with a raw pointer to the manager, so it goes first, and the manager
        // goes before the base fixture is torn down.
        load = nullptr;
        manager = nullptr;
        PersistenceFixture::TearDown();
    }

    // Returns the object the load context ends up holding, or null when there is no serializer for
    // the class name or the load fails. The checks in here are EXPECT because gtest's ASSERT
    // macros work only in functions that return void.
    Objects::IBaseInterface* RoundTrip(Objects::IBaseInterface* object)
    {
        const bool hostStream = GetParam();
        AutoPtr<DataPackage> package(new DataPackage(u"", ePackageCreate));
        {
            // This block ends the save driver's hold on the storage before the load driver is
            // opened on it.
            AutoPtr<IDataDriver> save;
            if (hostStream)
                save = new QuilletDataDriver(eSerializerSave, &host, manager.get(), manager->DrawContext(),
                                             nullptr, u"DefaultScene");
            else
                save = new DataDriver(eSerializerSave, package.Get(), manager.get(), manager->DrawContext(),
                                      nullptr, u"DefaultScene");
            Serializer* s = save->GetSerializerCache()->GetSerializer(object->ClassName());
            EXPECT_NE(s, nullptr);
            if (!s)
                return nullptr;
            // The object is serialized before Commit, and both happen while the save driver is
            // alive.
            EXPECT_EQ(s->Serialize(object, save->GetSerializationContext()), eSerializerSuccess);
            EXPECT_TRUE(save->Commit());
        }
        if (hostStream)
            load = new QuilletDataDriver(eSerializerLoad, &host, manager.get(), manager->DrawContext(),
                                         nullptr, u"DefaultScene");
        else
            load = new DataDriver(eSerializerLoad, package.Get(), manager.get(), manager->DrawContext(),
                                  nullptr, u"DefaultScene");
        Serializer* s = load->GetSerializerCache()->GetSerializer(object->ClassName());
        SerializationContext& ctx = load->GetSerializationContext();
        // Stays null on the host channel, where the record is read from a stream and has no
        // container to pass to DeSerialize.
        SharedPtr<IContainer> first;
        if (hostStream)
        {
            // Values on a stream follow one another without names, so the class name has to be
            // consumed here before DeSerialize can read the fields behind it.
            WideString className;
            EXPECT_EQ(GeneralSerializer::ReadInterfaceID(nullptr, className, ctx), eSerializerSuccess);
            EXPECT_EQ(className, object->ClassName()->Text());
        }
        else
        {
            // In a package the saved object is the first child of the top container.
            first = ctx.mTopContainer ? ctx.mTopContainer->child(0) : nullptr;
            EXPECT_TRUE(first);
        }
        if (!s || s->DeSerialize(first, ctx) != eSerializerSuccess)
            return nullptr;
        if (hostStream)
        {
            // A serializer that reads fewer values than it wrote would leave bytes behind, which
            // the comparisons of the object alone might not show.
            EXPECT_TRUE(ctx.mReadStream->AtEnd());
        }
        return ctx.mObject;
    }

    // Members are destroyed last to first, so load lets go of its driver before host and the
    // manager disappear.
    std::unique_ptr<PersistentObjectManager> manager;
    Qs::MemoryStorage host;
    AutoPtr<IDataDriver> load;
};

TEST_P(ChannelRoundTrip, VertexBufferSetsKeepTheirStreamsInOrderWithTheirChannels)
{
    AutoPtr<Devices::SimpleMesh> a(BoxMesh(1.0f, true)), b(BoxMesh(2.0f, true)), c(BoxMesh(3.0f, true));
    Devices::VertexBufferSet set(device.Get(), a->VertexBuffer()->VertexFormat(), 8);
    set.Add(a->VertexBuffer(), Devices::VertexBufferSet::StandardChannel());
    set.Add(b->VertexBuffer(), Objects::Intern(u"Normals"));
    // The third stream has no channel name, so the comparison of names below covers a missing one
    // too.
    set.Add(c->VertexBuffer(), nullptr);
    auto* loaded = static_cast<Devices::VertexBufferSet*>(
        RoundTrip(&set)->GetInterface(Devices::VertexBufferSet::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    AutoPtr<Devices::VertexBufferSet> hold(loaded);
    EXPECT_EQ(loaded->VertexFormat(), set.VertexFormat());
    // Fatal, because the loop below indexes three streams.
    ASSERT_EQ(loaded->StreamCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(loaded->NameAt(i), set.NameAt(i));
        Devices::AVertexBuffer* vb = loaded->SafeBuffer(i);
        ASSERT_NE(vb, nullptr);
        // Comparing the hex texts checks size and content at once and prints the bytes when they
        // differ.
        EXPECT_EQ(Hex(vb->StreamData(0), vb->StreamSize(0)),
                  Hex(set.SafeBuffer(i)->StreamData(0), set.SafeBuffer(i)->StreamSize(0)));
    }
    // Looks the first stream up by its channel, where the loop went by position.
    EXPECT_EQ(loaded->IndexOf(Devices::VertexBufferSet::StandardChannel()), 0);
}

TEST_P(ChannelRoundTrip, ParameterSetsKeepTheParametersThatAreSet)
{
    Devices::AParameterSet set;
    AutoPtr<Devices::AParameter> gloss(
        new Devices::AParameter(Objects::Intern(u"Gloss"), Devices::AParameter::eFloat, 0));
    // Sits between two parameters that are set. Leaving it out of the record moves Mode from index
    // 2 to index 1 in the loaded set.
    AutoPtr<Devices::AParameter> unset(
        new Devices::AParameter(Objects::Intern(u"Unset"), Devices::AParameter::eInt, 0));
    AutoPtr<Devices::AParameter> mode(
        new Devices::AParameter(Objects::Intern(u"Mode"), Devices::AParameter::eInt, 3));
    // Setting the value through AsFloat also marks the parameter as set, which the check before
    // the round trip confirms.
    gloss->AsFloat(0.25f);
    const int modes[3] = {4, 5, 6};
    // A plain memory copy into the value cannot mark the parameter, so MarkSet has to follow or
    // Mode would be left out like Unset.
    std::memcpy(mode->Value(), modes, sizeof modes);
    mode->MarkSet();
    for (Devices::AParameter* p : {gloss.Get(), unset.Get(), mode.Get()})
        set.Add(p);
    ASSERT_TRUE(gloss->IsSet());
    ASSERT_FALSE(unset->IsSet());
    auto* loaded = static_cast<Devices::AParameterSet*>(
        RoundTrip(&set)->GetInterface(Devices::AParameterSet::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ((*loaded)[0]->Name(), gloss->Name());
    EXPECT_EQ((*loaded)[0]->AsFloat(), 0.25f);
    EXPECT_EQ((*loaded)[1]->Name(), mode->Name());
    EXPECT_EQ((*loaded)[1]->ArraySize(), 3);
    EXPECT_EQ(Hex((*loaded)[1]->Value(), (*loaded)[1]->ValueSize()), Hex(modes, sizeof modes));
}

TEST_P(ChannelRoundTrip, TargetsComeBackFromTheTargetCacheWithTheirSizeAndFormat)
{
    AutoPtr<Devices::ATarget> target(
        new Devices::ATarget(device.Get(), 640, 480, Objects::EFORMAT_R8G8B8A8_UNORM, 4));
    auto* loaded = static_cast<Devices::ATarget*>(
        RoundTrip(target.Get())->GetInterface(Devices::ATarget::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // The loaded target must be a second object, otherwise the checks below would just read back
    // the one that was saved.
    EXPECT_NE(loaded, target.Get());
    EXPECT_EQ(loaded->Width(), 640);
    EXPECT_EQ(loaded->Height(), 480);
    EXPECT_EQ(loaded->Format(), Objects::EFORMAT_R8G8B8A8_UNORM);
    EXPECT_EQ(loaded->SampleCount(), 4);
    EXPECT_EQ(loaded->VirtualDevice(), device.Get());
}

TEST_P(ChannelRoundTrip, UniformAtlasesKeepEveryFieldAndTheirChartsInOrder)
{
    // A 64 x 32 target holds cells of 14 x 10 with a guard band of 2: four to
    // a row. Named and unnamed charts alternate, so that a reader keeping its
    // place only for named ones would lose it.
    AutoPtr<Devices::ATarget> raster(
        new Devices::ATarget(device.Get(), 64, 32, Objects::EFORMAT_R8G8B8A8_UNORM, 1));
    AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas(raster.Get(), {14, 10}, 0));
    // Set before the charts are added, because the origins expected below count the band in.
    atlas->GuardBand(2);
    atlas->ClearColor({0.25f, 0.5f, 0.75f, 1.0f});
    const char16_t* names[] = {u"first", nullptr, u"third", nullptr, u"fifth"};
    // Add answers with the new chart's index. The user ids start at 100 so that they cannot be
    // mistaken for indices.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(atlas->Add(names[i] ? Objects::Intern(names[i]) : nullptr, nullptr, 100 + i), i);
    // Each cell takes 14 + 2 = 16 across, so 64 / 16 = 4 fill the first row. The fifth chart
    // starts the second row at x = 0 and y = 10 + 2 = 12.
    EXPECT_EQ((*atlas)[4].origin.x, 0);
    EXPECT_EQ((*atlas)[4].origin.y, 12);

    auto* loaded = static_cast<Devices::UniformAtlas*>(
        RoundTrip(atlas.Get())->GetInterface(Devices::UniformAtlas::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->UniformSize().x, 14);
    EXPECT_EQ(loaded->UniformSize().y, 10);
    EXPECT_EQ(loaded->GuardBand(), 2);
    EXPECT_EQ(loaded->ClearColor().x, 0.25f);
    EXPECT_EQ(loaded->ClearColor().w, 1.0f);
    // The raster is asked for its target interface only if there is one, so a lost raster fails
    // the next check instead of crashing.
    auto* target = loaded->BaseRaster() ? static_cast<Devices::ATarget*>(loaded->BaseRaster()->GetInterface(
                                              Devices::ATarget::InterfaceID()))
                                        : nullptr;
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->Width(), 64);
    ASSERT_EQ(loaded->ChartCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        // Origins and names are compared with the saved atlas, sizes and user ids with the literal
        // values used to build it.
        const Devices::Chart& a = (*atlas)[i];
        const Devices::Chart& b = (*loaded)[i];
        EXPECT_EQ(b.origin.x, a.origin.x);
        EXPECT_EQ(b.origin.y, a.origin.y);
        EXPECT_EQ(b.size.x, 14);
        EXPECT_EQ(b.size.y, 10);
        EXPECT_EQ(b.userID, 100 + i);
        EXPECT_EQ(b.name, a.name);
    }
}

TEST_P(ChannelRoundTrip, AnAtlasWithoutChartsOrRasterLoadsWithoutThem)
{
    // Built without a raster and with no chart added, so the record has to express both absences.
    AutoPtr<Devices::UniformAtlas> atlas(new Devices::UniformAtlas({8, 8}, 0));
    auto* loaded = static_cast<Devices::UniformAtlas*>(
        RoundTrip(atlas.Get())->GetInterface(Devices::UniformAtlas::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->UniformSize().x, 8);
    EXPECT_EQ(loaded->BaseRaster(), nullptr);
    EXPECT_EQ(loaded->ChartCount(), 0);
}

// The last argument turns the parameter into a suffix of the test name, so a failure shows which
// channel it came from. gtest needs these suffixes to be unique.
INSTANTIATE_TEST_SUITE_P(BothChannels, ChannelRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "HostStorage" : "Package"; });

} // namespace SerializationTests
