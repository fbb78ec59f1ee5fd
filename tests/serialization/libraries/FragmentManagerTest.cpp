/*
 * Writes fragment libraries to disk with a FragmentManager in save mode and reads them back with
 * managers in load mode, checking tables, fragments, extracted images, effect blobs and damaged
 * stores. The fixture starts the toolkit, builds two script fragments with the files they name,
 * and resets the shared file handler and object factory afterwards. A library has to be finished
 * before it is loaded, and WriteLibrary does the whole sequence; EditLibrary then alters one store
 * in it. Loading registers a fragment in the factory under its name, so tests remove those entries
 * where a later load or check must start without them.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "library/GFXToolkit.h"
#include "platform/data/Asset.h"
#include "platform/data/Part.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/CombineStringsPF.h"
#include "script/fragments/ScriptFragment.h"
#include "serialization/helpers/GeneralSerializer.h"
#include "serialization/libraries/SystemFragmentManager.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
namespace fs = std::filesystem;

namespace
{
// Creates missing parent folders first. Binary mode keeps the bytes as given, and the temporary
// stream is closed at the end of its statement, so the file is complete on return.
void WriteText(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file gives an empty string rather than an error, so a comparison with the expected
// text fails in the ordinary way.
std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fragments are compared through their XML, which covers the commands as well as the name.
std::string XmlOf(Devices::AFragment& f)
{
    Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

// Null gives an empty string, so a failed lookup can still be compared and printed.
std::string Utf8(const Objects::UString* text)
{
    return text ? OS::Utf16ToUtf8(text->Text()) : std::string();
}

std::string Utf8(const Objects::KString& text)
{
    return OS::Utf16ToUtf8(text.TextData());
}

// Hex of the UTF-16 bytes, two per code unit, hence the factor 2. It is the form in which a class
// name is searched for in the fragments store.
std::string TextHex(const std::u16string& text)
{
    return Hex(text.data(), text.size() * 2);
}

// A null entry becomes "(null)", so it shows up in a failed comparison instead of being
// dereferenced.
std::vector<std::string> Names(const Objects::ListOfPUStrings& names)
{
    std::vector<std::string> out;
    for (int i = 0; i < names.Count(); ++i)
        out.push_back(names[i] ? OS::Utf16ToUtf8(names[i]->Text()) : "(null)");
    return out;
}

std::vector<std::string> Names(const ListOfRawFragments& fragments)
{
    std::vector<std::string> out;
    for (int i = 0; i < fragments.Count(); ++i)
        out.push_back(fragments[i] ? OS::Utf16ToUtf8(fragments[i]->Name()->Text()) : "(null)");
    return out;
}

// Takes the fragments of a raw list over, so that they are given back.
std::vector<AutoPtr<Devices::AFragment>> Held(const ListOfRawFragments& fragments)
{
    // Each AutoPtr takes over the reference that came with the raw pointer, so call this once per
    // list. The raw list may be read as long as the returned vector lives.
    std::vector<AutoPtr<Devices::AFragment>> held;
    for (int i = 0; i < fragments.Count(); ++i)
        held.emplace_back(fragments[i]);
    return held;
}

Devices::IFileHandler* Files()
{
    return Devices::Sys::FileHandler();
}
} // namespace

// The library started; two script fragments, one of whose effects names an
// image, and a compiled-blob file, in a folder of the test's own.
class FragmentLibraryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes first because the file handler and the object factory are used further down.
        ASSERT_TRUE(GFXToolkit::Initialize());
        root = fs::path(OutputPath("library"));
        // Clears what an earlier run left in the folder, so that a file found later was written by
        // the current test.
        fs::remove_all(root);
        source = root / "source";
        extract = root / "extract";
        WriteText(source / "Tint.vyxfx", "@effect Tint\n"
                                         "// ResourceName = \"brick.png\"\n"
                                         "@technique Main\n@pass P0\n@vertex\nvoid main() {}\n"
                                         "@fragment\nvoid main() {}\n");
        WriteText(source / "brick.png", "image bytes travel as they are");
        WriteText(root / "blur.bin", "compiled blur blob");
        // Appending an empty path adds a trailing separator, so the handler gets "…/extract/" and
        // not "…/extract". The other folder paths here are built the same way.
        Files()->ExtractionFolder(Wide((extract / "").string()).c_str());
        // The test's name becomes part of the fragment names, since the factory is shared by the
        // process and an entry of one test must not be taken for that of another.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        nameA = Objects::Intern(Wide("LibA_" + test));
        nameB = Objects::Intern(Wide("LibB_" + test));
        // The keywords are out of alphabetical order on purpose of the check in the load test:
        // sorting them anywhere on the way would show.
        fragmentA = MakeFragment(nameA, 40, {u"zeta", u"alpha"});
        fragmentA->AddCommand(u"SetEffect", u"fx", Wide((source / "Tint.vyxfx").string()).c_str(), u"Main");
        fragmentA->AddCommand(u"SetTexture", u"fx", u"Surface", nullptr,
                              Wide((source / "brick.png").string()).c_str());
        fragmentB = MakeFragment(nameB, 50, {u"post"});
        fragmentB->AddCommand(u"Clear", u"0,0,0,1", u"1");
    }
    void TearDown() override
    {
        // Released here and not with the fixture, whose members are destroyed only after TearDown
        // and so after the toolkit's shutdown.
        fragmentA = nullptr;
        fragmentB = nullptr;
        for (Objects::UString* name : {nameA, nameB})
            Objects::ObjModel::Factory()->RemoveObject(name);
        // The handler's settings are shared too, so those a test may have changed go back to null
        // while the toolkit is still running.
        Files()->ExtractionFolder(nullptr);
        Files()->DefaultFragmentLibraryPath(nullptr);
        Files()->EffectBlobFolder(nullptr);
        GFXToolkit::Shutdown();
    }

    // The name has to be interned, because names are compared by pointer in the tests. Keywords
    // are interned here and added in the order given.
    static AutoPtr<ScriptFragment> MakeFragment(Objects::UString* name, int level,
                                                std::initializer_list<const char16_t*> keywords)
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(name);
        f->FragmentType(ScriptFragment::kScriptFragmentType);
        f->FeatureLevel(level);
        for (const char16_t* k : keywords)
            f->AddKeyword(Objects::Intern(k));
        return f;
    }

    // Nothing in the fixture creates the "libs" folder; a save has to make it.
    std::u16string Library(const std::string& file) const { return Wide((root / "libs" / file).string()); }

    // A new library at the path with fragments A and B and the blob "Blur".
    void WriteLibrary(const std::u16string& path)
    {
        // Fragments and blobs go into one package, and FinishSaving puts it on disk before the
        // last check. The raw list holds borrowed pointers; the fixture's AutoPtrs keep the
        // fragments alive.
        FragmentManager save(eOperationSave, path.c_str());
        ListOfRawFragments fragments;
        fragments.Add(fragmentA.Get());
        fragments.Add(fragmentB.Get());
        ASSERT_TRUE(save.SaveFragments(fragments));
        // The blob's id, the file name it is later placed under, and the file its bytes come from.
        // The list stores a pointer to this local, which must therefore outlive SaveEffectBlobs.
        Serialization::EffectBlobFileDesc blob(u"Blur", u"Blur.vyxo",
                                               Wide((root / "blur.bin").string()).c_str());
        ListOfEffectBlobFileDescs blobs;
        blobs.Add(&blob);
        ASSERT_TRUE(save.SaveEffectBlobs(blobs));
        ASSERT_TRUE(save.FinishSaving());
        ASSERT_TRUE(fs::is_regular_file(OS::Utf16ToUtf8(path)));
    }

    // Replaces the first occurrence of a text in a data store of a library
    // file (the whole store when `from` is empty).
    static void EditLibrary(const std::u16string& path, const std::u16string& store, const std::string& from,
                            const std::string& to)
    {
        // The change goes through the package, so the file remains a readable package and just the
        // content of the chosen store is altered.
        AutoPtr<DataPackage> package(new DataPackage(path.c_str(), ePackageOpen));
        ASSERT_TRUE(package->Package());
        auto scene = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene");
        auto part = scene ? scene->findPart(store) : nullptr;
        ASSERT_TRUE(part) << OS::Utf16ToUtf8(store);
        std::vector<uint8_t>& bytes = *part->bytes();
        std::string s(bytes.begin(), bytes.end());
        if (from.empty())
            s = to;
        else
        {
            const size_t at = s.find(from);
            // Without this check a text that is not found would leave the library intact, and the
            // test would go on with undamaged data. The store's content is printed to show what is
            // there.
            ASSERT_NE(at, std::string::npos) << from << "\n" << s;
            s.replace(at, from.size(), to);
        }
        bytes.assign(s.begin(), s.end());
        ASSERT_TRUE(package->Save());
    }

    // Drops the prototypes that an earlier load registered. It is also called when there are none,
    // as in the first round of the broken-library test.
    void ForgetFragments()
    {
        for (Objects::UString* name : {nameA, nameB})
            Objects::ObjModel::Factory()->RemoveObject(name);
    }

    // Everything a test writes lies under root: the inputs in source, the unpacked images and
    // shaders in extract.
    fs::path root, source, extract;
    // Interned strings, not owned by the fixture.
    Objects::UString* nameA = nullptr;
    Objects::UString* nameB = nullptr;
    AutoPtr<ScriptFragment> fragmentA, fragmentB;
};

TEST_F(FragmentLibraryTest, ALoadModeManagerGivesTheTablesRowsAndFragmentsOfASavedLibrary)
{
    const std::u16string path = Library("Round.vyxf");
    WriteLibrary(path);
    // Makes the later Contains check meaningful: the entry found there can only come from the
    // load.
    ASSERT_FALSE(Objects::ObjModel::Factory()->Contains(nameA)) << "saving registers nothing";

    FragmentManager load(eOperationLoad, path.c_str());
    EXPECT_TRUE(load.IsOpen());
    // The order is that of the save, A before B.
    const std::vector<std::string> both{Utf8(nameA), Utf8(nameB)};
    Objects::ListOfPUStrings main, secondary;
    ASSERT_TRUE(load.LoadMainTable(main));
    ASSERT_TRUE(load.LoadSecondaryTable(secondary));
    EXPECT_EQ(Names(main), both);
    EXPECT_EQ(Names(secondary), both);

    ListOfFragmentInfo rows;
    load.LoadMainTable(rows);
    ASSERT_EQ(rows.Count(), 2);
    // Both sides are interned, so equal pointers mean equal names.
    EXPECT_EQ(rows[0].name, nameA);
    EXPECT_EQ(rows[0].fragmentType, ScriptFragment::kScriptFragmentType);
    EXPECT_EQ(rows[0].featureLevel, 40);
    EXPECT_EQ(Names(rows[0].keywords), (std::vector<std::string>{"zeta", "alpha"})) << "in stored order";
    EXPECT_EQ(rows[1].featureLevel, 50);
    EXPECT_EQ(Names(rows[1].keywords), (std::vector<std::string>{"post"}));
    // Rows are equal by name alone.
    FragmentInfo other = rows[0];
    other.keywords.Clear();
    other.featureLevel = 1;
    EXPECT_TRUE(other == rows[0]);
    EXPECT_FALSE(rows[1] == rows[0]);
    ListOfFragmentInfo onlyB;
    Objects::ListOfPUStrings filter;
    filter.Add(nameB);
    load.LoadFragmentInfo(&filter, onlyB);
    ASSERT_EQ(onlyB.Count(), 1);
    EXPECT_EQ(onlyB[0].name, nameB);

    AutoPtr<Devices::AFragment> a(load.LoadFragment(nameA));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(XmlOf(*a), XmlOf(*fragmentA)) << "the fragment comes back with its commands";
    EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(nameA))
        << "a loaded fragment is the prototype of its name";
    // A name the library lacks gives null.
    EXPECT_EQ(load.LoadFragment(Objects::Intern(u"NotInTheLibrary")), nullptr);

    // Requested names come back in the order of the library's records;
    // names it lacks are left out.
    ForgetFragments();
    ListOfRawFragments some;
    Objects::ListOfPUStrings wanted;
    // The request is B, an unknown name, A, and the answer is A, B. The missing name does not turn
    // the result into false.
    wanted.Add(nameB);
    wanted.Add(Objects::Intern(u"NotInTheLibrary"));
    wanted.Add(nameA);
    EXPECT_TRUE(load.LoadFragments(some, wanted));
    // Taken over before the names are checked; the raw list is still read on the next line while
    // the references are held.
    auto heldSome = Held(some);
    EXPECT_EQ(Names(some), both);

    // Unlike the raw list above, this list type needs no call of Held.
    ListOfFragments all;
    EXPECT_TRUE(load.LoadAllFragments(all));
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(XmlOf(*all[1]), XmlOf(*fragmentB));
}

TEST_F(FragmentLibraryTest, ImagesAreExtractedOncePerManager)
{
    const std::u16string path = Library("Images.vyxf");
    WriteLibrary(path);
    const fs::path image = extract / "Texture" / "brick.png";
    // Removed after the save, so an image found below must have been unpacked by the load.
    fs::remove_all(extract);
    const std::u16string textures = Wide((extract / "Texture" / "").string());

    FragmentManager load(eOperationLoad, path.c_str());
    // Also when the requested fragment is not in the library.
    EXPECT_EQ(load.LoadFragment(Objects::Intern(u"NotInTheLibrary")), nullptr);
    EXPECT_EQ(ReadText(image), "image bytes travel as they are");
    EXPECT_TRUE(Files()->ContainsSearchPath(textures.c_str()));
    // With the file gone, its absence after the next load shows that the same manager did not
    // unpack again.
    fs::remove(image);
    ListOfRawFragments none;
    // An empty list of names asks for no fragment and still succeeds. On a new manager the same
    // call is enough to unpack the images, as the end of the test shows.
    EXPECT_TRUE(load.LoadFragments(none, Objects::ListOfPUStrings()));
    EXPECT_EQ(none.Count(), 0);
    EXPECT_FALSE(fs::exists(image)) << "a second load of the same manager extracts nothing";

    FragmentManager again(eOperationLoad, path.c_str());
    EXPECT_TRUE(again.LoadFragments(none, Objects::ListOfPUStrings()));
    EXPECT_TRUE(fs::exists(image)) << "a new manager extracts again";
}

TEST_F(FragmentLibraryTest, EffectBlobsArePlacedIntoTheTargetFolder)
{
    const std::u16string path = Library("Blobs.vyxf");
    WriteLibrary(path);
    const fs::path target = root / "target";
    fs::create_directories(target);
    FragmentManager load(eOperationLoad, path.c_str());

    Objects::ListOfStrings other;
    other.Add(Objects::KString(u"Other"));
    // A filter that matches nothing is no failure: the result is true and the folder stays without
    // the file.
    EXPECT_TRUE(load.LoadAllEffectBlobs(Objects::KString(Wide((target / "").string()).c_str()), &other));
    EXPECT_FALSE(fs::exists(target / "Blur.vyxo")) << "the filter leaves it out";

    Objects::ListOfStrings blur;
    blur.Add(Objects::KString(u"Blur"));
    // The filter matches the id "Blur", while the file takes its name from the descriptor,
    // "Blur.vyxo".
    EXPECT_TRUE(load.LoadAllEffectBlobs(Objects::KString(Wide((target / "").string()).c_str()), &blur));
    EXPECT_EQ(ReadText(target / "Blur.vyxo"), "compiled blur blob");

    // The default library's blobs go to the file handler's blob folder.
    const fs::path blobFolder = root / "blobs";
    // This folder does not exist yet, unlike target above, so the call has to create it.
    Files()->EffectBlobFolder(Wide((blobFolder / "").string()).c_str());
    Files()->DefaultFragmentLibraryPath(path.c_str());
    EXPECT_TRUE(FragmentManager::InitializeAllEffectBlobs());
    EXPECT_EQ(ReadText(blobFolder / "Blur.vyxo"), "compiled blur blob");
    Files()->DefaultFragmentLibraryPath(Library("Missing.vyxf").c_str());
    EXPECT_FALSE(FragmentManager::InitializeAllEffectBlobs());
}

TEST_F(FragmentLibraryTest, APathSetAfterFinishingStartsANewLibrary)
{
    const std::u16string first = Library("First.vyxf");
    const std::u16string second = Library("Second.vyxf");
    FragmentManager save(eOperationSave, first.c_str());
    ListOfRawFragments a, b;
    a.Add(fragmentA.Get());
    b.Add(nullptr); // passed over
    b.Add(fragmentB.Get());
    ASSERT_TRUE(save.SaveFragments(a));
    // Setting the path the manager already has must not close the package, or the fragments just
    // saved would be lost to the finish below.
    save.FilePath(first.c_str());
    EXPECT_TRUE(save.IsOpen()) << "the same path leaves the package open";
    ASSERT_TRUE(save.FinishSaving());
    EXPECT_FALSE(save.IsOpen());
    EXPECT_TRUE(save.FinishSaving()) << "a second finish does nothing";
    // Allowed at this point because the first library is finished; the next save opens a package
    // at the new path.
    save.FilePath(second.c_str());
    EXPECT_EQ(Utf8(save.LibraryPath()), OS::Utf16ToUtf8(second));
    ASSERT_TRUE(save.SaveFragments(b));
    ASSERT_TRUE(save.FinishSaving());

    // Each library must list its own fragment alone: A is not carried into the second file, and
    // the second save does not touch the first.
    for (const auto& [path, expected] : {std::pair{first, std::vector<std::string>{Utf8(nameA)}},
                                         std::pair{second, std::vector<std::string>{Utf8(nameB)}}})
    {
        FragmentManager load(eOperationLoad, path.c_str());
        Objects::ListOfPUStrings names;
        EXPECT_TRUE(load.LoadMainTable(names));
        EXPECT_EQ(Names(names), expected) << OS::Utf16ToUtf8(path);
    }
}

TEST_F(FragmentLibraryTest, AManagerWithoutAPackageDoesNothing)
{
    const std::u16string missing = Library("Missing.vyxf");
    // Opening for load must not create the file, which is checked further down once the operations
    // have been tried.
    FragmentManager load(eOperationLoad, missing.c_str());
    EXPECT_FALSE(load.IsOpen());
    EXPECT_EQ(Utf8(load.LibraryPath()), OS::Utf16ToUtf8(missing)) << "the path is kept";
    Objects::ListOfPUStrings names;
    ListOfRawFragments fragments;
    ListOfFragmentInfo rows;
    EXPECT_FALSE(load.LoadMainTable(names));
    EXPECT_FALSE(load.LoadSecondaryTable(names));
    EXPECT_FALSE(load.LoadAllFragments(fragments));
    EXPECT_EQ(load.LoadFragment(nameA), nullptr);
    load.LoadSecondaryTable(rows);
    // The sum is zero only if no list was filled, which covers the rows as well, whose load gives
    // no result to check here.
    EXPECT_EQ(names.Count() + fragments.Count() + rows.Count(), 0);
    EXPECT_FALSE(
        load.LoadAllEffectBlobs(Objects::KString(Wide((root / "target/").string()).c_str()), nullptr));
    EXPECT_FALSE(fs::exists(OS::Utf16ToUtf8(missing)));

    // The library appears later: the next operation opens it.
    WriteLibrary(missing);
    // The same manager is used again, so the package is opened on demand and not just in the
    // constructor.
    EXPECT_TRUE(load.LoadMainTable(names));
    EXPECT_EQ(names.Count(), 2);

    // A manager open for reading writes nothing, and says so.
    ErrorCapture errors;
    ListOfRawFragments one;
    one.Add(fragmentA.Get());
    EXPECT_FALSE(load.SaveFragments(one));
    EXPECT_FALSE(errors.messages.empty());
}

TEST_F(FragmentLibraryTest, APackageFileThatIsNotAPackageIsReported)
{
    const std::u16string path = Library("Garbage.vyxf");
    WriteText(OS::Utf16ToUtf8(path), "this is not a zip package");
    // Set up before the manager, because the package is opened, and the error raised, in the
    // constructor.
    ErrorCapture errors;
    FragmentManager load(eOperationLoad, path.c_str());
    EXPECT_FALSE(load.IsOpen());
    EXPECT_TRUE(errors.Mentions(path)) << errors.Text();
    Objects::ListOfPUStrings names;
    EXPECT_FALSE(load.LoadMainTable(names));
    EXPECT_EQ(names.Count(), 0);
}

TEST_F(FragmentLibraryTest, TheShaderFilePathComesFromTheDefaultLibraryAndIsKeptOnceFound)
{
    Objects::UString* containerName = Objects::Intern(u"VE_ShaderFileContainer");
    // This name is fixed and not made for the test, so its entry is removed both before and after.
    Objects::ObjModel::Factory()->RemoveObject(containerName);
    const std::u16string path = Library("Default.vyxf");
    Files()->DefaultFragmentLibraryPath(path.c_str());
    // The null answer is not kept: the calls made once the library exists do find the path.
    EXPECT_EQ(FragmentManager::ShaderFilePath(), nullptr) << "no library yet";

    AutoPtr<ScriptFragment> container = MakeFragment(containerName, 30, {});
    container->AddCommand(u"SetEffect", u"fx", Wide((source / "Tint.vyxfx").string()).c_str(), u"Main");
    {
        // The inner scope ends the saving manager before any thread reads the library.
        FragmentManager save(eOperationSave, path.c_str());
        ListOfRawFragments list;
        list.Add(container.Get());
        ASSERT_TRUE(save.SaveFragments(list));
        ASSERT_TRUE(save.FinishSaving());
    }
    // First calls on several threads at once agree on one path.
    Objects::UString* found[4] = {};
    // Each thread writes to an array element of its own, and the results are read only after all
    // are joined, so the array needs no lock. Capturing the loop's reference binds to the element,
    // not to a variable that changes with the next round.
    std::vector<std::thread> threads;
    for (Objects::UString*& slot : found)
        threads.emplace_back([&slot] { slot = FragmentManager::ShaderFilePath(); });
    for (std::thread& t : threads)
        t.join();
    const Objects::UString* expected = Objects::Intern(Wide((extract / "Shader" / "").string()));
    // The path is an interned string, so agreement of the threads is a matter of comparing
    // pointers.
    for (Objects::UString* f : found)
        EXPECT_EQ(f, expected);
    // With the library deleted, the same answer can only come from the kept value.
    fs::remove(OS::Utf16ToUtf8(path));
    EXPECT_EQ(FragmentManager::ShaderFilePath(), expected) << "a path found is kept";
    Objects::ObjModel::Factory()->RemoveObject(containerName);
}

TEST_F(FragmentLibraryTest, AFragmentThatCannotBeWrittenFailsTheSave)
{
    AutoPtr<CombineStringsPF> procedural(new CombineStringsPF());
    ListOfRawFragments fragments;
    // A fragment that can be written stands before the one that cannot, so the final check shows
    // that a failed save keeps its earlier part.
    fragments.Add(fragmentB.Get());
    fragments.Add(procedural.Get());
    const std::u16string path = Library("Partial.vyxf");
    FragmentManager save(eOperationSave, path.c_str());
    ErrorCapture errors;
    EXPECT_FALSE(save.SaveFragments(fragments));
    EXPECT_FALSE(errors.messages.empty());
    // The failure does not end the manager: it can still commit and be finished.
    EXPECT_TRUE(save.SaveFragments(ListOfRawFragments())) << "an empty list just commits";
    ASSERT_TRUE(save.FinishSaving());
    FragmentManager load(eOperationLoad, path.c_str());
    Objects::ListOfPUStrings names;
    EXPECT_TRUE(load.LoadMainTable(names));
    EXPECT_EQ(Names(names), (std::vector<std::string>{Utf8(nameB)})) << "what could be written is kept";
}

TEST_F(FragmentLibraryTest, ABrokenLibraryGivesFalseOrNothingWithAMessage)
{
    // A way of damaging one store. As in EditLibrary, an empty `from` replaces the whole store
    // with `to`.
    struct Case
    {
        const char* name;
        const char16_t* store;
        std::string from;
        std::string to;
    };
    // In the second case only the first occurrence of the class name is replaced. Fragment A is
    // saved first, so its record becomes unknown while that of B stays intact.
    const std::vector<Case> cases = {
        {"malformed fragment records", u"fragments", "", "<<< not a data store"},
        {"a record of an unknown class", u"fragments", TextHex(u"ScriptFragment"),
         TextHex(u"NoSuchFragmentClass")},
        {"a malformed table", u"fragment_library", "", "<<<"},
        {"a malformed blob store", u"EffectBlobs", "", "<<<"},
    };
    const fs::path target = root / "target";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The previous round may have registered fragment B, and each round starts with neither
        // name known.
        ForgetFragments();
        const std::u16string path = Library("Broken.vyxf");
        WriteLibrary(path);
        EditLibrary(path, c.store, c.from, c.to);
        // Emptied in each round, so that a blob file seen at the end cannot stem from an earlier
        // one.
        fs::remove_all(target);
        fs::create_directories(target);
        ErrorCapture errors;
        FragmentManager load(eOperationLoad, path.c_str());
        Objects::ListOfPUStrings names;
        ListOfRawFragments fragments;
        bool ok = true;
        if (std::u16string(c.store) == u"fragment_library")
            ok = load.LoadMainTable(names);
        else if (std::u16string(c.store) == u"EffectBlobs")
            ok = load.LoadAllEffectBlobs(Objects::KString(Wide((target / "").string()).c_str()), nullptr);
        else
        {
            // Loading everything reports false even though an intact record may still have been
            // delivered; asking for A itself gives null in both fragment cases.
            ok = load.LoadAllFragments(fragments);
            EXPECT_EQ(load.LoadFragment(nameA), nullptr);
        }
        // Taken over before the checks, so the references are given back even if an ASSERT below
        // leaves the test.
        auto held = Held(fragments);
        EXPECT_FALSE(ok);
        EXPECT_EQ(names.Count(), 0);
        // The store was read once; a second read of it is refused as well,
        // and says so.
        {
            // A capture of its own, so that the messages of the first read cannot satisfy the
            // check on the second.
            ErrorCapture again;
            ListOfRawFragments more;
            Objects::ListOfPUStrings moreNames;
            if (std::u16string(c.store) == u"fragment_library")
                EXPECT_FALSE(load.LoadMainTable(moreNames));
            else if (std::u16string(c.store) == u"EffectBlobs")
                EXPECT_FALSE(
                    load.LoadAllEffectBlobs(Objects::KString(Wide((target / "").string()).c_str()), nullptr));
            else
                EXPECT_FALSE(load.LoadAllFragments(more));
            auto heldMore = Held(more);
            EXPECT_FALSE(again.messages.empty());
        }
        // A broken record is left out; the others still load.
        for (int i = 0; i < fragments.Count(); ++i)
        {
            ASSERT_NE(fragments[i], nullptr) << "no empty entries";
            // Fragment A had the broken record, so whatever was delivered must be another one.
            EXPECT_NE(fragments[i]->Name(), nameA);
        }
        EXPECT_FALSE(errors.messages.empty());
        EXPECT_FALSE(fs::exists(target / "Blur.vyxo"));
    }
}

// A stored fragment whose XML names another fragment than its record was
// registered and handed out under the record's name with the other name.
TEST_F(FragmentLibraryTest, AStoredFragmentWhoseXMLNamesAnotherFragmentIsRefused)
{
    const std::u16string path = Library("Renamed.vyxf");
    WriteLibrary(path);
    {
        AutoPtr<DataPackage> package(new DataPackage(path.c_str(), ePackageOpen));
        ASSERT_TRUE(package->Package());
        const std::u16string b = nameB->Text();
        // Fragments are stored under a name derived from their own. The asset and the part inside
        // it that holds the XML both bear it.
        const std::u16string stored = Serialization::GeneralSerializer::UniqueName(b);
        auto asset = package->Package()->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findAsset(u"Fragments");
        auto part = asset ? asset->findAsset(stored) : nullptr;
        auto xml = part ? part->findPart(stored) : nullptr;
        ASSERT_TRUE(xml);
        std::string text(xml->bytes()->begin(), xml->bytes()->end());
        // The prefix name=" is six characters long, so at + 6 is the first letter of the name:
        // "LibB_…" becomes "XibB_…".
        const std::string from = "name=\"" + OS::Utf16ToUtf8(b) + "\"";
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << text;
        text[at + 6] = 'X'; // another name of the same length: the record states the XML's size
        xml->bytes()->assign(text.begin(), text.end());
        // The edit takes effect in the file only with this save, and the package object is gone
        // before the manager opens the library.
        ASSERT_TRUE(package->Save());
    }
    ForgetFragments();
    ErrorCapture errors;
    FragmentManager load(eOperationLoad, path.c_str());
    EXPECT_EQ(load.LoadFragment(nameB), nullptr);
    ASSERT_FALSE(errors.messages.empty());
    EXPECT_EQ(errors.messages[0], u"The XML of a stored fragment names another fragment.");
    // The refusal has to come before the registration, or the factory would keep a prototype under
    // a name its XML does not bear.
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(nameB));
    // The other fragment still loads.
    AutoPtr<Devices::AFragment> a(load.LoadFragment(nameA));
    ASSERT_NE(a.Get(), nullptr);
    EXPECT_EQ(a->InternalName(), nameA);
}

TEST_F(FragmentLibraryTest, BlobIdsThatAreNotPlainFileNamesAreRefused)
{
    // A step to the parent folder, a subfolder, the parent itself, an absolute path and a drive
    // prefix: none is a bare file name.
    const std::vector<std::u16string> ids = {u"../Blur", u"sub/Blur", u"..", u"/tmp/Blur", u"C:Blur"};
    // One level deeper than needed, so that "../Blur" would end up in root/deep, which is emptied
    // in each round and checked below with and without the extension.
    const fs::path target = root / "deep" / "target";
    for (const std::u16string& id : ids)
    {
        SCOPED_TRACE(OS::Utf16ToUtf8(id));
        const std::u16string path = Library("Hostile.vyxf");
        WriteLibrary(path);
        // The id is an attribute in the text of the blob store, so n="Blur" becomes, for example,
        // n="../Blur". The quotes keep the match from hitting other uses of the word.
        EditLibrary(path, u"EffectBlobs", "n=\"Blur\"", "n=\"" + OS::Utf16ToUtf8(id) + "\"");
        fs::remove_all(root / "deep");
        fs::create_directories(target);
        ErrorCapture errors;
        FragmentManager load(eOperationLoad, path.c_str());
        EXPECT_FALSE(
            load.LoadAllEffectBlobs(Objects::KString(Wide((target / "").string()).c_str()), nullptr));
        // The message has to state the refused id, so that the entry can be found in the library.
        EXPECT_TRUE(errors.Mentions(id)) << errors.Text();
        EXPECT_TRUE(fs::is_empty(target));
        EXPECT_FALSE(fs::exists(root / "deep" / "Blur.vyxo"));
        EXPECT_FALSE(fs::exists(root / "deep" / "Blur"));
    }
}

TEST_F(FragmentLibraryTest, TheSystemManagerIsOneInstanceFromStartUpToShutDown)
{
    Objects::UString* systemName = Objects::Intern(u"SystemFragmentManager");
    const Objects::ClassFactoryEntry* entry = Objects::ObjModel::Factory()->Find(systemName);
    ASSERT_NE(entry, nullptr);
    // Borrowed from the factory's entry; it is not used after the shutdown further down.
    Objects::IClone* first = entry->prototype;
    // Never made by name: whoever made it would destroy the one instance.
    EXPECT_EQ(Objects::ObjModel::Factory()->Create(systemName), nullptr);
    // The two pointers have different static types, and the cast brings them to one interface
    // before the addresses are compared.
    EXPECT_EQ(Devices::Sys::DefaultFragmentManager(), dynamic_cast<Objects::IBaseInterface*>(first));
    auto* system = dynamic_cast<SystemFragmentManager*>(first);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->Operation(), eOperationLoad);

    GFXToolkit::Shutdown();
    EXPECT_FALSE(Objects::ObjModel::Factory()->Contains(systemName));
    EXPECT_EQ(Devices::Sys::DefaultFragmentManager(), nullptr);
    // Shows that a second start makes the manager anew. It also leaves the toolkit running for
    // TearDown, which uses the factory and the file handler before its own shutdown.
    ASSERT_TRUE(GFXToolkit::Initialize());
    EXPECT_TRUE(Objects::ObjModel::Factory()->Contains(systemName));
    EXPECT_NE(Devices::Sys::DefaultFragmentManager(), nullptr);
}
} // namespace SerializationTests
