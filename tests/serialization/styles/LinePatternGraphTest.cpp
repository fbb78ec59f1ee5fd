/*
 * Checks that line strokes, and line styles held in the inputs of a style graph, survive being
 * saved and loaded. Each test starts the graphics library, points the process's line-style cache
 * at a folder of its own, builds objects, saves them and compares what a load returns. Two tests
 * edit the stored text between save and load to prove that a bad value stops the load. The last
 * test goes through whole worlds, one manager saving and a second one loading. The cache belongs
 * to the process and not to the test, so its symbol folder is put back before the library is shut
 * down.
 */
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/nodes/GeometryNode.h"
#include "core/style/StyleGraph.h"
#include "library/GFXToolkit.h"
#include "platform/devices/Parameter.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "serialization/persistence/PersistentObjectManager.h"
#include "serialization/styles/LineStrokeSerializer.h"
#include "serialization/styles/LineStyleSerializer.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "symbolization/fragments/SymbolizationFragment.h"
#include "symbolization/resources/LineStroke.h"
#include "symbolization/resources/LineStyle.h"
#include "symbolization/resources/LineStyleCache.h"
#include "symbolization/resources/SymbolResource.h"
#include "tests/serialization/LooksTestSupport.h"

namespace SerializationTests
{
namespace
{
using Graphics::LineStroke;
using Graphics::LineStyle;
using Graphics::LineStyleCache;
using Graphics::StyleGraph;
using Graphics::SymbolizationFragment;
namespace fs = std::filesystem;

// One segment from 0 to 1 in a repeat of 3, so one drawn unit is followed by two empty ones. The
// tests rely only on the file giving at least one symbol.
const char kDots[] = R"(<SymbolDefinition name="Dots" units="device">
  <LineStyle repeat="3" startOffset="0" endOffset="0">
    <Polyline points="0 0 1 0" weight="0.5" color="ff0000ff"/>
  </LineStyle>
</SymbolDefinition>)";

// The library started, its line-style cache's symbol folder a fresh one
// holding "dots.xml".
class LinePatternFixture : public PackageFixture
{
protected:
    // The library is initialised before the cache is asked for, and the cache's old folder is read
    // before the new one is set, or TearDown would have nothing to put back.
    void SetUp() override
    {
        PackageFixture::SetUp();
        ASSERT_TRUE(Graphics::GFXToolkit::Initialize());
        cache = LineStyleSerializer::ProcessCache();
        ASSERT_NE(cache, nullptr);
        // The process id keeps apart tests running at once, and the counter keeps apart the
        // fixtures of one process: the second fixture of process 1234 gets a folder ending in
        // "1234_2".
        static int serial = 0;
        folder = fs::temp_directory_path() / ("vyx_linepattern_" + std::to_string(::getpid()) + "_" +
                                              std::to_string(++serial));
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The unnamed stream closes at the end of the statement, so the file is complete on disk
        // before the cache is pointed at its folder.
        std::ofstream(folder / "dots.xml", std::ios::binary) << kDots;
        previous = cache->SymbolFolder();
        cache->SymbolFolder(folder.string());
    }
    void TearDown() override
    {
        // The test framework runs TearDown even when an assertion stopped SetUp, so the cache can
        // still be null here.
        if (cache)
            cache->SymbolFolder(previous);
        // With an error code passed in, a failed removal does not throw, and the shutdown below
        // still runs.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        Graphics::GFXToolkit::Shutdown();
        PackageFixture::TearDown();
    }
    // Borrowed from the process and not deleted here.
    LineStyleCache* cache = nullptr;
    fs::path folder;
    std::string previous;
};

// A stroke comes back with its colour, weight, join and miter limit; its
// start cap becomes both caps.
TEST_F(LinePatternFixture, AStrokeComesBackWithItsValuesAndItsStartCapOnBothEnds)
{
    AutoPtr<LineStroke> stroke(new LineStroke());
    stroke->LineColor(0x80102030u);
    stroke->LineWeight(0.75);
    // The two caps differ on purpose, so the load shows which one was stored: the triangle comes
    // back at both ends and the square is lost.
    stroke->LineStartCap(Symbols::SE_LineCap_Triangle);
    stroke->LineEndCap(Symbols::SE_LineCap_Square);
    stroke->LineJoin(Symbols::SE_LineJoin_Miter);
    stroke->MiterLimit(2.5);
    for (bool stream : {false, true})
    {
        SCOPED_TRACE(stream ? "host stream" : "package");
        ASSERT_TRUE(stream ? SaveToStream({stroke.Get()}) : Save({stroke.Get()}));
        Objects::IBaseInterface* object =
            stream ? LoadFromStream() : Load(LineStroke::InterfaceID());
        auto* loaded = As<LineStroke>(object);
        ASSERT_NE(loaded, nullptr);
        // A different address proves that the load made a new stroke and did not hand back the
        // saved one.
        EXPECT_NE(loaded, stroke.Get());
        EXPECT_EQ(loaded->LineColor(), 0x80102030u);
        EXPECT_FALSE(loaded->ColorUnchanged());
        EXPECT_EQ(loaded->LineWeight(), 0.75);
        EXPECT_EQ(loaded->LineStartCap(), Symbols::SE_LineCap_Triangle);
        EXPECT_EQ(loaded->LineEndCap(), Symbols::SE_LineCap_Triangle);
        EXPECT_EQ(loaded->LineJoin(), Symbols::SE_LineJoin_Miter);
        EXPECT_EQ(loaded->MiterLimit(), 2.5);
    }
}

// A weight that is not a number is refused, not drawn.
TEST_F(LinePatternFixture, AStrokeWithAWeightThatIsNoNumberIsRefused)
{
    AutoPtr<LineStroke> stroke(new LineStroke());
    // The weight is set so that its stored bytes are known: 0.5 is 0x3fe0000000000000, written low
    // byte first as 000000000000e03f. Its replacement is 0x7ff8000000000000.
    stroke->LineWeight(0.5);
    ASSERT_TRUE(Save({stroke.Get()}));
    // 0.5 as a stored double (its little-endian bytes in hexadecimal)
    // becomes a NaN.
    EditPart(u"line_stroke", "000000000000e03f", "000000000000f87f");
    EXPECT_EQ(Load(LineStroke::InterfaceID()), nullptr);
}

// A value of another type or size is reported and refuses the stroke: it
// is not loaded with a default in its place.
TEST_F(LinePatternFixture, AStrokeWithAValueOfAnotherTypeIsRefused)
{
    AutoPtr<LineStroke> stroke(new LineStroke());
    ASSERT_TRUE(Save({stroke.Get()}));
    // Only the type number changes, from 12 to 9. The name and the value's bytes stay as they
    // were, so the refusal can come from nothing but the type.
    EditPart(u"line_stroke", "n=\"LineCap\" t=\"12\"", "n=\"LineCap\" t=\"9\"");
    ErrorCapture errors;
    EXPECT_EQ(Load(LineStroke::InterfaceID()), nullptr);
    EXPECT_TRUE(errors.Mentions(u"LineCap")) << errors.Text();
}

// A world whose node runs the predefined pattern graph with a line style,
// a line pattern and a stroke in the graph's inputs, saved to a package or
// a host archive and loaded by a second manager: the inputs come back as
// the cache's styles and a stroke of the same values, the pattern file
// loaded from the package.
class PatternedWorld : public LinePatternFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(PatternedWorld, TheGraphsPatternStyleAndStrokeComeBack)
{
    // The parameter picks the file's extension and is also the flag given to SaveWorld and
    // LoadWorld: false for the package, true for the host archive. The file lies in the fixture's
    // folder, so TearDown removes it too.
    const fs::path path = folder / (GetParam() ? "patterned.zip" : "patterned.vyx");
    const std::u16string file = Wide(path.string());
    Graphics::InitStyleGraphs();
    {
        // The block ends the saving manager and the local references to the graph and the stroke
        // before the load begins. The line-style cache lives on and serves both halves.
        PersistentObjectManager manager(device.Get());
        auto* graph = dynamic_cast<StyleGraph*>(
            Objects::ObjModel::Factory()->Create(Graphics::StyleGraphs::SymbolPatternGraph()));
        ASSERT_NE(graph, nullptr);
        AutoPtr<StyleGraph> held(graph);
        // Style and pattern use one file at different scales, 2 and 1, so a load that swapped the
        // two inputs or merged them would fail the ScaleX checks.
        LineStyle* style = cache->Acquire(L"dots.xml", 2.0, 2.0, Graphics::eSymbolWrap1, false, true);
        LineStyle* pattern = cache->Acquire(L"dots.xml", 1.0, 1.0, Graphics::eSymbolWrap1, false, true);
        ASSERT_TRUE(style && pattern);
        AutoPtr<LineStroke> stroke(new LineStroke());
        stroke->LineColor(0xff00ff00u);
        stroke->LineWeightInDeviceUnits(3.0);
        stroke->LineCap(Symbols::SE_LineCap_Square);
        // The lookup by name can give null, so all three inputs are checked before an object is
        // put into them.
        Devices::AParameter* styleInput = graph->Inputs()[SymbolizationFragment::LineStyleName()];
        Devices::AParameter* patternInput = graph->Inputs()[SymbolizationFragment::LinePatternName()];
        Devices::AParameter* strokeInput = graph->Inputs()[SymbolizationFragment::LineStrokeName()];
        ASSERT_TRUE(styleInput && patternInput && strokeInput);
        styleInput->AsCountedObject(style);
        patternInput->AsCountedObject(pattern);
        strokeInput->AsCountedObject(stroke.Get());
        GeometryNode* node = Geometry(AutoPtr<Devices::SimpleMesh>(BoxMesh(1.0f, true)), nullptr, 0.0f);
        node->Style(graph);
        manager.World()->Add(node);
        ErrorCapture errors;
        // The save has to succeed and also report nothing; an input dropped with a mere message
        // would be caught by the next check.
        ASSERT_TRUE(manager.SaveWorld(file.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
        EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    }
    // Loading must not depend on the original file.
    fs::remove(folder / "dots.xml");
    PersistentObjectManager loaded(device.Get());
    ErrorCapture errors;
    ASSERT_TRUE(loaded.LoadWorld(file.c_str(), GetParam(), u"DefaultScene")) << errors.Text();
    EXPECT_TRUE(errors.messages.empty()) << errors.Text();
    const std::vector<ARenderNode*> nodes = NodesOf(loaded.World());
    ASSERT_EQ(nodes.size(), 1u);
    StyleGraph* graph = nodes[0]->Style();
    ASSERT_NE(graph, nullptr);
    // Gives null for an input the graph does not have instead of calling through a null parameter.
    auto object = [&](Objects::UString* name) -> Objects::ARefCounted*
    {
        Devices::AParameter* p = graph->Inputs()[name];
        return p ? p->AsCountedObject() : nullptr;
    };
    auto* style = As<LineStyle>(object(SymbolizationFragment::LineStyleName()));
    auto* pattern = As<LineStyle>(object(SymbolizationFragment::LinePatternName()));
    auto* stroke = As<LineStroke>(object(SymbolizationFragment::LineStrokeName()));
    ASSERT_NE(style, nullptr);
    ASSERT_NE(pattern, nullptr);
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(style->ScaleX(), 2.0);
    EXPECT_EQ(pattern->ScaleX(), 1.0);
    EXPECT_TRUE(pattern->IsScreenSpace());
    ASSERT_NE(pattern->SymbolRes(), nullptr);
    // With dots.xml deleted, symbols can be here only if the pattern was read from the copy that
    // was saved with the world.
    EXPECT_FALSE(pattern->SymbolRes()->Symbols().empty());
    EXPECT_EQ(stroke->LineColor(), 0xff00ff00u);
    EXPECT_EQ(stroke->LineWeight(), 3.0);
    EXPECT_EQ(stroke->LineEndCap(), Symbols::SE_LineCap_Square);
}

INSTANTIATE_TEST_SUITE_P(PackageAndHostStorage, PatternedWorld, ::testing::Values(false, true));
} // namespace
} // namespace SerializationTests
