/*
 * Saves script fragments into a library file in the test output folder, loads them back by name
 * and runs them through the script interpreter on a recording device. The fixture makes that file
 * the default library for the length of a test, so a name the class factory does not hold is
 * looked up there. A registered object wins over the stored copy, so the tests control which names
 * are registered before they load. What a run did is read from a shared visit log, from a device's
 * effect cache or from the interpreter's last error.
 */
#include <filesystem>
#include <fstream>
#include <mutex>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/ResourceFile.h"
#include "platform/devices/effects/ResourceFileIterator.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/FragmentLibraryAccess.h"
#include "script/library/ScriptFragmentHelper.h"
#include "script/standard/StdScriptFragments.h"
#include "serialization/libraries/FragmentManager.h"
#include "tests/serialization/SerializationTestSupport.h"

namespace SerializationTests
{
namespace fs = std::filesystem;

namespace
{
// Records, under its name, every node the pipeline hands it.
class NamedVisitAgent : public AAgent
{
public:
    // The log and the lock are borrowed, so both have to outlive the last visit made by this agent
    // or by a clone of it.
    NamedVisitAgent(std::string name, std::vector<std::string>* log, std::mutex* lock)
        : mName(std::move(name)), mLog(log), mLock(lock)
    {
    }
    // The copy takes over the two pointers, so clones write into the same log under the same lock.
    NamedVisitAgent(const NamedVisitAgent& other) = default;
    Objects::IClone* Clone() override { return new NamedVisitAgent(*this); }
    // The result eContinue sends the node on to the next agent, and the iterator argument stays
    // untouched. That is why the test can expect one entry per agent and node.
    EAgentControl Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        // Calls of push_back on one vector must not overlap, so visits from several clones are
        // serialized here.
        std::lock_guard<std::mutex> guard(*mLock);
        // The node's address serves as its identity. An entry reads like "DrawAgent@" followed by
        // the address in decimal, and the test builds its expected strings the same way.
        mLog->push_back(mName + "@" + std::to_string(reinterpret_cast<uintptr_t>(state->RenderNode())));
        return eContinue;
    }

private:
    std::string mName;
    std::vector<std::string>* mLog;
    std::mutex* mLock;
};

// A small effect of the test's own, written to a file.
void WriteEffect(const fs::path& file)
{
    // An ofstream does not create missing folders; it would just fail to open and write nothing.
    fs::create_directories(file.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the whole text is on
    // disk when the function returns.
    std::ofstream(file)
        << "@effect " << file.filename().string()
        << "\n@technique Main\n@pass P0\n@vertex\nvoid main() {}\n@fragment\nvoid main() {}\n";
}

// Binary mode keeps line ends as stored. A file that cannot be opened gives an empty string, not
// an error.
std::string Bytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string XmlOf(Devices::AFragment& f)
{
    Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

// The order matters: it is the order in which one node is expected to pass the agents. The strings
// are both the factory names that get replaced and the names written to the log.
const char* const kDrawAgents[] = {"DrawFilterAgent", "RealizeBoxAgent", "FrustumAgent",
                                   "LODAgent",        "ImposterAgent",   "SwapAgent",
                                   "TextureAgent",    "TextAgent",       "DrawAgent"};
} // namespace

// The library started, a library file of the test's own that is the default
// library, and a recording device with an interpreter.
class LibraryScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GFXToolkit::Initialize());
        root = fs::path(OutputPath("library"));
        // Removes what an earlier run left, so an old library or extracted effect cannot satisfy a
        // check.
        fs::remove_all(root);
        // Joining an empty element ends the path with a separator, which marks it as a folder.
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((root / "extract" / "").string()).c_str());
        library = Wide((root / "Scripts.vyxf").string());
        Devices::Sys::FileHandler()->DefaultFragmentLibraryPath(library.c_str());
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The running test's name is part of the fragment name, so tests that share the process do
        // not meet each other's factory entries.
        name = Objects::Intern(Wide("LibDraw_" + test));
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 1024, 768);
        // The fixture holds device and context as raw pointers, so it takes a reference of its own
        // on each and gives it back in TearDown.
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
    }
    void TearDown() override
    {
        // The context was built on the device, so it is released first.
        context->ReleaseRef();
        device->ReleaseRef();
        // Acquiring the fragment from the library leaves it registered under this name, and the
        // entry must not reach a later test.
        Objects::ObjModel::Factory()->RemoveObject(name);
        Devices::Sys::FileHandler()->ExtractionFolder(nullptr);
        Devices::Sys::FileHandler()->DefaultFragmentLibraryPath(nullptr);
        // Shut-down also removes the agents a test put in place of the
        // standard ones.
        GFXToolkit::Shutdown();
    }

    // A script that draws its world input through the standard agents into a
    // target of its own.
    AutoPtr<ScriptFragment> DrawScript()
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(name);
        f->FragmentType(ScriptFragment::kScriptFragmentType);
        f->AddStdPipelineParameters();
        // The order of the commands counts: the target has to be acquired before SetTarget can
        // refer to it as "color", and target and renderer have to be set before Render draws.
        f->AddCommand(u"AcquireTarget", u"color", u"R8G8B8A8_UNORM", u"64,64");
        f->AddCommand(u"SetTarget", u"0", u"color");
        f->AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents");
        f->AddCommand(u"Render", u"@world");
        return f;
    }

    void SaveIntoLibrary(Devices::AFragment* fragment)
    {
        // The manager is local, so it is gone before the caller reads the file. The ASSERT macros
        // return from this helper only, not from the test that calls it.
        FragmentManager save(eOperationSave, library.c_str());
        ListOfRawFragments list;
        list.Add(fragment);
        ASSERT_TRUE(save.SaveFragments(list));
        ASSERT_TRUE(save.FinishSaving());
    }

    fs::path root;
    std::u16string library;
    Objects::UString* name = nullptr;
    Devices::RecordingDevice* device = nullptr;
    Devices::ADrawContext* context = nullptr;
};

TEST_F(LibraryScriptTest, AFragmentByNameComesFromTheFactoryFirstThenTheDefaultLibrary)
{
    AutoPtr<ScriptFragment> script = DrawScript();
    SaveIntoLibrary(script.Get());
    // Saving has not registered the name, so the first acquire below can only be answered by the
    // library.
    ASSERT_FALSE(Objects::ObjModel::Factory()->Contains(name));
    ASSERT_NE(FragmentLibrary(), nullptr);

    AutoPtr<Devices::AFragment> loaded(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(loaded, nullptr);
    // The two are different objects, so they are compared by their XML text.
    EXPECT_EQ(XmlOf(*loaded), XmlOf(*script));
    // A name that neither the factory nor the library knows gives null.
    EXPECT_EQ(Utilities::ScriptFragmentHelper::AcquireFragment(Objects::Intern(u"NotInAnyLibrary")), nullptr);

    // A registered name is cloned: the library is not read for it.
    fs::remove(OS::Utf16ToUtf8(library));
    // The library file is gone by now, so success shows that the first acquire registered the
    // fragment. The different pointer shows that the caller gets an object of its own.
    AutoPtr<Devices::AFragment> again(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.Get(), loaded.Get());
    AutoPtr<Devices::AFragment> system(
        Utilities::ScriptFragmentHelper::AcquireFragment(Objects::Intern(u"FrameRatePressure")));
    EXPECT_NE(system, nullptr);

    GFXToolkit::Shutdown();
    EXPECT_EQ(FragmentLibrary(), nullptr) << "shut-down takes the access back";
    // TearDown uses the file handler and the factory and calls Shutdown itself, so the toolkit has
    // to be running again.
    ASSERT_TRUE(GFXToolkit::Initialize());
}

TEST_F(LibraryScriptTest, ALibraryScriptDrawsItsWorldThroughTheStandardAgentsInOrder)
{
    std::vector<std::string> log;
    std::mutex lock;
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // The agents are swapped under their standard names before the script runs, so its
    // "::StdDrawAgents" list leads to the recording ones.
    for (const char* agent : kDrawAgents)
        ASSERT_TRUE(
            factory->ReplaceObject(Objects::Intern(Wide(agent)), new NamedVisitAgent(agent, &log, &lock)));

    AutoPtr<ScriptFragment> script = DrawScript();
    SaveIntoLibrary(script.Get());
    // With the test's own reference dropped and the name not in the factory, the fragment acquired
    // next has to come from the file.
    script = nullptr;
    ASSERT_FALSE(factory->Contains(name));
    AutoPtr<Devices::AFragment> loaded(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(loaded, nullptr);

    std::vector<ARenderNode*> nodes;
    // Two nodes are needed to tell the orders apart: all agents for one node and then the next, or
    // all nodes for one agent and then the next.
    for (int i = 0; i < 2; ++i)
    {
        nodes.push_back(new GeometryNode());
        nodes.back()->AddRef();
    }
    auto* world = new ListWorld(nodes.data(), 0, int(nodes.size()));
    {
        // The inner scope destroys the interpreter before the log is compared and before the world
        // is deleted.
        ScriptInterpreter interpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        EXPECT_TRUE(interpreter.RenderFragment(loaded.Get(), nullptr, world, nullptr))
            << OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
    }
    // Nodes form the outer loop. With two nodes and nine agents there are 18 entries: 0 to 8
    // belong to the first node, 9 to 17 to the second.
    std::vector<std::string> expected;
    for (ARenderNode* node : nodes)
        for (const char* agent : kDrawAgents)
            expected.push_back(std::string(agent) + "@" + std::to_string(reinterpret_cast<uintptr_t>(node)));
    EXPECT_EQ(log, expected);

    // The fragment's world input lets go of the world before it goes (a list
    // world is not counted).
    loaded = nullptr;
    delete world;
    for (ARenderNode* node : nodes)
        node->ReleaseRef();
}

// A fragment loaded from a library reads the effect files its script names
// inside its effect folders only. The same commands made in code open what
// they name, so each refused path names a file that exists.
TEST_F(LibraryScriptTest, ALibraryScriptsEffectPathsResolveOnlyInsideItsEffectFolders)
{
    const fs::path sources = root / "sources";
    WriteEffect(sources / "LibPathsPlain.fx");
    const fs::path outside = fs::absolute(root / "outside" / "LibPathsOutside.fx").lexically_normal();
    WriteEffect(outside);
    // This lets the bare name "LibPathsPlain.fx" be found when the script is run from code.
    Devices::Sys::FileHandler()->AddSearchPath(Wide(sources.string()).c_str());

    // The case names this file without its extension, as the path given to SetFragmentEffect
    // shows.
    WriteEffect(outside.parent_path() / "LibPathsFragment.vyxfx");
    const std::u16string fragmentEffect = Wide((outside.parent_path() / "LibPathsFragment").string());

    struct Case
    {
        const wchar* command;
        std::u16string path;
        bool loads; // when it comes from the library
    };
    const Case cases[] = {
        {u"SetEffect", Wide(outside.string()), false},
        // Taken in code as "copy.fx" of the effect folders; from a package it
        // climbs out of them.
        {u"SetEffect", u"..\\..\\copy.fx", false},
        {u"SetFragmentEffect", fragmentEffect, false},
        {u"SetEffect", u"LibPathsPlain.fx", true},
    };
    // An effect a cache holds for the path, by name or as a file.
    auto opened = [](Devices::AVirtualDevice* d, const std::u16string& path)
    {
        // An effect may be held under the path itself or under the path with "|" added, so "a.fx"
        // is looked up as "a.fx" and as "a.fx|".
        Devices::EffectCache& cache = d->Caches().Effects();
        return cache.Find(Objects::Intern(path)) || cache.Find(Objects::Intern(path + u"|"));
    };
    ListOfRawFragments made;
    // Keeps a reference to each fragment beyond its loop pass, since the list of raw fragments is
    // only read when saving, after the loop.
    std::vector<AutoPtr<ScriptFragment>> hold;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        AutoPtr<ScriptFragment> f(new ScriptFragment());
        f->Name(Objects::Intern(Wide("LibPaths_" + std::to_string(i))));
        f->FragmentType(ScriptFragment::kScriptFragmentType);
        f->AddCommand(cases[i].command, u"fx", cases[i].path.c_str());
        ScriptInterpreter interpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        // This run shows that the path opens when nothing restricts it. It also fills the first
        // device's effect cache, which the refused cases are compared with later.
        EXPECT_TRUE(interpreter.RenderFragment(f.Get()))
            << "made in code: " << OS::Utf16ToUtf8(cases[i].path) << ": "
            << OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
        made.Add(f.Get());
        hold.push_back(f);
    }
    {
        FragmentManager save(eOperationSave, library.c_str());
        ASSERT_TRUE(save.SaveFragments(made));
        ASSERT_TRUE(save.FinishSaving());
    }
    // The plain name can only load from the copy the library extracts.
    fs::remove(sources / "LibPathsPlain.fx");

    // A device of its own: its effect cache shows what was opened.
    auto* fresh = new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64);
    fresh->AddRef();
    auto* freshContext = new Devices::ADrawContext(fresh);
    freshContext->AddRef();
    FragmentManager load(eOperationLoad, library.c_str());
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const std::string label = OS::Utf16ToUtf8(cases[i].path);
        Objects::UString* fragmentName = Objects::Intern(Wide("LibPaths_" + std::to_string(i)));
        // The name is cleared before the load, so that no registered object stands in for the
        // stored one, and again at the end of the pass, so that nothing is left for other tests.
        Objects::ObjModel::Factory()->RemoveObject(fragmentName);
        AutoPtr<Devices::AFragment> loaded(load.LoadFragment(fragmentName));
        ASSERT_NE(loaded, nullptr) << label;
        // A new capture for each case keeps the error of an earlier case from satisfying this one.
        ErrorCapture errors;
        ScriptInterpreter interpreter(freshContext, Objects::EFORMAT_D24_UNORM_S8_UINT);
        const bool ran = interpreter.RenderFragment(loaded.Get());
        const std::string message = OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
        Devices::EffectCache& cache = fresh->Caches().Effects();
        if (cases[i].loads)
        {
            EXPECT_TRUE(ran) << label << ": " << message;
            // The cache key holds the absolute, normalized path of the extracted copy, so the
            // expected path is brought into the same form.
            const fs::path extracted =
                fs::absolute(root / "extract" / "Shader" / "LibPathsPlain.fx").lexically_normal();
            EXPECT_NE(cache.Find(Objects::Intern(Wide(extracted.string()) + u"|")), nullptr) << label;
        }
        else
        {
            EXPECT_FALSE(ran) << label;
            EXPECT_NE(message.find("leads out of its effect folders"), std::string::npos)
                << label << ": " << message;
            EXPECT_NE(errors.Text().find("leads out of its effect folders"), std::string::npos)
                << errors.Text();
            // The failed run alone would not show that the file stayed closed; the new device's
            // cache does. The first device still holds the same path, which proves that the lookup
            // would have found it.
            EXPECT_FALSE(opened(fresh, cases[i].path)) << label;
            EXPECT_TRUE(opened(device, cases[i].path)) << "made in code it opens " << label;
        }
        Objects::ObjModel::Factory()->RemoveObject(fragmentName);
    }
    freshContext->ReleaseRef();
    fresh->ReleaseRef();
}

// A standard fragment names its effect file alone ("downsample.fx"): saved
// into a library it carries that file, and loaded back it reads the
// extracted copy.
TEST_F(LibraryScriptTest, ASavedStandardFragmentCarriesItsEffectFileIntoALibrary)
{
    CreateStdScriptFragments();
    Objects::UString* downSample = Objects::Intern(u"DownSample");
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    AutoPtr<Devices::AFragment> standard(dynamic_cast<Devices::AFragment*>(factory->Create(downSample)));
    ASSERT_NE(standard, nullptr);
    // A second instance is created while the name is still registered, because it is put back
    // under that name at the end.
    AutoPtr<Devices::AFragment> prototype(dynamic_cast<Devices::AFragment*>(factory->Create(downSample)));

    SaveIntoLibrary(standard.Get());
    // The library's copy is read, not the registered prototype.
    ASSERT_TRUE(factory->RemoveObject(downSample));
    AutoPtr<Devices::AFragment> loaded;
    {
        FragmentManager load(eOperationLoad, library.c_str());
        loaded = load.LoadFragment(downSample);
    }
    ASSERT_NE(loaded, nullptr);
    const fs::path extracted = fs::absolute(root / "extract" / "Shader" / "downsample.fx").lexically_normal();
    // The test owns the string that Find returns, and the unique_ptr frees it.
    std::unique_ptr<Objects::KString> shipped(
        Devices::Sys::FileHandler()->Find(Objects::KString(u"downsample.fx"), 5));
    ASSERT_NE(shipped, nullptr);
    // Two unreadable files would both give empty strings and compare equal, so the next check
    // rules that out.
    EXPECT_EQ(Bytes(extracted), Bytes(OS::Utf16ToUtf8(shipped->TextData())));
    EXPECT_FALSE(Bytes(extracted).empty());

    // Its resources are the extracted file, and its SetEffect loads it.
    std::unique_ptr<Devices::ResourceFileIterator> resources(loaded->GetResourceFiles());
    ASSERT_NE(resources, nullptr);
    ASSERT_EQ(resources->Count(), 1);
    ASSERT_EQ(resources->At(0)->Count(), 1);
    EXPECT_EQ(fs::path(OS::Utf16ToUtf8(resources->At(0)->File(0)->Text())), extracted);
    {
        ScriptInterpreter interpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        // SetEffect is called directly here, not by a running script, so the fragment has to be
        // made current first for the bare file name to resolve against it.
        interpreter.PushCurrentFragment(loaded.Get());
        interpreter.SetEffect(Objects::Intern(u"downsample.fx"), nullptr, nullptr, nullptr);
        EXPECT_FALSE(interpreter.LastError().mErrorFlag)
            << OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
        // The key is the extracted path, so the effect was not taken from the shipped file of the
        // same name.
        EXPECT_NE(device->Caches().Effects().Find(Objects::Intern(Wide(extracted.string()) + u"|")), nullptr);
        interpreter.PopCurrentFragment();
    }
    // The standard prototype comes back for the tests that follow.
    ASSERT_TRUE(factory->ReplaceObject(downSample, prototype.Get()));
}
} // namespace SerializationTests
