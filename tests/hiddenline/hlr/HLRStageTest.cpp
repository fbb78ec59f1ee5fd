#include <cmath>

#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "core/style/StyleGraph.h"
#include "core/style/StyleGraphContext.h"
#include "core/nodes/AttributeCache.h"
#include "platform/devices/fragments/OutParameter.h"
#include "stylization/fragments/ToStylizationDataTypeFragment.h"
#include "tests/hiddenline/HLRTestSupport.h"
#include "tests/hiddenline/hlr/BoxScene.h"

namespace HLRTests
{
namespace
{
// The x extent, in world units, of everything one received item holds.
struct Extent
{
    float lo = 1e30f, hi = -1e30f;
    int pieces = 0;
};

Extent XExtent(const Received& r)
{
    Extent e;
    for (const vec3<float>& p : r.points)
    {
        const vec3<float> w = HLRRig::ToWorld(r, p);
        e.lo = std::min(e.lo, w.x);
        e.hi = std::max(e.hi, w.x);
    }
    e.pieces = int(r.points.size() / 2);
    return e;
}
} // namespace

// A segment in front of a quad comes whole, one behind it not at all, and one
// behind a smaller quad is cut where the cover starts and ends.
TEST(HLRStage, HandMadeWorldsGiveTheVisiblePiecesInBothProjections)
{
    for (bool orthographic : {false, true})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        // One map sample in world units at depth 0 (the view is 20 wide there).
        const float sample = 20.0f / 256.0f;
        {
            HLRRig rig(orthographic);
            rig.AddQuad(-5, -5, 5, 5, 0, 1);
            rig.AddSegment({-4, 0, -2}, {4, 0, -2}, 2); // in front
            rig.AddSegment({-4, 1, 2}, {4, 1, 2}, 3);   // behind
            ASSERT_TRUE(rig.Run());
            ASSERT_EQ(rig.output->items.size(), 1u);
            const Received& r = rig.output->items[0];
            EXPECT_EQ(r.type, int(Objects::EPRIMITIVE_LINELIST));
            const Extent e = XExtent(r);
            EXPECT_EQ(e.pieces, 1);
            EXPECT_NEAR(e.lo, -4.0f, 1e-3f);
            EXPECT_NEAR(e.hi, 4.0f, 1e-3f);
            // The first item of an agent is green.
            EXPECT_EQ(r.colour.x, 0.0f);
            EXPECT_EQ(r.colour.y, 1.0f);
            EXPECT_EQ(r.colour.z, 0.0f);
        }
        {
            HLRRig rig(orthographic);
            rig.AddQuad(-1, -1, 1, 1, 0, 1);
            rig.AddSegment({-6, 0, 0.5f}, {6, 0, 0.5f}, 2);
            ASSERT_TRUE(rig.Run());
            ASSERT_EQ(rig.output->items.size(), 1u);
            const Received& r = rig.output->items[0];
            ASSERT_EQ(r.points.size(), 4u);
            std::vector<float> xs;
            for (const vec3<float>& p : r.points)
                xs.push_back(HLRRig::ToWorld(r, p).x);
            std::sort(xs.begin(), xs.end());
            // The cover's edges seen at the segment's depth.
            const float edge = orthographic ? 1.0f : 1.0f * 10.5f / 10.0f;
            const float tolerance = 2.0f * sample * (orthographic ? 1.0f : 10.5f / 10.0f);
            EXPECT_NEAR(xs[0], -6.0f, 1e-3f);
            EXPECT_NEAR(xs[1], -edge, tolerance);
            EXPECT_NEAR(xs[2], edge, tolerance);
            EXPECT_NEAR(xs[3], 6.0f, 1e-3f);
        }
    }
}

TEST(HLRStage, ColoursCycleAndTheHostCameraIsUnchanged)
{
    HLRRig rig;
    for (int k = 0; k < 4; ++k)
        rig.AddSegment({-4, float(k), 0}, {4, float(k), 0}, k + 1);
    const float nearBefore = rig.camera->NearClip(), farBefore = rig.camera->FarClip();
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.output->items.size(), 4u);
    const vec3<float> expected[4] = {{0, 1, 0}, {1, 0, 0}, {0, 1, 1}, {1, 0, 1}};
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_EQ(rig.output->items[size_t(k)].colour.x, expected[k].x) << k;
        EXPECT_EQ(rig.output->items[size_t(k)].colour.y, expected[k].y) << k;
        EXPECT_EQ(rig.output->items[size_t(k)].colour.z, expected[k].z) << k;
    }
    EXPECT_EQ(rig.camera->NearClip(), nearBefore);
    EXPECT_EQ(rig.camera->FarClip(), farBefore);
    // The stage's own copy was tightened around the world.
    EXPECT_GT(rig.stage->StageCamera()->NearClip(), nearBefore);
    EXPECT_LT(rig.stage->StageCamera()->FarClip(), farBefore);
    // A camera array gives its first camera; a second run goes on cycling.
    Devices::AParameter* cameraArgument = rig.stage->Arguments()[Objects::Intern(u"Camera")];
    rig.Run();
    cameraArgument->AsCameraArray(0, rig.camera.Get());
    rig.output->items.clear();
    ASSERT_TRUE(rig.stage->Run(0.0, nullptr));
    ASSERT_EQ(rig.output->items.size(), 4u);
    // A host answering false changes nothing in the run.
    rig.output->answer = false;
    rig.output->items.clear();
    ASSERT_TRUE(rig.stage->Run(0.0, nullptr));
    EXPECT_EQ(rig.output->items.size(), 4u);
    // A second Initialize builds new agent lists; the colours start again.
    ASSERT_TRUE(rig.stage->Initialize(false));
    rig.output->items.clear();
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.output->items.size(), 4u);
    EXPECT_EQ(rig.output->items[0].colour.y, 1.0f);
}

TEST(HLRStage, OptimizeTypeOneJoinsTouchingCollinearPiecesIntoOneStrip)
{
    HLRRig rig;
    rig.AddMesh(Objects::EPRIMITIVE_LINELIST, {-4, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, -4, 3, 0, 4, 3, 0}, 1);
    rig.settings->OptimizeType(eOptimizeJoin);
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.output->items.size(), 2u);
    EXPECT_EQ(rig.output->items[0].type, int(Objects::EPRIMITIVE_LINESTRIP));
    EXPECT_EQ(rig.output->items[0].points.size(), 3u);
    EXPECT_EQ(rig.output->items[1].points.size(), 2u);
    // Any other non-zero optimize type outputs nothing.
    rig.output->items.clear();
    rig.settings->OptimizeType(EOptimizeType(2));
    ASSERT_TRUE(rig.Run());
    EXPECT_TRUE(rig.output->items.empty());
}

TEST(HLRStage, LineDepthPassRunsOnlyWhenAsked)
{
    HLRRig rig;
    rig.AddSegment({-4, 0, 0}, {4, 0, 0}, 1);
    rig.settings->RasterSilToDepthMap(true);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.stage->LinePasses(), 2);
    rig.settings->RasterSilToDepthMap(false);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.stage->LinePasses(), 1);
    // Nothing was written into the map by lines.
    const DepthMapHiddenLine& engine = *rig.stage->Engine();
    for (int y = 0; y < engine.getYSize(); ++y)
        for (int x = 0; x < engine.getXSize(); ++x)
            ASSERT_EQ(engine.depthAt(x, y), 1.0f);
}

// Lines have no area: at the default settings a line is not hidden by
// another line that runs within a sample of it in front (which writing the
// lines into the map would do).
TEST(HLRStage, ALineIsNotHiddenByALineInFrontOfIt)
{
    HLRRig rig(true);
    EXPECT_FALSE(Objects::MakeShared<HLRControlParameter>()->RasterSilToDepthMap());
    rig.AddSegment({-4, 0, -2}, {4, 0, -2}, 1);
    rig.AddSegment({-4, 0.02f, 2}, {4, 0.02f, 2}, 2);
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.output->items.size(), 2u);
    for (const Received& r : rig.output->items)
        EXPECT_NEAR(10.0f * std::hypot(r.points[1].x - r.points[0].x, r.points[1].y - r.points[0].y), 8.0f, 0.01f);
}

// A stand-in for the predefined style graphs, registered under their names.
struct GraphPrototypes
{
    GraphPrototypes()
    {
        for (const char16_t* name : {u"ExactSilhouetteGraph", u"GetEdgeGraph"})
        {
            auto* graph = new StyleGraph();
            graph->Name(Objects::Intern(name));
            for (const char16_t* input : {u"SilhouetteFilterFragment_silhouetteOnly", u"GetEdgeFragment_getContours"})
                graph->Inputs().Add(new Devices::AParameter(Objects::Intern(input), Devices::AParameter::eBool));
            Objects::ObjModel::Factory()->ReplaceObject(Objects::Intern(name), graph);
        }
    }
    ~GraphPrototypes()
    {
        for (const char16_t* name : {u"ExactSilhouetteGraph", u"GetEdgeGraph"})
            Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(name));
    }
};

TEST(HLRStage, SilhouetteControlAddsTheGraphPassAndKeepsTheGraph)
{
    HLRRig rig;
    rig.AddSegment({-4, 0, 0}, {4, 0, 0}, 1);
    rig.settings->SilhouetteControl(eSilhouetteExact);
    rig.settings->RasterSilToDepthMap(true);
    GraphPrototypes prototypes;
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.stage->LinePasses(), 3);
    Devices::AFragment* held = rig.stage->StyleGraphHeld();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Name(), Objects::Intern(u"ExactSilhouetteGraph"));
    EXPECT_TRUE(held->Inputs()[Objects::Intern(u"SilhouetteFilterFragment_silhouetteOnly")]->AsBool());
    // The same control reuses the held graph; its inputs are not written again.
    held->Inputs()[Objects::Intern(u"SilhouetteFilterFragment_silhouetteOnly")]->AsBool(false);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.stage->StyleGraphHeld(), held);
    EXPECT_FALSE(held->Inputs()[Objects::Intern(u"SilhouetteFilterFragment_silhouetteOnly")]->AsBool());
    // A switch replaces it.
    rig.settings->SilhouetteControl(eSilhouetteEdges);
    ASSERT_TRUE(rig.Run());
    EXPECT_NE(rig.stage->StyleGraphHeld(), held);
    EXPECT_EQ(rig.stage->StyleGraphHeld()->Name(), Objects::Intern(u"GetEdgeGraph"));
    EXPECT_TRUE(rig.stage->StyleGraphHeld()->Inputs()[Objects::Intern(u"GetEdgeFragment_getContours")]->AsBool());
    rig.settings->RasterSilToDepthMap(false);
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.stage->LinePasses(), 2);
}

// A graph step that passes the node's items on and adds a known line: the
// vertical segment x = 2 from y = -3 to 3.
class KnownLineFragment : public ToStylizationDataTypeFragment
{
public:
    VYX_CLONE_COPY(KnownLineFragment)

protected:
    bool ProcessAttribute(StyleGraphContext&, Objects::ARefCounted* entry, CacheContainer& output) override
    {
        output.AddAttribute(entry);
        Objects::AutoPtr<Devices::RenderItem> known(new Devices::RenderItem(
            nullptr, DeviceTests::MakeMesh(Objects::EPRIMITIVE_LINELIST, {2, -3, 0, 2, 3, 0})));
        output.AddAttribute(known.Get());
        return true;
    }
};

TEST(HLRStage, TheSilhouettePassTestsAndOutputsTheGraphsLines)
{
    HLRRig rig;
    rig.AddSegment({-4, 0, 0}, {0, 0, 0}, 1);
    auto* graph = new StyleGraph();
    graph->Name(Objects::Intern(u"ExactSilhouetteGraph"));
    auto* step = new KnownLineFragment();
    graph->AddGraph(static_cast<Devices::OutParameter*>(step->Output(StyleFragment::OutputCacheID())->GetInterface(
                        Devices::OutParameter::InterfaceID())),
                    false);
    ASSERT_TRUE(StyleFragment::BuildCacheDependency(graph));
    Objects::ObjModel::Factory()->ReplaceObject(Objects::Intern(u"ExactSilhouetteGraph"), graph);
    rig.settings->SilhouetteControl(eSilhouetteExact);
    const bool ran = rig.Run();
    Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"ExactSilhouetteGraph"));
    ASSERT_TRUE(ran);
    // The items' own line first, then the graph's pass with the known line.
    ASSERT_EQ(rig.output->items.size(), 2u);
    EXPECT_EQ(XExtent(rig.output->items[0]).pieces, 1);
    const Received& graphPass = rig.output->items[1];
    bool known = false;
    for (size_t i = 0; i + 1 < graphPass.points.size(); i += 2)
    {
        const vec3<float> a = HLRRig::ToWorld(graphPass, graphPass.points[i]);
        const vec3<float> b = HLRRig::ToWorld(graphPass, graphPass.points[i + 1]);
        known = known || (std::fabs(a.x - 2) < 1e-3f && std::fabs(b.x - 2) < 1e-3f && std::fabs(std::fabs(a.y - b.y) - 6) < 1e-3f);
    }
    EXPECT_TRUE(known);
}

TEST(HLRStage, BadInputRefusesTheRunWithAWarningAndTheStageRunsAgainAfter)
{
    HLRRig rig;
    rig.AddSegment({-4, 0, 0}, {4, 0, 0}, 1);
    struct Case
    {
        const char16_t* cause;
        std::function<bool(HLRRig&)> run;
        std::function<void(HLRRig&)> undo;
    };
    const Case cases[] = {
        {u"no camera", [](HLRRig& r) { return r.Run(false); }, [](HLRRig&) {}},
        {u"no world", [](HLRRig& r) { return r.Run(true, false); }, [](HLRRig&) {}},
        {u"no settings",
         [](HLRRig& r)
         {
             r.Run();
             r.stage->Arguments()[Objects::Intern(u"HLRParameters")]->AsCountedObject(nullptr);
             return r.stage->Run(0.0, nullptr);
         },
         [](HLRRig&) {}},
        {u"below 1", [](HLRRig& r) { r.settings->DepthMapsize(0); return r.Run(); },
         [](HLRRig& r) { r.settings->DepthMapsize(256); }},
        {u"too large", [](HLRRig& r) { r.settings->DepthMapsize(2000000000); return r.Run(); },
         [](HLRRig& r) { r.settings->DepthMapsize(256); }},
        {u"viewport is empty", [](HLRRig& r) { r.stage->Context()->ViewportSize(0, 200); return r.Run(); },
         [](HLRRig& r) { r.stage->Context()->ViewportSize(200, 200); }},
    };
    for (const Case& c : cases)
    {
        WarningLog log;
        rig.output->items.clear();
        EXPECT_FALSE(c.run(rig)) << std::string(c.cause, c.cause + std::char_traits<char16_t>::length(c.cause));
        EXPECT_TRUE(log.Mentions(c.cause));
        c.undo(rig);
        rig.output->items.clear();
        EXPECT_TRUE(rig.Run());
        EXPECT_EQ(rig.output->items.size(), 1u);
    }
    // A camera that is not a render camera.
    class PlainCamera : public Devices::IRenderCamera
    {
    public:
        void Activate(Devices::ADrawContext&) const override {}
    };
    Objects::AutoPtr<PlainCamera> plain = Objects::MakeShared<PlainCamera>();
    WarningLog log;
    rig.Run();
    rig.stage->Arguments()[Objects::Intern(u"Camera")]->AsCamera(plain.Get());
    EXPECT_FALSE(rig.stage->Run(0.0, nullptr));
    EXPECT_TRUE(log.Mentions(u"not a render camera"));
}

TEST(HLRStage, MeshesWithIndicesBeyondTheirVerticesAreSkippedWithAWarning)
{
    HLRRig rig;
    rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-5, -5, 0, -5, 5, 0, 5, 5, 0}, 1, {0, 1, 7});
    rig.AddMesh(Objects::EPRIMITIVE_LINELIST, {-4, 0, 1, 4, 0, 1}, 2, {0, 9});
    rig.AddSegment({-4, 1, 1}, {4, 1, 1}, 3);
    WarningLog log;
    ASSERT_TRUE(rig.Run());
    EXPECT_TRUE(log.Mentions(u"beyond its vertices"));
    // The broken triangle hides nothing; the broken line list gives nothing.
    ASSERT_EQ(rig.output->items.size(), 1u);
    EXPECT_EQ(XExtent(rig.output->items[0]).pieces, 1);
}

// A unit box of 12 triangles with the line list of its 12 edges, as one node
// each, with one object id.
void AddBox(HLRRig& rig, vec3<float> c, float h, int object)
{
    std::vector<float> v;
    for (int i = 0; i < 8; ++i)
        v.insert(v.end(), {c.x + ((i & 1) ? h : -h), c.y + ((i & 2) ? h : -h), c.z + ((i & 4) ? h : -h)});
    const std::vector<uint32_t> faces = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                         2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    const std::vector<uint32_t> edges = {0, 1, 2, 3, 4, 5, 6, 7, 0, 2, 1, 3, 4, 6, 5, 7, 0, 4, 1, 5, 2, 6, 3, 7};
    rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, object, faces);
    rig.AddMesh(Objects::EPRIMITIVE_LINELIST, v, object, edges);
}

TEST(HLRStage, ABoxKeepsItsOwnVisibleEdgesAndHidesTheBoxBehind)
{
    HLRRig rig(true, 1024);
    // An orthographic view along (1, 1.3, 0.9), 20 units wide.
    const vec3<float> d{1.0f / std::sqrt(3.5f), 1.3f / std::sqrt(3.5f), 0.9f / std::sqrt(3.5f)};
    rig.camera = Objects::MakeShared<Devices::ARenderCamera>(
        new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix({-10 * d.x, -10 * d.y, -10 * d.z}, {0, 0, 0},
                                                                    {0, 1, 0})),
        new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true)));
    AddBox(rig, {0, 0, 0}, 1.0f, 1);
    // A smaller box straight behind it is wholly hidden.
    AddBox(rig, {3 * d.x, 3 * d.y, 3 * d.z}, 0.3f, 2);
    ASSERT_TRUE(rig.Run());
    ASSERT_EQ(rig.output->items.size(), 1u);
    const Received& r = rig.output->items[0];
    float length = 0.0f;
    for (size_t i = 0; i + 1 < r.points.size(); i += 2)
        length += 10.0f * std::hypot(r.points[i].x - r.points[i + 1].x, r.points[i].y - r.points[i + 1].y);
    // Nine of the twelve edges are visible: three along each axis, each of
    // projected length 2 sqrt(1 - (axis . d)^2).
    float expected = 0.0f;
    for (float c : {d.x, d.y, d.z})
        expected += 3.0f * 2.0f * std::sqrt(1.0f - c * c);
    EXPECT_NEAR(length, expected, 0.02f * expected);
}
} // namespace HLRTests

namespace HLRTests
{
namespace
{
// The view of the box scenes: orthographic along (-1, -1.3, -0.9), up +z.
const vec3<double> kBoxView{-1.0, -1.3, -0.9};

// The projected length of the received pieces that lie on the segment a b.
double LengthOn(const CollectingOutput& output, double window, vec3<float> a, vec3<float> b)
{
    double total = 0.0;
    const vec3<float> d{b.x - a.x, b.y - a.y, b.z - a.z};
    const float dd = d.x * d.x + d.y * d.y + d.z * d.z;
    auto on = [&](const vec3<float>& p)
    {
        const float t = ((p.x - a.x) * d.x + (p.y - a.y) * d.y + (p.z - a.z) * d.z) / dd;
        const vec3<float> q{a.x + t * d.x - p.x, a.y + t * d.y - p.y, a.z + t * d.z - p.z};
        return std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z) < 0.02f && t > -0.02f && t < 1.02f;
    };
    for (const Received& r : output.items)
        for (size_t i = 0; i + 1 < r.points.size(); i += 2)
            if (on(HLRRig::ToWorld(r, r.points[i])) && on(HLRRig::ToWorld(r, r.points[i + 1])))
                total += 0.5 * window *
                         std::hypot(double(r.points[i + 1].x - r.points[i].x), double(r.points[i + 1].y - r.points[i].y));
    return total;
}
} // namespace

// Box A = [0, 1]^3 and box B, A moved by (0, -1.6, 0), in a window 24 units
// wide: A's edge x = 1, y = 0 stands in front of B's faces, with nothing
// covering it, and comes back whole; the whole drawing is the exact one.
TEST(HLRStage, ASilhouetteEdgeSeenAgainstAnotherBoxComesBackWhole)
{
    for (double window : {24.0, 12.88, 12.62})
    {
        SCOPED_TRACE(window);
        BoxScene scene(kBoxView, window);
        scene.Add({0, 0, 0}, 1.0f, 1);
        scene.Add({0, -1.6f, 0}, 1.0f, 2);
        HLRRig rig(true, 2048);
        rig.camera = scene.Camera();
        scene.AddTo(rig, true);
        ASSERT_TRUE(rig.Run());
        const double edge = std::sqrt(1.0 - kBoxView.z * kBoxView.z / 3.5);
        EXPECT_NEAR(LengthOn(*rig.output, window, {1, 0, 0}, {1, 0, 1}), edge, 0.01 * edge);
        const double exact = scene.VisibleLength();
        EXPECT_NEAR(scene.ReceivedLength(*rig.output), exact, 0.02 * exact);
    }
}

// A grid of boxes: the drawing is the exact one whether every box is a node
// of its own or all are one node, and with object ids left at 0, in both
// projections (lengths in space, measured back through the items' matrices).
TEST(HLRStage, ABoxGridIsDrawnTheSameWhateverTheGroupingAndIds)
{
    for (double distance : {0.0, 30.0})
    {
        SCOPED_TRACE(distance);
        BoxScene scene(kBoxView, 12.0);
        scene.distance = distance;
        int object = 0;
        for (int k = 0; k < 2; ++k)
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    scene.Add({1.6f * i, 1.6f * j, 1.6f * k}, 1.0f, ++object);
        const double exact = scene.VisibleLength(-1, true);
        double lengths[3] = {0, 0, 0};
        for (int variant = 0; variant < 3; ++variant)
        {
            SCOPED_TRACE(variant);
            HLRRig rig(true, 2048);
            rig.camera = scene.Camera();
            scene.AddTo(rig, variant != 1, variant == 2);
            ASSERT_TRUE(rig.Run());
            lengths[variant] = scene.ReceivedLengthInSpace(*rig.output);
            EXPECT_NEAR(lengths[variant], exact, 0.02 * exact);
        }
        EXPECT_NEAR(lengths[1], lengths[0], 0.005 * lengths[0]);
        EXPECT_NEAR(lengths[2], lengths[0], 0.005 * lengths[0]);
    }
}
} // namespace HLRTests

namespace HLRTests
{
// At the default settings the stage draws the silhouettes through the real
// "ExactSilhouetteGraph", registered by the stage on first need: the outline
// of a sphere comes back as its circle, whole, in both projections (radius
// 0.5 of the map orthographic; tan 30 degrees seen from twice the radius
// away through a 90-degree view).
TEST(HLRStage, TheDefaultSettingsDrawRealSilhouettes)
{
    for (const bool orthographic : {true, false})
    {
        SCOPED_TRACE(orthographic ? "orthographic" : "perspective");
        Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"ExactSilhouetteGraph"));
        Objects::ObjModel::Factory()->RemoveObject(Objects::Intern(u"GetEdgeGraph"));
        HLRRig rig(orthographic, 2048);
        rig.settings = Objects::MakeShared<HLRControlParameter>();
        rig.AddSphere(5.0f, 48, 96, 1);
        ASSERT_TRUE(rig.Run());
        Devices::AFragment* held = rig.stage->StyleGraphHeld();
        ASSERT_NE(held, nullptr);
        EXPECT_NE(held->GetInterface(StyleGraph::InterfaceID()), nullptr);
        double length = 0.0;
        for (const Received& r : rig.output->items)
            for (size_t i = 0; i + 1 < r.points.size(); i += 2)
                length += std::hypot(double(r.points[i + 1].x - r.points[i].x), double(r.points[i + 1].y - r.points[i].y));
        const double circle = 2.0 * M_PI * (orthographic ? 0.5 : std::tan(std::asin(0.5)));
        EXPECT_NEAR(length, circle, 0.02 * circle);
    }
}
} // namespace HLRTests

namespace HLRTests
{
// A vertex far behind the scene, or an infinite one, is left out of the near
// and far planes with one warning naming its item; the drawing stands.
TEST(HLRStage, OutlierAndInfiniteVerticesAreLeftOutOfTheNearAndFarPlanes)
{
    BoxScene scene(kBoxView, 24.0);
    scene.Add({0, 0, 0}, 1.0f, 1);
    scene.Add({0, -1.6f, 0}, 1.0f, 2);
    const double exact = scene.VisibleLength();
    const float far = 1e9f;
    const vec3<double>& d = scene.dir;
    for (int kind = 0; kind < 2; ++kind)
    {
        SCOPED_TRACE(kind);
        HLRRig rig(true, 2048);
        rig.camera = scene.Camera();
        scene.AddTo(rig, true);
        const float outlier[3] = {kind == 0 ? float(5 + far * d.x) : INFINITY, float(5 + far * d.y),
                                  float(5 + far * d.z)};
        rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, {5, 5, 5, 5.1f, 5, 5, outlier[0], outlier[1], outlier[2]}, 7);
        WarningLog log;
        ASSERT_TRUE(rig.Run());
        EXPECT_TRUE(log.Mentions(u"object id 7"));
        EXPECT_EQ(log.texts.size(), 1u);
        EXPECT_NEAR(scene.ReceivedLength(*rig.output), exact, 0.02 * exact);
    }
}
} // namespace HLRTests

namespace HLRTests
{
namespace
{
// A torus about the z axis (radii R and r) seen along a unit direction d,
// and the exact projected length of its visible outline, outer (distance
// from the axis above R) and inner apart: the outline points of each
// meridian angle u solve n . d = 0, and a point is visible when the ray
// from it towards the viewer stays outside the solid.
struct Torus
{
    double R, r;
    vec3<double> d;
    bool Inside(double x, double y, double z) const
    {
        const double q = x * x + y * y + z * z + R * R - r * r;
        return q * q - 4.0 * R * R * (x * x + y * y) < 0.0;
    }
    vec3<double> Point(double u, double v) const
    {
        return {(R + r * std::cos(v)) * std::cos(u), (R + r * std::cos(v)) * std::sin(u), r * std::sin(v)};
    }
    bool Visible(const vec3<double>& p) const
    {
        for (double t = 1e-4; t < 4.0 * (R + r); t += (t < 0.5 ? 1e-4 : 1e-2))
            if (Inside(p.x - t * d.x, p.y - t * d.y, p.z - t * d.z))
                return false;
        return true;
    }
    // The projected visible length of the outer (0) and inner (1) outline.
    void Outline(double out[2]) const
    {
        const int steps = 4000;
        // The view plane's axes.
        const vec3<double> a = std::fabs(d.z) < 0.9 ? vec3<double>{0, 0, 1} : vec3<double>{1, 0, 0};
        auto cross = [](vec3<double> p, vec3<double> q)
        { return vec3<double>{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; };
        vec3<double> e1 = cross(a, d);
        const double n1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
        e1 = {e1.x / n1, e1.y / n1, e1.z / n1};
        const vec3<double> e2 = cross(d, e1);
        out[0] = out[1] = 0.0;
        for (int branch = 0; branch < 2; ++branch)
        {
            vec3<double> previous{0, 0, 0};
            bool previousVisible = false;
            for (int k = 0; k <= steps; ++k)
            {
                const double u = 2.0 * M_PI * k / steps;
                const double c = std::cos(u) * d.x + std::sin(u) * d.y;
                double v = std::atan2(-c, d.z); // cos v c + sin v d.z = 0
                if ((std::cos(v) < 0.0) != (branch == 1))
                    v += M_PI;
                const vec3<double> p = Point(u, v);
                const bool visible = Visible(p);
                if (k > 0 && visible && previousVisible)
                {
                    const vec3<double> s{p.x - previous.x, p.y - previous.y, p.z - previous.z};
                    const double x = s.x * e1.x + s.y * e1.y + s.z * e1.z, y = s.x * e2.x + s.y * e2.y + s.z * e2.z;
                    out[branch] += std::hypot(x, y);
                }
                previous = p;
                previousVisible = visible;
            }
        }
    }
    void AddTo(HLRRig& rig, int meridians, int sections, int object) const
    {
        std::vector<float> v;
        std::vector<uint32_t> f;
        for (int i = 0; i < meridians; ++i)
            for (int j = 0; j < sections; ++j)
            {
                const vec3<double> p = Point(2.0 * M_PI * i / meridians, 2.0 * M_PI * j / sections);
                v.insert(v.end(), {float(p.x), float(p.y), float(p.z)});
            }
        for (int i = 0; i < meridians; ++i)
            for (int j = 0; j < sections; ++j)
            {
                const uint32_t p = uint32_t(i * sections + j), q = uint32_t(((i + 1) % meridians) * sections + j);
                const uint32_t p1 = uint32_t(i * sections + (j + 1) % sections);
                const uint32_t q1 = uint32_t(((i + 1) % meridians) * sections + (j + 1) % sections);
                f.insert(f.end(), {p, q, q1, p, q1, p1});
            }
        rig.AddMesh(Objects::EPRIMITIVE_TRIANGLELIST, v, object, f);
    }
};
} // namespace

// The outlines of a torus at the default settings: the outer one comes back
// whole; the inner, saddle-shaped one comes back as long as the smooth
// torus's (mesh edges between front- and back-facing faces zigzag there, a
// fifth longer), and its two stretches that the tube hides (between the cusps
// of meridian angles 126 to 177 and 288 to 339 degrees, found by the exact
// reference) stay hidden, while what the extracted silhouette holds there is
// several units long.
TEST(HLRStage, ATorusDrawsBothOutlinesAsTheSmoothTorusDoes)
{
    const vec3<double> view{-1.0 / std::sqrt(3.5), -1.3 / std::sqrt(3.5), -0.9 / std::sqrt(3.5)};
    const Torus torus{3.0, 1.0, view};
    double exact[2];
    torus.Outline(exact);
    BoxScene frame(vec3<double>{view.x, view.y, view.z}, 10.0);
    frame.Add({-0.5f, -0.5f, -0.5f}, 1.0f, 1); // only for the camera's centre
    HLRRig rig(true, 2048);
    rig.settings = Objects::MakeShared<HLRControlParameter>();
    rig.camera = frame.Camera();
    torus.AddTo(rig, 160, 64, 1);
    ASSERT_TRUE(rig.Run());
    double outer = 0.0, inner = 0.0, hiddenStretches = 0.0;
    for (const Received& r : rig.output->items)
        for (size_t i = 0; i + 1 < r.points.size(); i += 2)
        {
            const vec3<float> a = HLRRig::ToWorld(r, r.points[i]), b = HLRRig::ToWorld(r, r.points[i + 1]);
            const double length =
                5.0 * std::hypot(double(r.points[i + 1].x - r.points[i].x), double(r.points[i + 1].y - r.points[i].y));
            const double mx = 0.5 * (a.x + b.x), my = 0.5 * (a.y + b.y);
            double u = std::atan2(my, mx) * 180.0 / M_PI;
            u += u < 0.0 ? 360.0 : 0.0;
            if (std::hypot(mx, my) > torus.R)
                outer += length;
            else
                inner += length;
            if (std::hypot(mx, my) <= torus.R && ((u > 134.0 && u < 169.0) || (u > 296.0 && u < 331.0)))
                hiddenStretches += length;
        }
    EXPECT_NEAR(outer, exact[0], 0.02 * exact[0]);
    EXPECT_NEAR(inner, exact[1], 0.02 * exact[1]);
    EXPECT_LT(hiddenStretches, 0.01 * exact[1]);
}
} // namespace HLRTests

namespace HLRTests
{
// The outline of a sphere pierced by boxes, at the default settings: where
// it runs behind a box it is hidden, elsewhere it is drawn, as the exact
// circle of the outline is.
TEST(HLRStage, TheOutlineOfASpherePiercedByBoxesIsRight)
{
    BoxScene scene(kBoxView, 8.0);
    const double r = 2.0;
    // The exact outline: the great circle across the view direction.
    const vec3<double>& d = scene.dir;
    const vec3<double> a = std::fabs(d.z) < 0.9 ? vec3<double>{0, 0, 1} : vec3<double>{1, 0, 0};
    vec3<double> e1{a.y * d.z - a.z * d.y, a.z * d.x - a.x * d.z, a.x * d.y - a.y * d.x};
    const double n1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
    e1 = {e1.x / n1, e1.y / n1, e1.z / n1};
    const vec3<double> e2{d.y * e1.z - d.z * e1.y, d.z * e1.x - d.x * e1.z, d.x * e1.y - d.y * e1.x};
    // Boxes through the sphere's surface, a little in front of the outline
    // at five places around it.
    for (int k = 0; k < 5; ++k)
    {
        const double t = 2.0 * M_PI * (k + 0.3) / 5.0;
        const vec3<double> c{r * (std::cos(t) * e1.x + std::sin(t) * e2.x) - 0.3 * d.x,
                             r * (std::cos(t) * e1.y + std::sin(t) * e2.y) - 0.3 * d.y,
                             r * (std::cos(t) * e1.z + std::sin(t) * e2.z) - 0.3 * d.z};
        scene.Add({float(c.x - 0.4), float(c.y - 0.4), float(c.z - 0.4)}, 0.8f, k + 2);
    }
    const int steps = 20000;
    double exact = 0.0;
    for (int k = 0; k < steps; ++k)
    {
        const double t = 2.0 * M_PI * (k + 0.5) / steps;
        const vec3<double> p{r * (std::cos(t) * e1.x + std::sin(t) * e2.x), r * (std::cos(t) * e1.y + std::sin(t) * e2.y),
                             r * (std::cos(t) * e1.z + std::sin(t) * e2.z)};
        exact += scene.Hidden(p) ? 0.0 : 2.0 * M_PI * r / steps;
    }
    ASSERT_LT(exact, 0.9 * 2.0 * M_PI * r); // the boxes do hide some of it
    HLRRig rig(true, 2048);
    rig.settings = Objects::MakeShared<HLRControlParameter>();
    rig.camera = scene.Camera();
    rig.AddSphere(float(r), 64, 128, 1);
    scene.AddTo(rig, true);
    ASSERT_TRUE(rig.Run());
    // The sphere's outline: the pieces about r from its centre.
    double outline = 0.0;
    for (const Received& item : rig.output->items)
        for (size_t i = 0; i + 1 < item.points.size(); i += 2)
        {
            const vec3<float> p = HLRRig::ToWorld(item, item.points[i]), q = HLRRig::ToWorld(item, item.points[i + 1]);
            const vec3<float> m{0.5f * (p.x + q.x), 0.5f * (p.y + q.y), 0.5f * (p.z + q.z)};
            if (std::fabs(std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z) - float(r)) < 0.03f)
                outline += 0.5 * scene.window *
                           std::hypot(double(item.points[i + 1].x - item.points[i].x),
                                      double(item.points[i + 1].y - item.points[i].y));
        }
    EXPECT_NEAR(outline, exact, 0.02 * exact) << "of the whole circle " << 2.0 * M_PI * r;
}
} // namespace HLRTests
