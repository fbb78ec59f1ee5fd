#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/data/DataStore.h"
#include "platform/data/Package.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/data/ZipFile.h"

namespace
{
using namespace quorvan::platform;
using core::storage::datastore::IDataStore;
using data::format::xml::IXMLFrontEnd;
using data::structure::IContainer;

std::string TestPath(const char* name)
{
    return std::string(VYX_TEST_OUTPUT_DIR) + "/" + name;
}

TEST(DataStore, ContainersHavePathsAndRoundTripThroughXML)
{
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    auto top = store->toplevel();
    auto node = top->create(IContainer::eNODE, u"0x1", u"vyx.base");
    ASSERT_TRUE(node);
    EXPECT_EQ(node->path(), u"content.0x1");
    EXPECT_FALSE(top->create(IContainer::eNODE, u"0x1", u""));
    auto inner = node->create(IContainer::eNODE, u"0x2", u"");
    EXPECT_EQ(inner->path(), u"content.0x1.0x2");
    EXPECT_EQ(store->findPath(u"content.0x1.0x2"), inner.get());
    auto link = node->create(IContainer::eLINK, u"RenderGeom", u"");
    link->target(u"content.0x9");
    const float values[3] = {1.5f, -2.0f, 3.25f};
    ASSERT_TRUE(node->createProperty(u"Radius", data::metadata::eValueFloat)->set(values, 3));
    const char16_t text[] = u"GeometryNode";
    node->createProperty(u"interface_id", data::metadata::eValueText)->set(text, 13);
    auto* row = node->createTable(u"VertexFormatTable")->create(u"vf0", data::metadata::eValueInt32);
    const int32_t six[6] = {2, 0, 0, 0, 0, 0};
    row->set(six, 6);

    const std::string xml = IXMLFrontEnd::serializeText(store.get());
    std::unique_ptr<IDataStore> back(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    ASSERT_TRUE(IXMLFrontEnd::parseText(back.get(), xml, &error)) << error;
    auto n = back->toplevel()->find(u"0x1");
    ASSERT_TRUE(n);
    float read[3] = {};
    ASSERT_TRUE(n->property(u"Radius")->get(read, 3));
    EXPECT_EQ(read[2], 3.25f);
    EXPECT_FALSE(n->property(u"Radius")->get(read, 4)) << "a read never goes past the stored values";
    EXPECT_EQ(n->find(u"RenderGeom")->kind(), IContainer::eLINK);
    EXPECT_EQ(n->find(u"RenderGeom")->target(), u"content.0x9");
    EXPECT_EQ(n->table(u"VertexFormatTable")->find(u"vf0")->count(), 6u);
    EXPECT_EQ(IXMLFrontEnd::serializeText(back.get()), xml);
}

TEST(DataStore, MalformedTextIsRefusedAndLeavesTheStoreEmpty)
{
    const std::string deep = std::string(5000, '<') + "";
    std::string nested = "<store>";
    for (int i = 0; i < 1000; ++i)
        nested += "<c n=\"" + std::to_string(i) + "\" k=\"0\">";
    const char* cases[] = {
        "",
        "<store>",
        "<store><c n=\"a\" k=\"0\"></store>",
        "<other/>",
        "<store><c n=\"a\" k=\"7\"/></store>",
        "<store><c n=\"a\" k=\"0\"/><c n=\"a\" k=\"0\"/></store>",
        "<store><p n=\"x\" t=\"12\">0102</p></store>",
        "<store><p n=\"x\" t=\"99\">00</p></store>",
        "<store><p n=\"x\" t=\"12\">zz00zz00</p></store>",
        "<store><p n=\"x\" t=\"12\">010</p></store>",
        "<store><!-- x --></store>",
        "<store><q/></store>",
        "<store>text</store>",
    };
    for (const char* text : cases)
    {
        std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
        store->toplevel()->create(IContainer::eNODE, u"kept", u"");
        std::string error;
        EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_TRUE(store->toplevel()->empty()) << text;
    }
    std::unique_ptr<IDataStore> store(IDataStore::make(nullptr, 64, 0, 0));
    std::string error;
    EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), nested, &error));
    EXPECT_NE(error.find("deeply"), std::string::npos);
    EXPECT_FALSE(IXMLFrontEnd::parseText(store.get(), deep, &error));
}

TEST(Package, PartsRoundTripThroughAZipFileAndASaveReplacesTheFileWhole)
{
    const std::string path = TestPath("data_package.zip");
    std::filesystem::remove(path);
    auto package = package::IPackage::create();
    auto scene = package->createAsset(u"Vyx")->createAsset(u"DefaultScene");
    auto part = scene->createPart(u"world", u"world.xml", u"application/octet-stream");
    ASSERT_TRUE(part);
    EXPECT_FALSE(scene->createPart(u"world", u"other.xml", u""));
    auto w = part->writeStream();
    ASSERT_TRUE(w->open());
    w->write("hello", 5);
    ASSERT_TRUE(w->close());
    std::string error;
    ASSERT_TRUE(package->save(std::u16string(path.begin(), path.end()), error)) << error;

    auto opened = package::IPackage::open(std::u16string(path.begin(), path.end()), error);
    ASSERT_TRUE(opened) << error;
    auto again = opened->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"world");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->fileName(), u"world.xml");
    EXPECT_EQ(again->contentType(), u"application/octet-stream");
    EXPECT_EQ(std::string(again->bytes()->begin(), again->bytes()->end()), "hello");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

TEST(Package, HostileZipFilesAreRefused)
{
    const std::string base = TestPath("data_hostile");
    auto write = [](const std::string& p, std::vector<package::ZipEntry> entries)
    {
        std::string error;
        // Entries are written as given, unsafe names included, to make the hostile file.
        return package::ZipFile::Write(std::u16string(p.begin(), p.end()), entries, error);
    };
    auto bytes = std::make_shared<std::vector<uint8_t>>(3, 'x');
    for (const char* name : {"../evil.xml", "Vyx/../../evil", "/abs/path", "C:/x", "Vyx\\x", "Vyx//x", "./x"})
    {
        const std::string p = base + ".zip";
        ASSERT_TRUE(write(p, {{name, "", bytes}})) << name;
        std::string error;
        EXPECT_FALSE(package::IPackage::open(std::u16string(p.begin(), p.end()), error)) << name;
        EXPECT_FALSE(error.empty());
    }
    // A truncated zip file.
    const std::string good = base + "_good.zip";
    ASSERT_TRUE(write(good, {{"Vyx/a.xml", "a\n", std::make_shared<std::vector<uint8_t>>(5000, 'y')}}));
    std::ifstream in(good, std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), {});
    for (size_t cut : {all.size() / 2, all.size() - 10, size_t(30)})
    {
        const std::string p = base + "_cut.zip";
        std::ofstream(p, std::ios::binary).write(all.data(), static_cast<std::streamsize>(cut));
        std::string error;
        EXPECT_FALSE(package::IPackage::open(std::u16string(p.begin(), p.end()), error)) << cut;
    }
    std::string error;
    EXPECT_FALSE(package::IPackage::open(u"/nonexistent/none.zip", error));
}
} // namespace
