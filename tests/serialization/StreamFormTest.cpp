#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/DataDriver.h"
#include "serialization/drivers/MeshStreamSerializer.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
using namespace Vyx::Serialization;

// The stream "world" of a host storage after a save.
Qs::MemoryStream WorldStream(Qs::MemoryStorage& host)
{
    auto* scene = host.Child(u"Vyx")->Child(u"DefaultScene");
    return Qs::MemoryStream(scene->StreamBytes(u"world"));
}

TEST_F(PersistenceFixture, TheHostStreamHoldsTheWorldRecordInCallOrder)
{
    Qs::MemoryStorage host;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        manager.World()->Add(Geometry(mesh, nullptr, 1.0f));
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerSave, &host, &manager, nullptr, nullptr, u"DefaultScene"));
        ASSERT_TRUE(manager.SaveWorld(driver.Get()));
    }
    ASSERT_NE(host.Child(u"Vyx")->Child(u"DefaultScene")->StreamBytes(u"stream_mesh_000"), nullptr);
    Qs::MemoryStream s = WorldStream(host);
    WideString text;
    ASSERT_TRUE(read(&s, text));
    EXPECT_EQ(text, u"ARenderList");
    ASSERT_TRUE(read(&s, text)); // the resource key
    EXPECT_EQ(text.substr(0, 2), u"0x");
    uint32_t revision = 0;
    int32_t mode = 0;
    ASSERT_TRUE(s.ReadUInt32s(&revision, 1));
    ASSERT_TRUE(s.ReadInt32s(&mode, 1));
    EXPECT_EQ(revision, 5u);
    EXPECT_EQ(mode, 1);
    ASSERT_TRUE(read(&s, text));
    EXPECT_EQ(text, u"GeometryNode");
    // The end mark follows the node record, then "Accelerate".
    const auto& bytes = *host.Child(u"Vyx")->Child(u"DefaultScene")->StreamBytes(u"world");
    const std::u16string mark = u"WorldSerializerEndMark";
    const std::string needle(reinterpret_cast<const char*>(mark.data()), mark.size() * 2);
    const std::string all(bytes.begin(), bytes.end());
    const size_t at = all.find(needle);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(all.size(), at + needle.size() + 1);
}

TEST_F(PersistenceFixture, AHostStreamLoadsOnlyWhenItBeginsWithARenderList)
{
    struct Case
    {
        const char16_t* first;
        bool loads;
    };
    for (const Case& c : {Case{u"BSPWorld", false}, Case{u"GeometryNode", false}, Case{nullptr, true}})
    {
        Qs::MemoryStorage host;
        Qs::IWriteStreamBase* w =
            host.OpenStorage(u"Vyx", true)->OpenStorage(u"DefaultScene", true)->CreateWriteStream(u"world");
        if (c.first)
        {
            write(w, c.first);
            write(w, u"0x1");
        }
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        manager.World()->Add(Geometry(mesh, nullptr, 1.0f));
        AutoPtr<QuilletDataDriver> driver(
            new QuilletDataDriver(eSerializerLoad, &host, &manager, nullptr, nullptr, u"DefaultScene"));
        ErrorCapture errors;
        EXPECT_EQ(manager.LoadWorld(driver.Get()), c.loads);
        EXPECT_EQ(NodesOf(manager.World()).size(), 1u);
        EXPECT_EQ(errors.messages.empty(), c.loads);
    }
}

TEST_F(PersistenceFixture, PagesCloseAfterTheBufferThatPassesTheLimit)
{
    for (bool package : {true, false})
    {
        Qs::MemoryStorage host;
        AutoPtr<DataPackage> pack(new DataPackage(u"", ePackageCreate));
        AutoPtr<IDataDriver> driver(
            package
                ? static_cast<IDataDriver*>(new DataDriver(eSerializerSave, pack.Get(), u"DefaultScene"))
                : new QuilletDataDriver(eSerializerSave, &host, nullptr, nullptr, nullptr, u"DefaultScene"));
        driver->GetMeshStream().SetMaxPageSize(100);
        Serializer* s = driver->GetSerializerCache()->GetSerializer(Devices::AVertexBuffer::InterfaceID());
        ASSERT_NE(s, nullptr);
        SerializationContext& ctx = driver->GetSerializationContext();
        float xyz[15] = {};
        std::vector<std::array<int64_t, 3>> records;
        std::vector<AutoPtr<Devices::AVertexBuffer>> buffers;
        for (int i = 0; i < 3; ++i)
        {
            buffers.emplace_back(Devices::BufferCache::CreateVertexBuffer(
                Devices::FormatCache::Acquire(Devices::eVFPosition), 5, xyz));
            ASSERT_EQ(buffers.back()->SizeInMemory(), 60u);
            ASSERT_EQ(s->Serialize(buffers.back().Get(), ctx), eSerializerSuccess);
            if (package)
            {
                std::array<int64_t, 3> r{};
                ASSERT_TRUE(ctx.mContainer->property(u"vertex_stream")->get(r.data(), 3));
                records.push_back(r);
            }
        }
        if (!package)
        {
            // On the host stream each buffer's record follows its other values.
            Qs::MemoryStream st = WorldStream(host);
            for (int i = 0; i < 3; ++i)
            {
                WideString text;
                bool dynamic = true, saved = true;
                int32_t streams = 0;
                std::array<int64_t, 3> r{};
                ASSERT_TRUE(read(&st, text) && read(&st, text));
                ASSERT_TRUE(st.ReadBools(&dynamic, 1) && st.ReadBools(&saved, 1));
                ASSERT_TRUE(read(&st, text) && read(&st, text)); // the format's id
                // The shared format is written whole once, then by its id alone.
                int32_t fields = 0, six[6];
                if (i == 0)
                {
                    ASSERT_TRUE(st.ReadInt32s(&fields, 1) && st.ReadInt32s(six, 6));
                }
                ASSERT_TRUE(st.ReadInt32s(&streams, 1) && st.ReadInt64s(r.data(), 3));
                records.push_back(r);
                if (i == 0)
                {
                    ASSERT_TRUE(saved);
                }
            }
        }
        const std::vector<std::array<int64_t, 3>> expected{{0, 0, 60}, {0, 60, 60}, {1, 0, 60}};
        EXPECT_EQ(records, expected) << (package ? "package" : "host storage");
    }
}

// Every value kind written and read back on both channels.
TEST_F(PersistenceFixture, EveryValueKindRoundTripsOnBothChannels)
{
    Qs::MemoryStorage host;
    AutoPtr<DataPackage> pack(new DataPackage(u"", ePackageCreate));
    for (bool stream : {false, true})
    {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        Qs::MemoryStream memory(bytes);
        AutoPtr<DataDriver> driver(new DataDriver(eSerializerSave, pack.Get(), u"Values"));
        SerializationContext ctx;
        ctx.mDriver = driver.Get();
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        IContainer* c = stream ? nullptr : store->toplevel().get();
        ctx.mWriteStream = stream ? &memory : nullptr;
        const vec3<int> ints{-1, 0, 7};
        const vec4<double> d4{1.5, -2.5, 3.25, 1e300};
        const vec2<float> f2{0.5f, -0.25f};
        const float floats[5] = {1, 2, 3, 4, 5};
        const std::u16string longest(32768, u'x');
        GeneralSerializer::SetProperty(c, u"b", true, ctx);
        GeneralSerializer::SetProperty(c, u"i", -42, ctx);
        GeneralSerializer::SetProperty(c, u"u", 4000000000u, ctx);
        GeneralSerializer::SetProperty(c, u"f", 2.5f, ctx);
        GeneralSerializer::SetProperty(c, u"d", 0.1, ctx);
        GeneralSerializer::SetProperty(c, u"v3i", &ints, ctx);
        GeneralSerializer::SetProperty(c, u"v4d", &d4, ctx);
        GeneralSerializer::SetProperty(c, u"v2f", &f2, ctx);
        GeneralSerializer::SetArray(c, u"fa", floats, Data::data::metadata::eValueFloat, 5, ctx);
        GeneralSerializer::SetProperty(c, u"t", u"h\u00e9llo", ctx);
        GeneralSerializer::SetProperty(c, u"empty", u"", ctx);
        GeneralSerializer::SetProperty(c, u"long", longest.c_str(), ctx);
        if (!stream)
        {
            EXPECT_EQ(c->property(u"v3i")->type(), Data::data::metadata::eValueUInt32);
        }

        ctx.mWriteStream = nullptr;
        ctx.mReadStream = stream ? &memory : nullptr;
        bool b = false;
        int i = 0;
        unsigned u = 0;
        float f = 0;
        double d = 0;
        vec3<int> ri{};
        vec4<double> rd{};
        vec2<float> rf{};
        std::vector<uint8_t> fa;
        uint32_t count = 0;
        WideString t, empty = u"kept", big;
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"b", b, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"i", i, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"u", u, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"f", f, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"d", d, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"v3i", &ri, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"v4d", &rd, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"v2f", &rf, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetArray(c, u"fa", fa, Data::data::metadata::eValueFloat, count, ctx),
                  eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"t", t, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"empty", empty, ctx), eSerializerSuccess);
        EXPECT_EQ(GeneralSerializer::GetProperty(c, u"long", big, ctx), eSerializerSuccess);
        EXPECT_TRUE(b);
        EXPECT_EQ(i, -42);
        EXPECT_EQ(u, 4000000000u);
        EXPECT_EQ(f, 2.5f);
        EXPECT_EQ(d, 0.1);
        EXPECT_EQ(ri.x, -1);
        EXPECT_EQ(ri.z, 7);
        EXPECT_EQ(rd.w, 1e300);
        EXPECT_EQ(rf.y, -0.25f);
        ASSERT_EQ(count, 5u);
        EXPECT_EQ(reinterpret_cast<const float*>(fa.data())[4], 5.0f);
        EXPECT_EQ(t, u"h\u00e9llo");
        EXPECT_EQ(empty, u"");
        EXPECT_EQ(big, longest);
        if (stream)
        {
            EXPECT_TRUE(memory.AtEnd());
        }
        EXPECT_EQ(driver->InputErrorCount(), 0);
    }
}

TEST_F(PersistenceFixture, AStoredBoolByteOtherThanZeroOrOneIsRefused)
{
    AutoPtr<DataPackage> pack(new DataPackage(u"", ePackageCreate));
    AutoPtr<DataDriver> driver(new DataDriver(eSerializerLoad, pack.Get(), u"Values"));
    SerializationContext ctx;
    ctx.mDriver = driver.Get();
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    IContainer* c = store->toplevel().get();
    for (const auto& [key, byte] : {std::pair{u"zero", uint8_t(0)}, {u"one", uint8_t(1)}, {u"two", uint8_t(2)}})
        ASSERT_TRUE(c->createProperty(key, Data::data::metadata::eValueBool)->setBytes(&byte, 1));
    ErrorCapture errors;
    bool v = true;
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"zero", v, ctx), eSerializerSuccess);
    EXPECT_FALSE(v);
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"one", v, ctx), eSerializerSuccess);
    EXPECT_TRUE(v);
    v = false;
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"two", v, ctx), eSerializerFailure);
    EXPECT_FALSE(v) << "the value is left as it was";
    EXPECT_EQ(driver->InputErrorCount(), 1);
    EXPECT_TRUE(errors.Mentions(u"A stored bool is neither 0 nor 1.")) << errors.Text();
}

TEST_F(PersistenceFixture, ValuesOfAnotherTypeOrSizeOrBeyondTheStreamAreRefused)
{
    AutoPtr<DataPackage> pack(new DataPackage(u"", ePackageCreate));
    AutoPtr<DataDriver> driver(new DataDriver(eSerializerLoad, pack.Get(), u"Values"));
    SerializationContext ctx;
    ctx.mDriver = driver.Get();
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    IContainer* c = store->toplevel().get();
    GeneralSerializer::SetProperty(c, u"f", 1.0f, ctx);
    const float three[3] = {1, 2, 3};
    GeneralSerializer::SetProperty(c, u"short", three, 3, ctx);
    ErrorCapture errors;
    int i = 5;
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"f", i, ctx), eSerializerFailure);
    EXPECT_EQ(i, 5);
    float four[4] = {};
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"short", four, 4, ctx), eSerializerFailure);
    EXPECT_EQ(GeneralSerializer::GetProperty(c, u"absent", i, ctx), eSerializerFailure);
    EXPECT_EQ(driver->InputErrorCount(), 2) << "an absent key is not bad input";

    // A text longer than the limit is written as its length alone and refused.
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    Qs::MemoryStream memory(bytes);
    EXPECT_FALSE(write(&memory, std::u16string(32769, u'y')));
    EXPECT_EQ(bytes->size(), 4u);
    WideString t;
    EXPECT_FALSE(read(&memory, t));
    // A length beyond the bytes that follow is refused before anything is sized.
    auto more = std::make_shared<std::vector<uint8_t>>();
    Qs::MemoryStream shortStream(more);
    const uint32_t length = 1000;
    shortStream.WriteLength(&length);
    shortStream.WriteWideChars(u"ab", 2);
    EXPECT_FALSE(read(&shortStream, t));
    EXPECT_FALSE(errors.messages.empty());
}

TEST(Names, CleaningAndUniqueNames)
{
    WideString path = u"C:\\tex\\a.b[1]?.png";
    GeneralSerializer::UniformName(path, u'_');
    EXPECT_EQ(path, u"C__tex_a_b_1___png");
    EXPECT_NE(GeneralSerializer::UniqueName(u"a.b"), GeneralSerializer::UniqueName(u"a_b"));
    for (const char16_t* bad : {u"", u".", u"..", u"a/b", u"a\\b", u"C:x"})
        EXPECT_FALSE(GeneralSerializer::SafeFileName(bad));
    EXPECT_TRUE(GeneralSerializer::SafeFileName(GeneralSerializer::UniqueName(u"../../etc/passwd")));
}

} // namespace SerializationTests
