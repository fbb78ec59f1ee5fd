/*
 * Checks that symbol sets keep their symbols, points and catalog texture through a save and a
 * load. The sets are built by one helper from each symbol's index, so the expected numbers can be
 * worked out in the tests. One test goes through the fixture's package, one drives the host-stream
 * drivers by hand, and one breaks a stored symbol's name between save and load.
 */
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
using Devices::ASymbol;
using Devices::ASymbolSet;

namespace
{
// Symbol i gets the ID 10 + i and a position and colour scaled by i, so symbol 1 has ID 11, y 2
// and colour x 0.25. The catalog is 2 x 2 with one byte a texel, hence four texels.
AutoPtr<ASymbolSet> MakeSet(int symbols)
{
    AutoPtr<ASymbolSet> set(new ASymbolSet());
    for (int i = 0; i < symbols; ++i)
        set->Add(ASymbol(10 + i, {float(i), 2.0f * i, -1.0f}, {0.25f * i, 0.5f, 1.0f, 0.75f}));
    const uint8_t texels[4] = {1, 2, 3, 4};
    set->Catalog(AutoPtr<Devices::ASimpleTexture>(
        new Devices::ASimpleTexture(2, 2, Objects::EFORMAT_R8_UNORM, texels)));
    return set;
}
} // namespace

TEST_F(PackageFixture, SymbolSetsKeepTheirSymbolsAndCatalog)
{
    // The empty set is a case of its own: it has to load as a set with no symbols, not as null.
    for (int symbols : {3, 0})
    {
        SCOPED_TRACE(symbols);
        AutoPtr<ASymbolSet> set = MakeSet(symbols);
        ASSERT_TRUE(Save({set.Get()}));
        auto* loaded = As<ASymbolSet>(Load(ASymbolSet::InterfaceID()));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(result, eSerializerSuccess);
        ASSERT_EQ(loaded->Count(), symbols);
        for (int i = 0; i < symbols; ++i)
        {
            EXPECT_EQ((*loaded)[i].ID(), (*set)[i].ID());
            EXPECT_EQ((*loaded)[i].Position().y, (*set)[i].Position().y);
            EXPECT_EQ((*loaded)[i].Color().x, (*set)[i].Color().x);
            EXPECT_EQ((*loaded)[i].Color().w, 0.75f);
        }
        // The points are made, and the catalog comes back.
        EXPECT_EQ(loaded->VertexCount(), symbols);
        auto* catalog = As<Devices::ASimpleTexture>(loaded->Catalog());
        ASSERT_NE(catalog, nullptr);
        EXPECT_EQ(catalog->Width(), 2);
        EXPECT_EQ(catalog->Format(), Objects::EFORMAT_R8_UNORM);
    }
}

TEST_F(PackageFixture, SymbolSetsTravelOnHostStreamsInCallOrder)
{
    AutoPtr<ASymbolSet> set = MakeSet(2);
    // A set without a catalog has to come back with none, which the last check looks at.
    set->Catalog(nullptr);
    Qs::MemoryStorage host;
    manager = std::make_unique<PersistentObjectManager>(device.Get());
    {
        // The block ends the saving driver, after its commit, before a second driver opens the
        // same storage.
        AutoPtr<QuilletDataDriver> save(new QuilletDataDriver(
            eSerializerSave, &host, manager.get(), manager->DrawContext(), nullptr, u"DefaultScene"));
        Serializer* s = save->GetSerializerCache()->GetSerializer(ASymbolSet::InterfaceID());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->Serialize(set.Get(), save->GetSerializationContext()), eSerializerSuccess);
        ASSERT_TRUE(save->Commit());
    }
    AutoPtr<QuilletDataDriver> driver(new QuilletDataDriver(
        eSerializerLoad, &host, manager.get(), manager->DrawContext(), nullptr, u"DefaultScene"));
    Serializer* s = driver->GetSerializerCache()->GetSerializer(ASymbolSet::InterfaceID());
    SerializationContext& ctx = driver->GetSerializationContext();
    WideString className;
    // Values on the stream have no record to be looked up in, so they are read in the order they
    // were written: the interface ID first, then the object, with an empty container passed in.
    ASSERT_EQ(GeneralSerializer::ReadInterfaceID(nullptr, className, ctx), eSerializerSuccess);
    SharedPtr<IContainer> none;
    ASSERT_EQ(s->DeSerialize(none, ctx), eSerializerSuccess);
    // The load has to use up exactly what the save wrote; a value left over would be taken for the
    // start of whatever follows.
    EXPECT_TRUE(ctx.mReadStream->AtEnd());
    auto* loaded = As<ASymbolSet>(ctx.mObject);
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->Count(), 2);
    EXPECT_EQ((*loaded)[1].ID(), 11);
    EXPECT_EQ((*loaded)[1].Position().y, 2.0f);
    EXPECT_EQ((*loaded)[1].Color().x, 0.25f);
    EXPECT_EQ(loaded->Catalog(), nullptr);
}

TEST_F(PackageFixture, ASymbolSetWithAGapIsRefused)
{
    AutoPtr<ASymbolSet> set = MakeSet(3);
    ASSERT_TRUE(Save({set.Get()}));
    // After the renaming no record is called Symbol::1, and the error has to name that missing
    // record, not the Symbol::7 found in its place.
    EditPart(u"symbolset", "Symbol::1", "Symbol::7");
    ErrorCapture errors;
    EXPECT_EQ(Load(ASymbolSet::InterfaceID()), nullptr);
    EXPECT_EQ(result, eSerializerFailure);
    EXPECT_TRUE(errors.Mentions(u"Symbol::1")) << errors.Text();
}

} // namespace SerializationTests
