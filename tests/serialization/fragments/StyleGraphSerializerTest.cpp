/*
 * Saves style graphs, loads them again and checks that what comes back is a separate, prepared
 * graph with its connections and input values. One fixture sends a lone graph through a package.
 * The other hangs a graph on two nodes of a world and runs each test once on a package and once on
 * a host archive. Both add the two style fragments to the object factory before a test and remove
 * them afterwards. The factory is state shared by all of this, so the world tests also keep the
 * graph's own name out of it before a load.
 */
#include <algorithm>
#include <memory>

#include "core/style/StyleGraph.h"
#include "platform/data/Package.h"
#include "platform/data/ZipFile.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/fragments/ModelToScreenLineFragment.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
using Vyx::Graphics::ModelToScreenLineFragment;
using Vyx::Graphics::StyleFragment;
using Vyx::Graphics::StyleGraph;
using Vyx::Graphics::ToStylizationDataTypeFragment;

class StyleGraphPackages : public PackageFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up before the factory is touched and, in TearDown, torn down
        // after it, so the two calls must stay at opposite ends.
        PackageFixture::SetUp();
        // The style fragments are known by name, as start-up registers them.
        Objects::ObjModel::Factory()->AddObject(new ToStylizationDataTypeFragment());
        Objects::ObjModel::Factory()->AddObject(new ModelToScreenLineFragment());
    }
    void TearDown() override
    {
        // Whatever SetUp adds has to be removed here by the same interface id, or it would stay in
        // the factory for the tests that follow.
        Objects::ObjModel::Factory()->RemoveObject(ToStylizationDataTypeFragment::InterfaceID());
        Objects::ObjModel::Factory()->RemoveObject(ModelToScreenLineFragment::InterfaceID());
        PackageFixture::TearDown();
    }
};

TEST_F(StyleGraphPackages, AStyleGraphComesBackPreparedAsAStyleGraph)
{
    AutoPtr<StyleGraph> graph(new StyleGraph());
    graph->Name(Objects::Intern(u"LooksStyleGraph"));
    auto* to = new ToStylizationDataTypeFragment();
    auto* m2s = new ModelToScreenLineFragment();
    // Finds the cache output by its id and asks it for the OutParameter interface, the form that
    // Connect and AddGraph take. Nothing is checked on the way, so the fragment must have such an
    // output.
    auto out = [](StyleFragment* f)
    {
        return static_cast<Devices::OutParameter*>(
            f->Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
    };
    Devices::FragmentGraph::Connect(
        out(to), static_cast<Devices::InParameter*>(
                     m2s->Input(StyleFragment::InputCacheID())->GetInterface(Devices::InParameter::InterfaceID())));
    // Just the last output is handed over. The first fragment is reached from it through the
    // connection, which is why two fragments are expected after the load.
    graph->AddGraph(out(m2s), false);
    ASSERT_TRUE(Save({graph.Get()}));

    auto* loaded = As<StyleGraph>(Load(StyleGraph::InterfaceID()));
    ASSERT_NE(loaded, nullptr);
    // The saved graph is still alive here, so a different address proves that the load built a
    // graph of its own.
    EXPECT_NE(loaded, graph.Get());
    // Fatal, because the checks after it index fragment 1.
    ASSERT_EQ(loaded->FragmentCount(), 2);
    EXPECT_EQ(loaded->Fragment(1)->InternalName(), ModelToScreenLineFragment::InterfaceID());
    EXPECT_EQ(loaded->Fragment(1)->Output(StyleFragment::OutputCacheID())->AsUStringArray()[0],
              Objects::Intern(u"ModelToScreenLineFragment.ModelToScreenLineFragment"));
    // These last checks read values the loaded graph works out or keeps for itself: the result
    // must be its own second fragment, not one from the factory.
    EXPECT_TRUE(loaded->IsViewDependent());
    EXPECT_EQ(loaded->ResultSpace(), StyleGraph::eResultNotSet);
    EXPECT_EQ(loaded->ResultFragment(), loaded->Fragment(1));
}
} // namespace SerializationTests

namespace SerializationTests
{
namespace Pkg = quorvan::platform::package;

// A world of two nodes sharing a style graph (to-stylization, then
// model-to-screen) whose open input holds a value of its own, saved to a
// package or a host archive and loaded by a second manager.
class StyledWorld : public PersistenceFixture, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        PersistenceFixture::SetUp();
        Objects::ObjModel::Factory()->AddObject(new ToStylizationDataTypeFragment());
        Objects::ObjModel::Factory()->AddObject(new ModelToScreenLineFragment());
        // The parameter goes into the name, StyledWorldGraph_archive for true and
        // StyledWorldGraph_package for false, so the two runs of a test never share a factory
        // name.
        graphName = Objects::Intern(Wide(std::string("StyledWorldGraph_") + (GetParam() ? "archive" : "package")));
    }
    void TearDown() override
    {
        // The graph's name goes too, so that no graph stays registered under it once the test is
        // over.
        Objects::ObjModel::Factory()->RemoveObject(graphName);
        Objects::ObjModel::Factory()->RemoveObject(ToStylizationDataTypeFragment::InterfaceID());
        Objects::ObjModel::Factory()->RemoveObject(ModelToScreenLineFragment::InterfaceID());
        PersistenceFixture::TearDown();
    }

    static Devices::OutParameter* CacheOut(StyleFragment* f)
    {
        return static_cast<Devices::OutParameter*>(
            f->Output(StyleFragment::OutputCacheID())->GetInterface(Devices::OutParameter::InterfaceID()));
    }
    static Devices::InParameter* CacheIn(StyleFragment* f)
    {
        return static_cast<Devices::InParameter*>(
            f->Input(StyleFragment::InputCacheID())->GetInterface(Devices::InParameter::InterfaceID()));
    }
    static std::vector<Objects::UString*> Sources()
    {
        return {Objects::Intern(u"StyledWorldLines"), Objects::Intern(u"StyledWorldMore")};
    }

    void Build(Objects::IWorld* world)
    {
        // The world receives the graph through the nodes' style; this AutoPtr holds it just until
        // Build returns. A failed ASSERT in here leaves Build alone, and the calling test runs on.
        AutoPtr<StyleGraph> graph(new StyleGraph());
        graph->Name(graphName);
        auto* to = new ToStylizationDataTypeFragment();
        auto* m2s = new ModelToScreenLineFragment();
        Devices::FragmentGraph::Connect(CacheOut(to), CacheIn(m2s));
        graph->AddGraph(CacheOut(m2s), false);
        // The second fragment's cache input is taken by the connection, so the input the graph
        // still offers under this id is the first fragment's. It gets the two Sources() names,
        // which ExpectTheSavedGraph compares after the load.
        Devices::AParameter* open = graph->Inputs()[StyleFragment::InputCacheID()];
        ASSERT_NE(open, nullptr);
        open->AsUStringArray(Sources());
        // Two nodes share the graph: the second reference is written as a
        // name only.
        for (float x : {3.0f, 4.0f})
        {
            // The nodes differ in their x value, 3 and 4, and each gets a box mesh of its own; the
            // style graph is the part they share.
            GeometryNode* node = Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(1.0f, true)), nullptr, x);
            node->Style(graph.Get());
            world->Add(node);
        }
    }

    // The style graphs of a loaded world's nodes.
    static std::vector<StyleGraph*> StylesOf(Objects::IWorld* world)
    {
        // A node without a style adds a null entry, so the result keeps one entry per node and the
        // null is caught in ExpectTheSavedGraph.
        std::vector<StyleGraph*> out;
        for (ARenderNode* n : NodesOf(world))
            out.push_back(n->Style());
        return out;
    }

    void ExpectTheSavedGraph(StyleGraph* loaded)
    {
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->InternalName(), graphName);
        // Checks that guard later access are ASSERTs: null before the first use, the count before
        // fragments 0 and 1 are indexed.
        ASSERT_EQ(loaded->FragmentCount(), 2);
        EXPECT_EQ(loaded->Fragment(0)->InternalName(), ToStylizationDataTypeFragment::InterfaceID());
        EXPECT_EQ(loaded->Fragment(1)->InternalName(), ModelToScreenLineFragment::InterfaceID());
        // Connected as saved, and prepared: the result's ids are rewritten.
        auto* last = StyleFragment::Of(loaded->Fragment(1));
        ASSERT_NE(last, nullptr);
        // Compares addresses: the second loaded fragment must be fed by the first fragment of the
        // same loaded graph.
        EXPECT_EQ(CacheIn(last)->Connection(), CacheOut(StyleFragment::Of(loaded->Fragment(0))));
        EXPECT_EQ(loaded->ResultFragment(), loaded->Fragment(1));
        EXPECT_EQ(CacheOut(last)->AsUStringArray()[0],
                  Objects::Intern(u"ModelToScreenLineFragment.ModelToScreenLineFragment"));
        EXPECT_TRUE(loaded->IsViewDependent());
        // The open input carries the value the node ran the graph with.
        Devices::AParameter* open = loaded->Inputs()[StyleFragment::InputCacheID()];
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(open->AsUStringArray(), Sources());
    }

    std::u16string Path(const char* name) { return Wide(OutputPath(name)); }

    // Set in SetUp, given to the graph in Build, and used to take the graph out of the factory
    // again.
    Objects::UString* graphName = nullptr;
};

TEST_P(StyledWorld, TheNodesStyleGraphComesBackWithItsFragmentsAndInputs)
{
    const std::u16string path = Path(GetParam() ? "styled.zip" : "styled.vyx");
    {
        // The block ends the saving manager, and with it the world it built, before anything is
        // loaded.
        PersistentObjectManager manager(device.Get());
        Build(manager.World());
        ErrorCapture errors;
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    // If the name were still registered, the load could find the graph already in memory and the
    // test would prove nothing about the file.
    ASSERT_FALSE(Objects::ObjModel::Factory()->Contains(graphName));
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(path.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    const std::vector<StyleGraph*> styles = StylesOf(loaded.World());
    ASSERT_EQ(styles.size(), 2u);
    // Both nodes are checked, since one reference is stored in full and the other as a name that
    // has to be resolved.
    for (StyleGraph* style : styles)
        ExpectTheSavedGraph(style);
}

// A package or host archive whose world is cut short anywhere: the load
// fails with an error and the manager keeps the styled world it held.
TEST_P(StyledWorld, ACutWorldFailsAndKeepsTheWorldHeld)
{
    const std::u16string path = Path(GetParam() ? "styled.zip" : "styled.vyx");
    {
        PersistentObjectManager manager(device.Get());
        Build(manager.World());
        ASSERT_TRUE(manager.SaveWorld(path.c_str(), GetParam(), u"DefaultScene"));
    }
    // The world's bytes: the archive's "world" stream, or the package's
    // "world" part.
    std::string error;
    std::vector<Pkg::ZipEntry> archive;
    std::shared_ptr<Pkg::IPackage> package;
    std::vector<uint8_t>* bytes = nullptr;
    if (GetParam())
    {
        ASSERT_TRUE(Pkg::ZipFile::Read(path, archive, error)) << error;
        for (Pkg::ZipEntry& entry : archive)
            if (entry.name.find("world") != std::string::npos)
            {
                // The entry gets its own copy of the bytes, so cutting them below changes this
                // entry alone. The pointer stays valid because archive keeps the entry until the
                // end of the test.
                entry.bytes = std::make_shared<std::vector<uint8_t>>(*entry.bytes);
                bytes = entry.bytes.get();
            }
    }
    else
    {
        package = Pkg::IPackage::open(path, error);
        ASSERT_TRUE(package) << error;
        auto part = package->findAsset(u"Vyx")->findAsset(u"DefaultScene")->findPart(u"world");
        // Points into the open package, so what the loop assigns through it is what package->save
        // writes.
        bytes = part ? part->bytes().get() : nullptr;
    }
    ASSERT_NE(bytes, nullptr);
    // Kept apart because the loop overwrites *bytes with a shorter prefix in each round.
    const std::vector<uint8_t> whole = *bytes;

    PersistentObjectManager manager(device.Get());
    // The intact world is loaded first; it is the one that must survive the failed loads.
    ASSERT_TRUE(manager.LoadWorld(path.c_str(), GetParam(), u"DefaultScene"));
    const std::u16string cut = Path(GetParam() ? "cut.zip" : "cut.vyx");
    // Spreads the cuts over the whole length. With 9700 bytes the step is 100 and the lengths are
    // 1, 101, up to 9601, so 97 loads; with 50 bytes the step is 1 and lengths 1 to 49 are tried.
    // The full length is never reached, as that load would succeed.
    const size_t step = std::max<size_t>(1, whole.size() / 97);
    for (size_t length = 1; length < whole.size(); length += step)
    {
        SCOPED_TRACE(length);
        // Without this a cut file could take the graph by name from the factory. The world held
        // must keep its graph even so, which the check at the end of the round shows.
        Objects::ObjModel::Factory()->RemoveObject(graphName);
        bytes->assign(whole.begin(), whole.begin() + long(length));
        if (GetParam())
            ASSERT_TRUE(Pkg::ZipFile::Write(cut, archive, error)) << error;
        else
            ASSERT_TRUE(package->save(cut, error)) << error;
        ErrorCapture errors;
        EXPECT_FALSE(manager.LoadWorld(cut.c_str(), GetParam(), u"DefaultScene"));
        EXPECT_FALSE(errors.messages.empty());
        const std::vector<StyleGraph*> styles = StylesOf(manager.World());
        // Still two styled nodes: the failed load has neither emptied the world nor added to it.
        ASSERT_EQ(styles.size(), 2u);
        ExpectTheSavedGraph(styles[0]);
    }
}

// False runs the tests on a package, true on a host archive; the same value is passed on to
// SaveWorld and LoadWorld.
INSTANTIATE_TEST_SUITE_P(PackageAndHostStorage, StyledWorld, ::testing::Values(false, true));
} // namespace SerializationTests
