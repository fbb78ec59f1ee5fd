/*
 * Damages saved scenes in many ways and checks that a load refuses them with an error and leaves
 * the world it was given unchanged. SetUp saves one scene as a package and as an archive, Edited
 * changes one part in a copy of the package, and ExpectRefused loads a damaged file into a manager
 * that already holds a node. Other tests rewrite zip entries directly to damage names, sizes and
 * CRCs. The later ones feed lying host streams and random mutations, and the last loads older
 * revisions that must still be accepted.
 */
#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "platform/data/DataStore.h"
#include "platform/data/Package.h"
#include "platform/data/PieceOutline.h"
#include "platform/data/XMLFrontEnd.h"
#include "platform/data/ZipFile.h"
#include "platform/storage/MemoryStorage.h"
#include "serialization/drivers/QuilletDataDriver.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
namespace Pkg = quorvan::platform::package;

// The hexadecimal form in which a data store holds a text.
std::string TextHex(const std::u16string& text)
{
    // A char16_t is two bytes, so the 18 characters of GeometryNodeDouble give the hex form of 36
    // bytes.
    return Hex(text.data(), text.size() * 2);
}

// Gives each test the same scene in both stored forms. The tests write their damaged copies to
// other paths, so the two source files stay valid throughout a test.
class HostilePackages : public PersistenceFixture
{
protected:
    void SetUp() override
    {
        PersistenceFixture::SetUp();
        good = OutputPath("hostile_source.vyx");
        // This manager ends with SetUp, so what the tests load can come from the files alone.
        PersistentObjectManager manager(device.Get());
        BuildScene(manager.World());
        ASSERT_TRUE(manager.SaveWorld(Wide(good).c_str(), false, u"DefaultScene"));
        goodArchive = OutputPath("hostile_source.zip");
        ASSERT_TRUE(manager.SaveWorld(Wide(goodArchive).c_str(), true, u"DefaultScene"));
    }

    // Writes a copy of the good package with one part changed by `edit`.
    std::string Edited(const std::string& name, const std::u16string& part,
                       const std::function<void(std::vector<uint8_t>&)>& edit)
    {
        std::string error;
        // Opened anew on each call, so edits from one call do not show up in the next.
        auto package = Pkg::IPackage::open(Wide(good), error);
        EXPECT_TRUE(package) << error;
        auto scene = package->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        auto p = scene->findPart(part);
        EXPECT_TRUE(p) << OS::Utf16ToUtf8(part);
        // EXPECT does not stop the function, so a missing part has to be skipped here before its
        // bytes are touched.
        if (p)
            edit(*p->bytes());
        const std::string path = OutputPath(name);
        EXPECT_TRUE(package->save(Wide(path), error)) << error;
        return path;
    }

    // Changes the first match and leaves the rest. If the text is not found the bytes stay as they
    // were and the test fails, so an edit that no longer fits the format cannot pass for a tested
    // case.
    static void Replace(std::vector<uint8_t>& bytes, const std::string& from, const std::string& to)
    {
        std::string s(bytes.begin(), bytes.end());
        const size_t at = s.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        s.replace(at, from.size(), to);
        bytes.assign(s.begin(), s.end());
    }

    // Loads into a manager that already holds one node: a refused load must
    // leave exactly that node.
    void ExpectRefused(const std::string& path, bool archive, const std::u16string& part)
    {
        // The last argument is a text the error must mention, not necessarily a part name. An
        // empty one accepts any error.
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        manager.World()->Add(Geometry(mesh, nullptr, 1.0f));
        // Taken before the load, so that the comparison at the end covers the content of the world
        // and not just its node count.
        const std::string before = Describe(manager.World());
        ErrorCapture errors;
        EXPECT_FALSE(manager.LoadWorld(Wide(path).c_str(), archive, u"DefaultScene")) << path;
        // Answering false is not enough, since a refusal without a message would leave the user
        // without a reason.
        EXPECT_FALSE(errors.messages.empty()) << path;
        if (!part.empty())
        {
            EXPECT_TRUE(errors.Mentions(part)) << path << "\n" << errors.Text();
        }
        EXPECT_EQ(Describe(manager.World()), before) << path;
    }

    // Paths of the package and of the archive written in SetUp.
    std::string good, goodArchive;
};

TEST_F(HostilePackages, MalformedPartsAreRefusedNamingThePart)
{
    // One damaged copy: the file to write, the part to change, how to change it, and the text the
    // error must contain.
    struct Case
    {
        const char* name;
        const char16_t* part;
        std::function<void(std::vector<uint8_t>&)> edit;
        // The property, class or link at fault where the part can still be read that far,
        // otherwise the part itself.
        const char16_t* named;
    };
    // The cases go from parts that are not XML any more to single wrong values. The extra 16
    // digits in WorldBox add 8 bytes to its value, and the replaced class name is as long as the
    // real one, so just the class is wrong and not the length.
    const std::vector<Case> cases = {
        {"cut_xml.vyx", u"world", [](auto& b) { b.resize(b.size() / 2); }, u"world"},
        {"garbage_xml.vyx", u"rendergeom", [](auto& b) { b.assign(100, '<'); }, u"rendergeom"},
        {"wrong_type.vyx", u"rendergeom",
         [](auto& b) { Replace(b, "n=\"PrimitiveType\" t=\"12\"", "n=\"PrimitiveType\" t=\"16\""); },
         u"PrimitiveType"},
        {"wrong_size.vyx", u"world",
         [](auto& b) { Replace(b, "n=\"WorldBox\" t=\"17\">", "n=\"WorldBox\" t=\"17\">0000000000000000"); },
         u"WorldBox"},
        {"unknown_class.vyx", u"world",
         [](auto& b) { Replace(b, TextHex(u"GeometryNodeDouble"), TextHex(u"GeometryNodeTriple")); },
         u"GeometryNodeTriple"},
        {"short_page.vyx", u"stream_mesh_000", [](auto& b) { b.resize(10); }, u"stream_mesh_000"},
        {"long_resource.vyx", u"world",
         [](auto& b) {
             // The 80 added characters take 160 bytes, or 320 digits, in front of the value
             // already there, so the property stays well formed and is merely too long.
             Replace(b, "n=\"ResourceID\" t=\"3\">",
                     "n=\"ResourceID\" t=\"3\">" + TextHex(std::u16string(80, u'7')));
         },
         u"ResourceID"},
        {"missing_target.vyx", u"world",
         [](auto& b) {
             // The word is put in front of the rest of the target name, so the link keeps its form
             // and points to a record that does not exist.
             Replace(b, "n=\"RenderGeom\" k=\"2\" to=\"content.",
                     "n=\"RenderGeom\" k=\"2\" to=\"content.nowhere");
         },
         u"content.nowhere"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ExpectRefused(Edited(c.name, c.part, c.edit), false, c.named);
    }
}

// The parts read record by record are checked side by side: a refusal
// keeps its own part's message, the one it gives when it is the only fault.
TEST_F(HostilePackages, PartsCheckedSideBySideKeepTheirOwnRefusals)
{
    // Two different kinds of damage, so that the two refusals can be told apart by their wording.
    const auto cut = [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); };
    const auto garbage = [](std::vector<uint8_t>& b) { b.assign(100, '<'); };
    // The first refusal a load of the good package with these parts edited
    // reports, with its context.
    auto refusal = [&](const std::vector<std::pair<const char16_t*, std::function<void(std::vector<uint8_t>&)>>>& edits)
    {
        std::string error;
        auto package = Pkg::IPackage::open(Wide(good), error);
        EXPECT_TRUE(package) << error;
        auto scene = package->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        // All edits go into one copy of the package, which is what lets two parts be faulty at the
        // same time.
        for (const auto& [part, edit] : edits)
            edit(*scene->findPart(part)->bytes());
        const std::string path = OutputPath("side_by_side.vyx");
        EXPECT_TRUE(package->save(Wide(path), error)) << error;
        PersistentObjectManager manager(device.Get());
        ErrorCapture errors;
        EXPECT_FALSE(manager.LoadWorld(Wide(path).c_str(), false, u"DefaultScene"));
        // An empty text means that no error was reported, and the prefix checks below would then
        // fail.
        return errors.contexts.empty() ? std::u16string() : errors.contexts.front();
    };
    // First each part is damaged alone, to learn the refusal it gives by itself. The combined
    // loads are compared with these texts.
    const std::u16string worldAlone = refusal({{u"world", cut}});
    const std::u16string geometryAlone = refusal({{u"rendergeom", garbage}});
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    ASSERT_EQ(worldAlone.rfind(u"world: ", 0), 0u) << OS::Utf16ToUtf8(worldAlone);
    ASSERT_EQ(geometryAlone.rfind(u"rendergeom: ", 0), 0u) << OS::Utf16ToUtf8(geometryAlone);
    // The prefixes "world: " and "rendergeom: " are 7 and 12 characters long. What follows them
    // must differ, or a message attached to the wrong part could go unnoticed.
    ASSERT_NE(worldAlone.substr(7), geometryAlone.substr(12));
    // The world is read first, so its refusal is the one reported.
    EXPECT_EQ(refusal({{u"world", cut}, {u"rendergeom", garbage}}), worldAlone);
    // The index buffer part is damaged as well, and the geometry part's refusal still has to come
    // first.
    EXPECT_EQ(refusal({{u"rendergeom", garbage}, {u"dsIndexBuffer", cut}}), geometryAlone);
}

TEST_F(HostilePackages, DamagedZipFilesAndNamesThatLeaveTheirFolderAreRefused)
{
    std::vector<Pkg::ZipEntry> entries;
    std::string error;
    // Read without the last argument, the entries are used through their plain bytes. The tests
    // that damage deflated content pass true.
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(good), entries, error)) << error;
    // A climb through "..", an absolute path, a drive prefix and a backslash as separator.
    for (const char* name : {"Vyx/../../evil.xml", "/etc/evil.xml", "C:/evil.xml", "Vyx\\evil.xml"})
    {
        std::vector<Pkg::ZipEntry> hostile = entries;
        // The valid entries are all kept, so the added one is the sole reason for a refusal.
        hostile.push_back(
            {name, "evil\napplication/octet-stream", std::make_shared<std::vector<uint8_t>>(4, 'x')});
        const std::string path = OutputPath("traversal.vyx");
        ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), hostile, error));
        // The same file is tried as a package and then as an archive, since both forms are read
        // from zip entries.
        ExpectRefused(path, false, u"leaves its folder");
        ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), hostile, error));
        ExpectRefused(path, true, u"leaves its folder");
        EXPECT_FALSE(std::filesystem::exists("/etc/evil.xml"));
    }
    for (const std::string& source : {good, goodArchive})
    {
        std::ifstream in(source, std::ios::binary);
        const std::string all((std::istreambuf_iterator<char>(in)), {});
        const std::string path = OutputPath("truncated.bin");
        // A zip file keeps its central directory at the end, so cutting off the last third removes
        // it.
        std::ofstream(path, std::ios::binary)
            .write(all.data(), static_cast<std::streamsize>(all.size() * 2 / 3));
        // No text is asked for, because the two forms may word the refusal differently.
        ExpectRefused(path, source == goodArchive, u"");
    }
}

// A package's parts are kept deflated when a package is opened and inflated when they
// are read: a part whose content does not inflate to its size and CRC is
// refused then, naming it, and a package holding one is never saved again
// with it.
TEST_F(HostilePackages, PartsThatDoNotInflateToTheirSizeAndCRCAreRefused)
{
    std::vector<Pkg::ZipEntry> entries;
    std::string error;
    // With true the entries keep their deflated content, so its CRC and size can be changed
    // without deflating anything again.
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(good), entries, error, true)) << error;
    struct Case
    {
        const char* file;
        const char16_t* named;
        // Chooses between a wrong CRC and a wrong size.
        bool crc;
    };
    const Case cases[] = {{"world.xml", u"world", true},
                          {"world.xml", u"world", false},
                          {"stream_mesh_000", u"stream_mesh_000", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.file) + (c.crc ? " crc" : " size"));
        std::vector<Pkg::ZipEntry> hostile = entries;
        bool found = false;
        // The entry names carry their folders in front, so a file is recognised by the end of its
        // name.
        for (Pkg::ZipEntry& e : hostile)
            if (e.name.size() > std::strlen(c.file) &&
                e.name.compare(e.name.size() - std::strlen(c.file), std::string::npos, c.file) == 0)
            {
                ASSERT_TRUE(e.deflated) << e.name;
                // The content is shared with the entries read above through a pointer. Changing it
                // in place would carry the damage into the following cases.
                auto damaged = std::make_shared<quorvan::platform::core::io::DeflatedContent>(*e.deflated);
                // Either the lowest bit of the CRC is flipped, so the content inflates to the
                // right length but fails its check, or the stated size is one byte less than the
                // content gives.
                if (c.crc)
                    damaged->crc ^= 1;
                else
                    damaged->size -= 1;
                e.deflated = damaged;
                found = true;
            }
        ASSERT_TRUE(found);
        const std::string path = OutputPath("damaged_part.vyx");
        ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), hostile, error)) << error;
        ExpectRefused(path, false, c.named);
        // Opening succeeds, because the content is not inflated until it is read. Saving has to
        // notice the damage and must not pass it on to a new file.
        auto opened = Pkg::IPackage::open(Wide(path), error);
        ASSERT_TRUE(opened) << error;
        EXPECT_FALSE(opened->save(Wide(OutputPath("damaged_again.vyx")), error));
        EXPECT_NE(error.find("damaged"), std::string::npos) << error;
    }
    // An entry that says it inflates to more than deflate can reach from its
    // bytes is refused when the package is opened.
    std::vector<Pkg::ZipEntry> hostile = entries;
    auto huge = std::make_shared<quorvan::platform::core::io::DeflatedContent>(*hostile.front().deflated);
    // For n stored bytes the entry claims n + 4096 bytes more than n times kMostInflated.
    huge->size = huge->bytes.size() * (Pkg::ZipFile::kMostInflated + 1) + 4096;
    hostile.front().deflated = huge;
    const std::string path = OutputPath("oversized_part.vyx");
    ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), hostile, error)) << error;
    // Refused at opening, unlike the damaged parts above, since the sizes alone are enough to
    // tell.
    EXPECT_FALSE(Pkg::IPackage::open(Wide(path), error));
    ExpectRefused(path, false, u"");
}

// A scene name that the package or archive does not hold loads nothing: the
// load fails with an error naming the scene (and, for a package, the scenes
// it holds), and the world held is kept.
TEST_F(HostilePackages, ScenesThePackageDoesNotHoldAreRefusedNamingThem)
{
    for (const bool archive : {false, true})
    {
        SCOPED_TRACE(archive ? "archive" : "package");
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::SimpleMesh> mesh(BoxMesh(1.0f, true));
        manager.World()->Add(Geometry(mesh, nullptr, 1.0f));
        ErrorCapture errors;
        EXPECT_FALSE(manager.LoadWorld(Wide(archive ? goodArchive : good).c_str(), archive, u"OtherScene"));
        // Exactly one message, so the missing scene does not set off further errors about its
        // parts.
        ASSERT_EQ(errors.messages.size(), 1u) << errors.Text();
        EXPECT_TRUE(errors.Mentions(u"\"OtherScene\"")) << errors.Text();
        // The list of scenes is expected for a package, and the archive form is not asked for it.
        if (!archive)
        {
            EXPECT_TRUE(errors.Mentions(u"the package holds \"DefaultScene\"")) << errors.Text();
        }
        EXPECT_EQ(manager.World()->Count(), 1);
        // The same manager then loads the right scene, so the refusal did not leave it unusable.
        EXPECT_TRUE(manager.LoadWorld(Wide(archive ? goodArchive : good).c_str(), archive, u"DefaultScene"));
    }
}

// A part that does not inflate takes its records out of the package: each
// record that others link to is reported once, by what it holds and the
// link that names it, besides the part itself.
TEST_F(HostilePackages, RecordsMissingFromADamagedPartAreReportedOnceEach)
{
    std::vector<Pkg::ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(good), entries, error, true)) << error;
    bool found = false;
    // The name vertexformat.xml has 16 characters, and the entry's name has to end with them.
    for (Pkg::ZipEntry& e : entries)
        if (e.name.size() > 16 && e.name.compare(e.name.size() - 16, 16, "vertexformat.xml") == 0)
        {
            // Changed in a copy, so the content that was read stays whole for anyone else sharing
            // it.
            auto damaged = std::make_shared<quorvan::platform::core::io::DeflatedContent>(*e.deflated);
            damaged->crc ^= 1;
            e.deflated = damaged;
            found = true;
        }
    ASSERT_TRUE(found);
    const std::string path = OutputPath("damaged_vertexformat.vyx");
    ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), entries, error)) << error;
    PersistentObjectManager manager(device.Get());
    ErrorCapture errors;
    EXPECT_FALSE(manager.LoadWorld(Wide(path).c_str(), false, u"DefaultScene"));
    // At least the damaged part itself and one link into it have to be reported.
    ASSERT_GE(errors.messages.size(), 2u) << errors.Text();
    EXPECT_TRUE(errors.Mentions(u"vertexformat: the part's deflated content")) << errors.Text();
    int links = 0;
    for (size_t i = 0; i < errors.messages.size(); ++i)
    {
        // Messages and contexts run in parallel. The same message may come again for another
        // record, so a report counts as repeated when both agree.
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(errors.messages[i] == errors.messages[j] && errors.contexts[i] == errors.contexts[j])
                << "reported twice: " << errors.Text();
        if (errors.messages[i] == u"A linked record is not in the package.")
        {
            ++links;
            EXPECT_NE(errors.contexts[i].find(u"linked as \""), std::u16string::npos) << errors.Text();
        }
    }
    // Without this the loop could pass on a load that reported no missing record at all.
    EXPECT_GE(links, 1) << errors.Text();
    EXPECT_EQ(manager.World()->Count(), 0);
}

// A world of many nodes, whose parts are several pieces long and whose
// record is read node by node: faults far into a part are refused (by the
// check before anything loads, or by the record's own read) and the world
// held is kept; parts another writer deflated as one stream load as the
// writer's pieces do.
TEST_F(HostilePackages, LongPartsAreRefusedFarIntoThemAndLoadFromAnyWriter)
{
    using quorvan::platform::core::io::Deflate;
    using quorvan::platform::core::io::DeflatedContent;
    const std::string source = OutputPath("hostile_long.vyx");
    std::string saved;
    {
        PersistentObjectManager manager(device.Get());
        AutoPtr<Devices::EffectInstance> material(NewMaterial(0.5f, 3));
        // The nodes share one material, use five box arguments in turn from 1 to 5 and differ in
        // their last argument. The number is there to make the parts longer than two pieces, which
        // is checked further down.
        for (int i = 0; i < 2500; ++i)
            manager.World()->Add(Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(1.0f + float(i % 5), true)),
                                          material, float(i)));
        // Described while the manager is alive, for comparison with the loaded world later.
        saved = Describe(manager.World());
        ASSERT_TRUE(manager.SaveWorld(Wide(source).c_str(), false, u"DefaultScene"));
    }
    std::vector<Pkg::ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(source), entries, error, true)) << error;
    // Each part of several pieces checks piece by piece, side by side, to
    // the outline its whole text gives.
    size_t checkedInPieces = 0;
    for (const Pkg::ZipEntry& e : entries)
    {
        std::vector<Deflate::Start> starts;
        // Passes over parts that are not deflated, that are at most two pieces long, or in which
        // no piece starts are found.
        if (!e.deflated || e.deflated->size <= 2 * Deflate::kPiece || !Deflate::PieceStarts(*e.deflated, starts))
            continue;
        std::vector<uint8_t> text;
        ASSERT_TRUE(Deflate::Inflate(*e.deflated, text)) << e.name;
        quorvan::platform::data::format::xml::StoreOutline whole, pieces;
        // The outline of the whole text is the reference for the one put together from the pieces.
        ASSERT_TRUE(quorvan::platform::data::format::xml::IXMLFrontEnd::outline(
            reinterpret_cast<const char*>(text.data()), text.size(), whole, &error))
            << e.name << ": " << error;
        // Sized up front with one slot for each piece, so pieces inflated at the same time write
        // to different elements.
        std::vector<uint32_t> crcs(starts.size());
        ASSERT_TRUE(quorvan::platform::data::format::xml::PieceOutline::Check(
            starts.size(), Deflate::kPiece,
            [&](size_t i, std::vector<uint8_t>& piece)
            { return Deflate::InflatePiece(*e.deflated, starts, i, piece, crcs[i]); },
            pieces))
            << e.name;
        EXPECT_TRUE(pieces == whole) << e.name;
        ++checkedInPieces;
    }
    // Guards against a scene that has become too short, where the loop would skip its parts and
    // prove nothing.
    EXPECT_GE(checkedInPieces, 2u);
    // A copy with the text of `file` edited far into it, each entry
    // deflated in the writer's pieces or as one stream.
    auto copy = [&](const std::string& name, const std::string& file, const std::string& from,
                    const std::string& to, bool oneStream)
    {
        std::vector<Pkg::ZipEntry> edited = entries;
        for (Pkg::ZipEntry& e : edited)
        {
            // Entries stored without deflated content go into the copy unchanged.
            if (!e.deflated)
                continue;
            std::vector<uint8_t> text;
            EXPECT_TRUE(Deflate::Inflate(*e.deflated, text)) << e.name;
            if (e.name.size() > file.size() &&
                e.name.compare(e.name.size() - file.size(), file.size(), file) == 0)
            {
                // The part must be longer than two pieces for "far into it" to mean anything.
                EXPECT_GT(text.size(), 2 * Deflate::kPiece) << e.name;
                std::string t(text.begin(), text.end());
                // The search begins at three quarters of the text, for example at 300,000 of
                // 400,000 bytes. As the part is longer than two pieces, this lies more than one
                // and a half pieces in, so the fault is not in the first piece. An empty text
                // matches right there and changes nothing, which gives an unedited copy.
                const size_t at = t.find(from, t.size() * 3 / 4);
                EXPECT_NE(at, std::string::npos) << from;
                if (at != std::string::npos)
                    t.replace(at, from.size(), to);
                text.assign(t.begin(), t.end());
            }
            // The content is deflated afresh for each entry, edited or not, so the whole file has
            // the layout asked for.
            auto content = std::make_shared<DeflatedContent>();
            if (oneStream)
            {
                // The whole text is handed over as one piece, so the result has no inner starts
                // from which it could be read side by side.
                std::vector<std::vector<uint8_t>> pieces(1);
                std::vector<uint32_t> crcs(1);
                EXPECT_TRUE(Deflate::Piece(text.data(), text.size(), pieces[0], crcs[0]));
                Deflate::Join(pieces, crcs, {text.size()}, *content);
            }
            else
            {
                // This stream divides the text into pieces by itself, as a normal save does.
                quorvan::platform::core::io::DeflatingWriteStream w(content);
                EXPECT_TRUE(w.open() && w.write(text.data(), text.size()) && w.close());
            }
            e.deflated = content;
        }
        const std::string path = OutputPath(name);
        EXPECT_TRUE(Pkg::ZipFile::Write(Wide(path), edited, error)) << error;
        return path;
    };
    {
        // An unedited copy in a single stream must give the saved world without any error, so the
        // pieces are a matter of speed and not a condition for loading.
        PersistentObjectManager loaded(device.Get());
        ErrorCapture errors;
        ASSERT_TRUE(loaded.LoadWorld(Wide(copy("long_one_stream.vyx", "world.xml", "", "", true)).c_str(),
                                     false, u"DefaultScene"))
            << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
        EXPECT_EQ(Describe(loaded.World()), saved);
    }
    // One edit made far into a part. It is tried in both layouts and has to be refused with the
    // same text in each.
    struct Case
    {
        const char* name;
        const char* file;
        const char* from;
        const char* to;
        const char16_t* named;
    };
    // The two edits of a k value keep the length of the text, while the others move everything
    // behind them.
    const Case cases[] = {
        {"long_kind.vyx", "world.xml", "k=\"0\" s=\"vyx.node.render\"", "k=\"9\" s=\"vyx.node.render\"",
         u"world"},
        {"long_geom_kind.vyx", "rendergeom.xml", "n=\"VertexBuffer\" k=\"2\"", "n=\"VertexBuffer\" k=\"7\"",
         u"rendergeom"},
        {"long_box.vyx", "world.xml", "n=\"WorldBox\" t=\"17\">", "n=\"WorldBox\" t=\"17\">0000000000000000",
         u"WorldBox"},
        {"long_target.vyx", "world.xml", "n=\"RenderGeom\" k=\"2\" to=\"content.",
         "n=\"RenderGeom\" k=\"2\" to=\"content.nowhere", u"content.nowhere"},
        // What the check of the pieces side by side cannot take is refused
        // as the check in turn refuses it.
        {"long_comment.vyx", "world.xml", "<c n=\"", "<!-- a <c> -->\n<c n=\"", u"comments, sections"},
        {"long_section.vyx", "rendergeom.xml", "<c n=\"", "<![CDATA[<c n=\"x\" k=\"0\"/>]]><c n=\"",
         u"comments, sections"},
    };
    for (const Case& c : cases)
        for (bool oneStream : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (oneStream ? " one stream" : " pieces"));
            ExpectRefused(copy(c.name, c.file, c.from, c.to, oneStream), false, c.named);
        }
}

TEST_F(HostilePackages, HostStreamsWithCountsBeyondTheirBytesAreRefused)
{
    // Each case is a stream that begins like a render list and then lies.
    struct Case
    {
        // Shown in the trace when the case fails.
        const char* name;
        std::function<void(Qs::IWriteStreamBase*)> write;
    };
    const std::vector<Case> cases = {
        {"text longer than the stream",
         [](Qs::IWriteStreamBase* w)
         {
             Serialization::write(w, u"ARenderList");
             // Promises a text of 30000 and ends the stream there, so the reader has to compare
             // the count with what is left before it relies on it.
             const uint32_t length = 30000;
             w->WriteLength(&length);
         }},
        {"record cut short",
         [](Qs::IWriteStreamBase* w)
         {
             // The record stops after its revision, and the next value read finds no bytes.
             Serialization::write(w, u"ARenderList");
             Serialization::write(w, u"0x1");
             const uint32_t revision = 5;
             w->WriteUInt32s(&revision, 1);
         }},
        {"unknown class of a node",
         [](Qs::IWriteStreamBase* w)
         {
             Serialization::write(w, u"ARenderList");
             Serialization::write(w, u"0x1");
             const uint32_t revision = 5;
             const int32_t mode = 1;
             w->WriteUInt32s(&revision, 1);
             w->WriteInt32s(&mode, 1);
             // Everything before this is in order, so the refusal must come from a class name for
             // which there is no serializer.
             Serialization::write(w, u"NoSuchNode");
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Qs::MemoryStorage host;
        // The stream is placed where the load driver looks for the world of this scene.
        c.write(
            host.OpenStorage(u"Vyx", true)->OpenStorage(u"DefaultScene", true)->CreateWriteStream(u"world"));
        PersistentObjectManager manager(device.Get());
        // Declared after the host and the manager, so it lets go of them before they are
        // destroyed.
        AutoPtr<Serialization::QuilletDataDriver> driver(new Serialization::QuilletDataDriver(
            Serialization::eSerializerLoad, &host, &manager, nullptr, nullptr, u"DefaultScene"));
        ErrorCapture errors;
        // Loads through a driver made by the test, as there is no file whose path could be given
        // to ExpectRefused.
        EXPECT_FALSE(manager.LoadWorld(driver.Get()));
        EXPECT_FALSE(errors.messages.empty());
        // The manager started empty, so anything found here would be left over from the failed
        // load.
        EXPECT_TRUE(NodesOf(manager.World()).empty());
    }
}

// The archive's world stream with a damaged first text count: beyond the
// limit, or within it but beyond the bytes stored. Only a stream without a
// byte loads as an empty world.
TEST_F(HostilePackages, ArchiveWorldStreamsWithADamagedFirstCountAreRefused)
{
    std::vector<Pkg::ZipEntry> entries;
    std::string error;
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(goodArchive), entries, error)) << error;
    // Finds the entry by the end of its name, with the slash included so that a longer name ending
    // in "world" does not match.
    auto world =
        std::find_if(entries.begin(), entries.end(),
                     [](const Pkg::ZipEntry& e) { return e.name.size() >= 6 && e.name.ends_with("/world"); });
    ASSERT_NE(world, entries.end());
    // A copy of the bytes, because the entry gets new ones in each of the loops below.
    const std::vector<uint8_t> original = *world->bytes;
    ASSERT_GT(original.size(), 4u);
    // Overwrites the first four bytes, where the count of the first text stands, and keeps the
    // rest. The size check above makes sure that there are four.
    auto withFirstCount = [&](uint32_t count)
    {
        std::vector<uint8_t> bytes = original;
        std::memcpy(bytes.data(), &count, 4);
        return bytes;
    };
    // Half the number of bytes, counted in characters of two bytes. For a stream of 1000 bytes the
    // count is 500, which needs all 1000 although 4 of them are taken by the count itself.
    const uint32_t beyondBytes = static_cast<uint32_t>(original.size() / 2);
    // The count has to be within the limit for texts, or the case would repeat the two before it
    // and not reach the comparison with the stored bytes.
    ASSERT_LE(beyondBytes, Serialization::GeneralSerializer::kMaxStreamText);
    const std::string path = OutputPath("damaged_count.zip");
    for (uint32_t count : {0xFFFFFFFFu, 32769u, beyondBytes})
    {
        SCOPED_TRACE(count);
        world->bytes = std::make_shared<std::vector<uint8_t>>(withFirstCount(count));
        ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), entries, error)) << error;
        ExpectRefused(path, true, u"world");
    }
    // No byte at all, and 3 bytes, which is one short of a complete count.
    for (size_t kept : {size_t(0), size_t(3)})
    {
        SCOPED_TRACE(kept);
        world->bytes =
            std::make_shared<std::vector<uint8_t>>(original.begin(), original.begin() + long(kept));
        ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), entries, error)) << error;
        if (kept == 0)
        {
            // The stream without a byte must load, so it cannot go through ExpectRefused, and its
            // manager starts without a node.
            PersistentObjectManager manager(device.Get());
            ErrorCapture errors;
            EXPECT_TRUE(manager.LoadWorld(Wide(path).c_str(), true, u"DefaultScene"));
            EXPECT_TRUE(errors.messages.empty()) << errors.Text();
            EXPECT_TRUE(NodesOf(manager.World()).empty());
        }
        else
            ExpectRefused(path, true, u"world");
    }
}

// Random changes to the bytes of a valid package's parts, and of a valid
// archive's world stream and mesh page: a load either succeeds or answers
// false with an error report, and never reads or writes outside what it was
// given (the sanitizer build runs this too).
TEST_F(HostilePackages, MutatedBytesNeverCrashALoad)
{
    std::string error;
    auto package = Pkg::IPackage::open(Wide(good), error);
    ASSERT_TRUE(package) << error;
    auto scene = package->findAsset(u"Vyx")->findAsset(u"DefaultScene");
    // The package is opened once and used in all package rounds, so the original bytes are kept
    // here to undo each round's changes.
    std::vector<std::pair<std::u16string, std::vector<uint8_t>>> originals;
    for (const auto& p : scene->parts())
        originals.emplace_back(p->name(), *p->bytes());

    std::vector<Pkg::ZipEntry> archive;
    ASSERT_TRUE(Pkg::ZipFile::Read(Wide(goodArchive), archive, error)) << error;

    // A fixed seed makes a failing round repeatable. The sequence of mt19937 is laid down by the
    // C++ standard, and the plain remainders used below do not depend on a library's
    // distributions.
    std::mt19937 random(20261227);
    int refused = 0, loaded = 0;
    for (int round = 0; round < 160; ++round)
    {
        // Rounds 3, 7, 11 and so on use the archive, which makes 40 of the 160.
        const bool useArchive = round % 4 == 3;
        std::string path;
        if (!useArchive)
        {
            const size_t which = random() % originals.size();
            auto part = scene->findPart(originals[which].first);
            std::vector<uint8_t> bytes = originals[which].second;
            const int changes = 1 + static_cast<int>(random() % 6);
            // Erasing can use up a short part, and the remainder by its size would then be a
            // division by zero.
            for (int i = 0; i < changes && !bytes.empty(); ++i)
            {
                const size_t at = random() % bytes.size();
                // Three kinds of change: any byte, a character that has a meaning in the text
                // format, or a removal that shifts all that follows.
                switch (random() % 3)
                {
                case 0:
                    bytes[at] = static_cast<uint8_t>(random());
                    break;
                case 1:
                    // Digits of values and counts are the likeliest to matter.
                    bytes[at] = static_cast<uint8_t>("0123456789abcdef\"<>/"[random() % 20]);
                    break;
                default:
                    bytes.erase(bytes.begin() + static_cast<long>(at));
                }
            }
            *part->bytes() = bytes;
            path = OutputPath("mutated.vyx");
            // Saved first and restored right after, so the changes of one round do not pile up in
            // the next.
            ASSERT_TRUE(package->save(Wide(path), error));
            *part->bytes() = originals[which].second;
        }
        else
        {
            std::vector<Pkg::ZipEntry> copy = archive;
            Pkg::ZipEntry& e = copy[random() % copy.size()];
            // The copied entries still share their bytes with the archive read above, so the
            // chosen entry gets bytes of its own before it is changed.
            auto bytes = std::make_shared<std::vector<uint8_t>>(*e.bytes);
            for (int i = 0; i < 4 && !bytes->empty(); ++i)
                (*bytes)[random() % bytes->size()] = static_cast<uint8_t>(random());
            e.bytes = bytes;
            path = OutputPath("mutated.zip");
            ASSERT_TRUE(Pkg::ZipFile::Write(Wide(path), copy, error));
        }
        // A new manager for each round, so the world is known to be empty before the load.
        PersistentObjectManager manager(device.Get());
        ErrorCapture errors;
        if (manager.LoadWorld(Wide(path).c_str(), useArchive, u"DefaultScene"))
            ++loaded;
        else
        {
            ++refused;
            EXPECT_FALSE(errors.messages.empty()) << "round " << round;
            // A load that fails late must also take back the nodes it has already made.
            EXPECT_TRUE(NodesOf(manager.World()).empty()) << "round " << round;
        }
    }
    // If no round were refused, the changes would not be reaching anything the loader looks at.
    EXPECT_GT(refused, 0);
}

} // namespace SerializationTests

namespace SerializationTests
{

// Packages of older revisions: vertex-field usages are converted below
// revision 5, and revision 0 keeps parameter values by index.
TEST_F(HostilePackages, OlderRevisionsLoadAsTheyWereWritten)
{
    // The revision is stored as four bytes with the lowest first, so 05000000 is 5 and 04000000 is
    // 4. The class data stays in the current layout, and only the number claims to be older.
    const std::string revision4 =
        Edited("revision4.vyx", u"world",
               [](auto& b)
               { Replace(b, "n=\"RevisionId\" t=\"13\">05000000", "n=\"RevisionId\" t=\"13\">04000000"); });
    {
        // Usage 0 (position) is 0 in both numberings; a stored 3 becomes 1.
        std::string error;
        // Opened a second time because the vertex fields are in another part than the revision,
        // and Edited changes one part for each call.
        auto package = Pkg::IPackage::open(Wide(revision4), error);
        auto part = package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"vertexformat");
        ASSERT_TRUE(part);
        std::string text(part->bytes()->begin(), part->bytes()->end());
        // The first field's six values: type 2 (three floats), usage 0, ...
        const std::string field = "020000000000000000000000";
        // The 24 digits are six values of two bytes. The edit turns the third one from 0 into 3.
        const size_t at = text.find(field);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, field.size(), "020000000300000000000000");
        part->bytes()->assign(text.begin(), text.end());
        ASSERT_TRUE(package->save(Wide(revision4), error));
    }
    PersistentObjectManager manager(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(manager.LoadWorld(Wide(revision4).c_str(), false, u"DefaultScene")) << errors.Text();
    bool converted = false;
    // It is enough that one geometry has a first field with usage 1. The guards pass over other
    // nodes and over geometry without a format.
    for (ARenderNode* n : NodesOf(manager.World()))
        if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
            if (Devices::IRenderGeom* geom = g->RenderGeometry())
                if (Devices::AVertexFormat* f = geom->VertexFormat())
                    converted = converted || f->Field(0).usage == 1;
    EXPECT_TRUE(converted);

    const std::string revision0 =
        Edited("revision0.vyx", u"world",
               [](auto& b)
               { Replace(b, "n=\"RevisionId\" t=\"13\">05000000", "n=\"RevisionId\" t=\"13\">00000000"); });
    {
        // The first layout: a child per value with "ParamIndex" and "Value".
        std::string error;
        auto package = Pkg::IPackage::open(Wide(revision0), error);
        auto part = package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"effectinstance");
        ASSERT_TRUE(part);
        // The part is parsed into a store, changed as a tree and written back as text, since a
        // whole block is added here and not just a value.
        quorvan::platform::core::storage::datastore::IDataStore store;
        ASSERT_TRUE(quorvan::platform::data::format::xml::IXMLFrontEnd::parseText(
            &store, std::string(part->bytes()->begin(), part->bytes()->end())));
        auto instance = store.toplevel()->child(0);
        auto params = instance->find(u"Parameters");
        ASSERT_TRUE(params);
        // A new block holding only Mode (index 2 of the effect's parameters) = 9.
        auto fresh = instance->create(0, u"Old", u"");
        auto entry = fresh->create(0, u"Mode", u"");
        const int32_t nine = 9;
        // The value is put on an entry named after its parameter inside the new block.
        entry->createProperty(u"Value", 12)->set(&nine, 1);
        const std::string xml = quorvan::platform::data::format::xml::IXMLFrontEnd::serializeText(&store);
        std::string edited = xml;
        // Swap the names: the old block is the one read.
        auto swapName = [&edited](const std::string& from, const std::string& to)
        {
            const size_t at = edited.find(from);
            ASSERT_NE(at, std::string::npos);
            edited.replace(at, from.size(), to);
        };
        swapName("<c n=\"Parameters\"", "<c n=\"Current\"");
        swapName("<c n=\"Old\"", "<c n=\"Parameters\"");
        part->bytes()->assign(edited.begin(), edited.end());
        ASSERT_TRUE(package->save(Wide(revision0), error));
    }
    // A second manager, so nothing loaded from the revision 4 package can count towards the
    // result.
    PersistentObjectManager old(device.Get());
    ASSERT_TRUE(old.LoadWorld(Wide(revision0).c_str(), false, u"DefaultScene")) << errors.Text();
    int modes = 0;
    // Counts the geometry nodes whose effect instance sees the 9. Nodes of other kinds and
    // geometry without an effect add nothing.
    for (ARenderNode* n : NodesOf(old.World()))
        if (auto* g = static_cast<GeometryNode*>(n->GetInterface(GeometryNode::InterfaceID())))
            if (Devices::EffectInstance* e = g->EffectInst())
                modes += e->Parameter(Objects::Intern(u"Mode"))->AsInt() == 9 ? 1 : 0;
    // Both nodes expected to use the edited instance have to see the value from the old layout,
    // not the one in the renamed block.
    EXPECT_EQ(modes, 2);
}

} // namespace SerializationTests
