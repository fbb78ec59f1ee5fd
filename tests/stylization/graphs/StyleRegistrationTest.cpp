/*
 * Checks that InitStyleGraphs fills the object factory with fragment prototypes, cacheable
 * variants and clipping graphs, and that a clipping graph does its work when drawn. The factory is
 * shared by the tests, so they call InitStyleGraphs themselves and rely on repeated calls adding
 * nothing. Clone fetches a graph from the factory by name. The GL fixture holds one cube node: the
 * test puts a graph on it, Frame runs a pipeline and reports the covered pixels, and the test
 * counts them inside and outside the section's image.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "core/nodes/AttributeCache.h"
#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/style/StyleGraph.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "stylization/clipping/ClippingGeometryFragment.h"
#include "stylization/graphs/StyleGraphs.h"
#include "stylization/graphs/StyleRegistration.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
Objects::ClassFactory& Factory()
{
    // One factory serves the whole process: what a test registers is still there for the next one
    // unless it is removed.
    return *Objects::ObjModel::Factory();
}

Objects::AutoPtr<StyleGraph> Clone(Objects::UString* name)
{
    // Create gives null or an object of some clonable type, hence the checked cast. After a
    // failure the caller gets an empty pointer and has to assert on it before use.
    Objects::IClone* made = Factory().Create(name);
    auto* graph = made ? dynamic_cast<StyleGraph*>(made) : nullptr;
    EXPECT_TRUE(graph) << "a graph is registered under the name";
    return Objects::AutoPtr<StyleGraph>(graph);
}
} // namespace

TEST(StyleRegistration, PrototypesCacheableVariantsAndGraphsAreRegisteredOnce)
{
    InitStyleGraphs();
    const char16_t* prototypes[] = {u"ToStylizationDataTypeFragment", u"ModelToScreenLineFragment",
                                    u"ScreenToModelLineFragment", u"Vyx.Graphics.ClippingGeometryFragment",
                                    u"Vyx.Graphics.ClippingGeometryFragmentDouble"};
    for (const char16_t* name : prototypes)
    {
        EXPECT_TRUE(Factory().Contains(Objects::Intern(name)));
        // Variants are registered under the prefixed name, for example
        // CacheableModelToScreenLineFragment. The conversion fragment has none, as the check after
        // the loop confirms.
        Objects::KString cacheable(u"Cacheable");
        cacheable += name;
        if (Objects::KString(name) != Objects::KString(u"ToStylizationDataTypeFragment"))
        {
            Objects::IClone* made = Factory().Create(Objects::Intern(cacheable));
            auto* variant = made ? dynamic_cast<StyleFragment*>(made) : nullptr;
            ASSERT_TRUE(variant);
            // Takes over the created variant so that it is released at the end of the turn.
            Objects::AutoPtr<StyleFragment> held(variant);
            EXPECT_EQ(variant->Name(), Objects::Intern(cacheable));
            EXPECT_EQ(variant->InternalName(), Objects::Intern(cacheable));
            // Besides its names, a variant has to show an output cache that is marked persistent.
            EXPECT_TRUE(static_cast<Devices::OutParameter*>(variant->Output(StyleFragment::OutputCacheID())
                                                                ->GetInterface(Devices::OutParameter::InterfaceID()))
                            ->IsPersistent());
        }
    }
    EXPECT_FALSE(Factory().Contains(Objects::Intern(u"CacheableToStylizationDataTypeFragment")));

    for (Objects::UString* name : {StyleGraphs::ClippingGeometryGraph(), StyleGraphs::ClippingGeometryGraphDouble()})
    {
        Objects::AutoPtr<StyleGraph> graph = Clone(name);
        ASSERT_TRUE(graph);
        EXPECT_EQ(graph->Name(), name);
        EXPECT_EQ(graph->FragmentType(), StyleFragment::kStyleFragmentType);
        EXPECT_TRUE(graph->ContainsKeyword(StyleGraphs::SuperClassID()));
        ASSERT_EQ(graph->FragmentCount(), 1);
    }
    // A second call makes nothing new.
    const int count = Factory().Count();
    InitStyleGraphs();
    EXPECT_EQ(Factory().Count(), count);
}

TEST(StyleRegistration, GraphClonesHoldTheirOwnFragmentsAndHostNamesWin)
{
    InitStyleGraphs();
    Objects::AutoPtr<StyleGraph> a = Clone(StyleGraphs::ClippingGeometryGraph());
    Objects::AutoPtr<StyleGraph> b = Clone(StyleGraphs::ClippingGeometryGraph());
    ASSERT_TRUE(a && b);
    // Plain pointers into the graphs, so both clones have to stay alive while they are used.
    Devices::AFragment* fa = a->Fragment(0);
    Devices::AFragment* fb = b->Fragment(0);
    ASSERT_TRUE(fa && fb);
    EXPECT_NE(fa, fb);
    // The new name must not reach the fragment in b, nor change the graph's input names: the input
    // is still looked up below under the original prefix.
    fa->Name(Objects::Intern(u"Renamed"));
    // Inside the graph the fragment's own ports carry its name.
    Objects::UString* invert = Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment_invert");
    ASSERT_TRUE(a->Input(invert) && b->Input(invert));
    // Sets the value in a alone; b still has to read false, which shows that the clones do not
    // share their ports.
    a->Input(invert)->AsBool(true);
    EXPECT_EQ(fb->Name(), Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment"));
    EXPECT_FALSE(b->Input(invert)->AsBool());

    // A graph a host put under a predefined name first stays the host's.
    Objects::UString* name = StyleGraphs::JitterGraph();
    // If something is already registered under the name, the host's case cannot be set up and the
    // block is skipped.
    const bool hadIt = Factory().Contains(name);
    if (!hadIt)
    {
        // The entry is made before InitStyleGraphs runs. A clone fetched afterwards still carries
        // the name HostsOwn, so the existing entry was kept and not replaced.
        auto* mine = new StyleGraph();
        mine->Name(Objects::Intern(u"HostsOwn"));
        ASSERT_TRUE(Factory().AddObject(name, mine));
        InitStyleGraphs();
        Objects::AutoPtr<StyleGraph> got = Clone(name);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Name(), Objects::Intern(u"HostsOwn"));
        // Without this the host's graph would stay under the predefined name for later tests.
        Factory().RemoveObject(name);
    }
}

// A cube through "ClippingGeometryGraph" with a square section, drawn: the
// covered pixels lie inside (or, inverted, outside) the square's image.
class ClippingGraphGLTest : public DeviceTests::GLDeviceTest
{
protected:
    void SetUp() override
    {
        // Comes first because the solid effect made further down needs the device.
        GLDeviceTest::SetUp();
        InitStyleGraphs();
        node = Objects::MakeShared<GeometryNode>().Detach();
        // Detach hands over one reference and the assignment to node takes its own, so the first
        // is given back.
        node->ReleaseRef();
        Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
        // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 is (8, -8, 8).
        for (int i = 0; i < 8; ++i)
            vb.AddPosition(i & 1 ? 8.0f : -8.0f, i & 2 ? 8.0f : -8.0f, i & 4 ? 8.0f : -8.0f);
        Devices::IndexBufferBuilder ib;
        // A row lists a face's corners counter-clockwise as seen from outside, so both triangles
        // cut from it face outwards. Row 0 is the side at z = -8, with its normal along -z.
        const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
        for (const auto& f : faces)
        {
            ib.AddTriangle(f[0], f[1], f[2]);
            ib.AddTriangle(f[0], f[2], f[3]);
        }
        auto mesh = Objects::MakeShared<Devices::SimpleMesh>(Objects::EPRIMITIVE_TRIANGLELIST, vb.ToVertexBuffer(),
                                                             ib.ToIndexBuffer());
        node->RenderItem(new Devices::RenderItem(DeviceTests::Solid(Device(), 1, 0, 0, 1), mesh.Get()));
    }
    void TearDown() override
    {
        node = nullptr;
        APipeline::Terminate();
    }
    // Which of the 64 × 64 pixels the node covers (seen along z, 20 units wide).
    std::vector<bool> Frame()
    {
        // Blue marks pixels on which nothing was drawn. The cube is red, so a pixel that differs
        // from blue beyond the tolerance of 8 counts as covered.
        const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        Devices::ADrawContext* dc = Objects::MakeShared<Devices::ADrawContext>(&Device()).Detach();
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -30.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        // 64 pixels over 20 units give 3.2 pixels per unit. From z = -30 the cube lies 22 to 38
        // units away, inside the depth range 1 to 80.
        auto* projection =
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 80.0f, true));
        Objects::AutoPtr<Devices::ARenderCamera> camera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        // Puts the camera's matrices into the draw context, so it has to come before the pipeline
        // runs.
        camera->Activate(*dc);
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        agents->Add(new RealizeBoxAgent());
        agents->Add(new SwapAgent());
        agents->Add(new DrawAgent());
        pipeline.Agents(agents);
        ARenderNode* nodes[1] = {node.Get()};
        ListWorld world(nodes, 0, 1);
        pipeline.Run(*dc, TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     &world);
        dc->ReleaseRef();
        std::vector<bool> drawn(64 * 64);
        // Stored row by row: pixel (x, y) is entry y * 64 + x, the index by which the test reads
        // it back.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                drawn[size_t(y * 64 + x)] = !DeviceTests::IsColour(At(x, y), 0, 0, 255, 8);
        return drawn;
    }
    // Shared between the test, which sets its style, and Frame, which draws it.
    Objects::AutoPtr<GeometryNode> node;
};

TEST_F(ClippingGraphGLTest, CoveredPixelsLieInsideOrOutsideTheSectionsImage)
{
    for (bool invert : {false, true})
    {
        // A new clone for each turn, so that inputs set in the other turn cannot carry over.
        Objects::AutoPtr<StyleGraph> graph = Clone(StyleGraphs::ClippingGeometryGraph());
        ASSERT_TRUE(graph);
        // The section x, y in [-5, 5]: pixels 16 to 48 of the 64-pixel view.
        Objects::ListOfPoints3D<float> points;
        for (const vec3<float>& p : {vec3<float>{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}})
            points.Add(p);
        auto polyline = Objects::MakeShared<Objects::ClipPolyline<float>>(points, true);
        // Input names are made of the fragment's name, an underscore and the port's name.
        graph->Input(Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment_polyline"))->AsCountedObject(polyline.Get());
        graph->Input(Objects::Intern(u"Vyx.Graphics.ClippingGeometryFragment_invert"))->AsBool(invert);
        node->Style(graph.Get());
        const std::vector<bool> drawn = Frame();
        int inside = 0, outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                if (!drawn[size_t(y * 64 + x)])
                    continue;
                // Pixels on the edge of the section may go either way. The wider range is used
                // when nothing may lie outside, the narrower one when nothing may lie inside, so
                // edge pixels do not fail the test.
                const bool in = x >= 15 && x <= 48 && y >= 15 && y <= 48;
                const bool clearlyIn = x >= 17 && x <= 46 && y >= 17 && y <= 46;
                (invert ? (clearlyIn ? inside : outside) : (in ? inside : outside)) += 1;
            }
        // The square's image has about 32 * 32 = 1024 pixels, so 900 leaves room for the edges.
        // The cube's image is 16 * 3.2 = 51.2 pixels wide, about 2621 pixels; less the square that
        // leaves about 1597, above the 1300 asked for.
        if (!invert)
        {
            EXPECT_GT(inside, 900) << "the square's image is covered";
            EXPECT_EQ(outside, 0);
        }
        else
        {
            EXPECT_EQ(inside, 0) << "the square's image stays clear";
            EXPECT_GT(outside, 1300) << "the rest of the cube's image is covered";
        }
        // A changed graph input leaves the cached result stale: the host drops it.
        if (AttributeCache* cache = node->Attributes())
            cache->InvalidateAllStylizedData(graph.Get());
        // Takes the graph off the node before the clone goes out of scope with this turn.
        node->Style(nullptr);
    }
}

} // namespace Vyx::Graphics
