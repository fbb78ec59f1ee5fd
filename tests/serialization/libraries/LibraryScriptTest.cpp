#include <filesystem>
#include <mutex>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/AAgent.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/FileHandler.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/strings/StringBuilder.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/FragmentLibraryAccess.h"
#include "script/library/ScriptFragmentHelper.h"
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
    NamedVisitAgent(std::string name, std::vector<std::string>* log, std::mutex* lock)
        : mName(std::move(name)), mLog(log), mLock(lock)
    {
    }
    NamedVisitAgent(const NamedVisitAgent& other) = default;
    Objects::IClone* Clone() override { return new NamedVisitAgent(*this); }
    EAgentControl Visit(Devices::ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        std::lock_guard<std::mutex> guard(*mLock);
        mLog->push_back(mName + "@" + std::to_string(reinterpret_cast<uintptr_t>(state->RenderNode())));
        return eContinue;
    }

private:
    std::string mName;
    std::vector<std::string>* mLog;
    std::mutex* mLock;
};

std::string XmlOf(Devices::AFragment& f)
{
    Objects::StringBuilderA xml;
    f.ToXML(xml);
    return std::string(xml.Text(), static_cast<size_t>(xml.Length()));
}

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
        fs::remove_all(root);
        Devices::Sys::FileHandler()->ExtractionFolder(Wide((root / "extract" / "").string()).c_str());
        library = Wide((root / "Scripts.vyxf").string());
        Devices::Sys::FileHandler()->DefaultFragmentLibraryPath(library.c_str());
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        name = Objects::Intern(Wide("LibDraw_" + test));
        device = new Devices::RecordingDevice(u"RecordingDevice", false, 1024, 768);
        device->AddRef();
        context = new Devices::ADrawContext(device);
        context->AddRef();
    }
    void TearDown() override
    {
        context->ReleaseRef();
        device->ReleaseRef();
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
        f->AddCommand(u"AcquireTarget", u"color", u"R8G8B8A8_UNORM", u"64,64");
        f->AddCommand(u"SetTarget", u"0", u"color");
        f->AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"::StdDrawAgents");
        f->AddCommand(u"Render", u"@world");
        return f;
    }

    void SaveIntoLibrary(Devices::AFragment* fragment)
    {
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
    ASSERT_FALSE(Objects::ObjModel::Factory()->Contains(name));
    ASSERT_NE(FragmentLibrary(), nullptr);

    AutoPtr<Devices::AFragment> loaded(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(XmlOf(*loaded), XmlOf(*script));
    EXPECT_EQ(Utilities::ScriptFragmentHelper::AcquireFragment(Objects::Intern(u"NotInAnyLibrary")), nullptr);

    // A registered name is cloned: the library is not read for it.
    fs::remove(OS::Utf16ToUtf8(library));
    AutoPtr<Devices::AFragment> again(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again.Get(), loaded.Get());
    AutoPtr<Devices::AFragment> system(
        Utilities::ScriptFragmentHelper::AcquireFragment(Objects::Intern(u"FrameRatePressure")));
    EXPECT_NE(system, nullptr);

    GFXToolkit::Shutdown();
    EXPECT_EQ(FragmentLibrary(), nullptr) << "shut-down takes the access back";
    ASSERT_TRUE(GFXToolkit::Initialize());
}

TEST_F(LibraryScriptTest, ALibraryScriptDrawsItsWorldThroughTheStandardAgentsInOrder)
{
    std::vector<std::string> log;
    std::mutex lock;
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    for (const char* agent : kDrawAgents)
        ASSERT_TRUE(
            factory->ReplaceObject(Objects::Intern(Wide(agent)), new NamedVisitAgent(agent, &log, &lock)));

    AutoPtr<ScriptFragment> script = DrawScript();
    SaveIntoLibrary(script.Get());
    script = nullptr;
    ASSERT_FALSE(factory->Contains(name));
    AutoPtr<Devices::AFragment> loaded(Utilities::ScriptFragmentHelper::AcquireFragment(name));
    ASSERT_NE(loaded, nullptr);

    std::vector<ARenderNode*> nodes;
    for (int i = 0; i < 2; ++i)
    {
        nodes.push_back(new GeometryNode());
        nodes.back()->AddRef();
    }
    auto* world = new ListWorld(nodes.data(), 0, int(nodes.size()));
    {
        ScriptInterpreter interpreter(context, Objects::EFORMAT_D24_UNORM_S8_UINT);
        EXPECT_TRUE(interpreter.RenderFragment(loaded.Get(), nullptr, world, nullptr))
            << OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
    }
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
} // namespace SerializationTests
