/*
 * Renders a small scene of crossing cubes through a scripted pass and counts the line lists that
 * reach the device log. The fixture's SetUp makes the scene, camera and pass; Create then runs the
 * fragment graph that puts the result nodes into scene->results, and LinesDrawn renders the pass
 * and counts. A result is drawn once per frame, so tests call EndFrame before each count that
 * should start afresh. Validity is a parameter of the pass and tells about its last render.
 */
#include <gtest/gtest.h>

#include <string>

#include "IntersectionEdgesTestSupport.h"
#include "core/style/StyleGraph.h"
#include "hiddenline/intersection/display/DisplayAgent.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "script/plugins/ScriptPipeRenderer.h"

using namespace Vyx;
using namespace Vyx::Graphics;
using namespace Vyx::Graphics::IntersectionEdges;
using namespace IntersectionFixtures;
using ScriptTests::U;
using Vyx::Devices::AParameter;

namespace
{
const wchar* const kPass = u"RealizeBoxAgent,FrustumAgent,SwapAgent,IntersectionEdgesDisplayAgent,DrawAgent";

// Two crossing cubes in one mesh: an occurrence that cuts itself.
Objects::AutoPtr<Devices::IRenderGeom> CrossingCubes(float cx)
{
    std::vector<float> p;
    std::vector<uint32_t> idx;
    // Two triangles per face. The bits of a corner's number choose its side: bit 0 for x, bit 1
    // for y, bit 2 for z, so corner 5 lies at +x, -y, +z.
    const uint32_t faces[] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                              2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    for (int cube = 0; cube < 2; ++cube)
    {
        // The second cube is moved by (0.05, 0.05, 0.03), less than the edge length of 0.2, so the
        // two surfaces cross.
        const float c[3] = {cx + 0.05f * cube, 0.05f * cube - 0.6f, 0.5f + 0.03f * cube};
        for (int i = 0; i < 8; ++i)
            p.insert(p.end(), {c[0] + ((i & 1) ? 0.1f : -0.1f), c[1] + ((i & 2) ? 0.1f : -0.1f),
                               c[2] + ((i & 4) ? 0.1f : -0.1f)});
        // The second cube uses corners 8 to 15; the cubes share no vertex, and their triangles
        // meet only by crossing.
        for (uint32_t f : faces)
            idx.push_back(f + 8u * static_cast<uint32_t>(cube));
    }
    return MakeMesh(p, idx);
}

class IntersectionEdgesDisplay : public ScriptTests::ScriptTest
{
protected:
    // The base class goes first, since the scene is built on its device and the camera is
    // activated on its context.
    void SetUp() override
    {
        ScriptTest::SetUp();
        camera = ScriptTests::IdentityCamera();
        scene = std::make_unique<TwoCubes>(*device);
        const float at[3] = {0.7f, -0.6f, 0.5f};
        selfCutting = TwoCubes::AddCube(*device, scene->world.Get(), at, 0, 0, 1, CrossingCubes(0.7f));
        pass = new ScriptPipeRenderer(U(kPass));
        camera->Activate(*context);
    }
    // Everything made on the device is released before the base class tears down.
    void TearDown() override
    {
        pass = nullptr;
        selfCutting = nullptr;
        scene.reset();
        camera = nullptr;
        ScriptTest::TearDown();
    }

    // Must run before a test uses Node, which finds nothing while the results world is empty. A
    // failed ASSERT here leaves only this method, not the calling test.
    void Create()
    {
        Objects::AutoPtr<Devices::FragmentGraph> graph =
            CreateByName<Devices::FragmentGraph>(u"IntersectionEdgesFragmentGraph");
        SetInputs(*graph, u"world", [&](AParameter& p) { p.AsWorld(scene->world.Get()); });
        SetInputs(*graph, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
        SetInputs(*graph, u"intersectionEdgesWorld", [&](AParameter& p) { p.AsWorld(scene->results.Get()); });
        ASSERT_TRUE(interpreter->RenderFragment(graph.Get()));
        ASSERT_EQ(ResultNodes(*scene->results).size(), 2u)
            << "the cubes' pair and the self-cutting occurrence";
        // Later passes see through whichever camera is active on the context, so the fixture's own
        // is activated again after the graph has run.
        camera->Activate(*context);
    }
    // The line lists one pass draws.
    int LinesDrawn(Objects::IWorld* world, bool multiThreaded = false)
    {
        pass->GetParameter(U(u"MultiThreaded"))->AsBool(multiThreaded);
        // Without this the count would include the draws of earlier passes.
        device->ClearLog();
        EXPECT_TRUE(pass->Render(*context, world));
        // The space after the number keeps a primitive type from matching a longer number that
        // starts with the same digits, as 1 would match 12.
        return static_cast<int>(
            Logged("DrawMesh " + std::to_string(Objects::EPRIMITIVE_LINELIST) + " ").size());
    }
    bool Valid() { return pass->GetParameter(U(u"intersectionEdgesValidity"))->AsBool(); }
    // Returns the first result of the wanted kind, or null. After Create there is one of each: the
    // cubes' pair and the self-cutting mesh.
    IERenderNode* Node(bool self)
    {
        for (IERenderNode* n : ResultNodes(*scene->results))
            if (n->IsSelfIntersection() == self)
                return n;
        return nullptr;
    }

    Objects::AutoPtr<Devices::ARenderCamera> camera;
    std::unique_ptr<TwoCubes> scene;
    Objects::AutoPtr<GeometryNode> selfCutting;
    Objects::AutoPtr<ScriptPipeRenderer> pass;
};
} // namespace

TEST_F(IntersectionEdgesDisplay, EachPairIsDrawnOncePerFrameAndValidityFollowsTheStore)
{
    EXPECT_EQ(LinesDrawn(scene->world.Get()), 0);
    EXPECT_FALSE(Valid()) << "visible occurrences lack results";
    Create();
    for (bool multiThreaded : {false, true})
    {
        // Starts a new frame, so that the second round can draw the results the first round has
        // already drawn.
        device->EndFrame();
        EXPECT_EQ(LinesDrawn(scene->world.Get(), multiThreaded), 2) << multiThreaded;
        EXPECT_TRUE(Valid());
        EXPECT_EQ(LinesDrawn(scene->world.Get(), multiThreaded), 0) << "a second pass of the same frame";
    }
    // Only the self-cutting occurrence and one cube are visited: the pair
    // of cubes waits for its other occurrence.
    Objects::AutoPtr<ARenderList> part = Objects::MakeShared<ARenderList>();
    part->Add(scene->a.Get());
    part->Add(selfCutting.Get());
    device->EndFrame();
    EXPECT_EQ(LinesDrawn(part.Get()), 1);
    // A visit leaves the frame number plus one as the stamp. The self result is checked in slot 0,
    // having just one occurrence to wait for.
    EXPECT_EQ(Node(true)->SceneStamp(0), device->FrameNumber() + 1);
    part->Clear();

    // A view that sees the left part of cube A and nothing of cube B (all
    // of B lies right of x = -0.15): the frustum culls B, and the pair is
    // not drawn; the self-cutting occurrence is out of view too.
    Objects::ADevMatrix shift;
    // B's left side at -0.15 lands at view x = 1.05, just past the edge at 1, and the self-cutting
    // mesh, which starts at 0.6, lands at 1.8.
    shift(3, 0) = 1.2f; // view x = world x + 1.2: the right edge is world x = -0.2
    Objects::AutoPtr<Devices::ARenderCamera> left =
        new Devices::ARenderCamera(new Objects::SharedMatrix(shift), new Objects::SharedMatrix());
    left->Activate(*context);
    device->EndFrame();
    EXPECT_EQ(LinesDrawn(scene->world.Get()), 0) << "the second occurrence is culled";
    // Either slot may belong to cube A, so a stamp in one of them is enough. With the other
    // occurrence not visited, the pair stays undrawn.
    EXPECT_TRUE(Node(false)->SceneStamp(0) == device->FrameNumber() + 1 ||
                Node(false)->SceneStamp(1) == device->FrameNumber() + 1)
        << "the visible occurrence was visited";
    // The next count expects the self-cutting mesh, which the shifted camera does not see.
    camera->Activate(*context);

    // Renewing B deletes the pair's result, while the self-cutting mesh keeps its own: one line
    // list is left, and B is visible without results.
    TwoCubes::Renew(*scene->b);
    device->EndFrame();
    EXPECT_EQ(LinesDrawn(scene->world.Get()), 1) << "the deleted pair is skipped";
    EXPECT_FALSE(Valid());
}

TEST_F(IntersectionEdgesDisplay, EffectsAndStylesOfTheEdges)
{
    Create();
    IERenderNode* pair = Node(false);
    IERenderNode* self = Node(true);
    Objects::AutoPtr<Devices::EffectInstance> own = DeviceTests::Solid(*device, 0, 1, 1);
    // Only the self result gets an effect of its own; the pair's node has none and shows the
    // fallback.
    self->EffectInst(own.Get());

    device->EndFrame();
    ASSERT_EQ(LinesDrawn(scene->world.Get()), 2);
    Devices::EffectInstance* red = DisplayAgent::DefaultEffect();
    ASSERT_NE(red, nullptr);
    auto* solid = static_cast<Devices::SolidEffectInstance*>(
        red->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->Color().x, 1.0f);
    EXPECT_EQ(solid->Color().y, 0.0f);
    EXPECT_EQ(pair->RenderItem()->EffectInst(), red) << "red where a node has no effect";
    EXPECT_EQ(self->RenderItem()->EffectInst(), own.Get()) << "a node's own effect otherwise";

    Objects::AutoPtr<Devices::EffectInstance> given = DeviceTests::Solid(*device, 1, 1, 0);
    Objects::AutoPtr<StyleGraph> style = Objects::MakeShared<StyleGraph>();
    pass->GetParameter(U(u"intersectionEdgesEffectInstance"))->AsEffectInstance(given.Get());
    pass->GetParameter(U(u"intersectionEdgesStyleGraph"))->AsCountedObject(style.Get());
    device->EndFrame();
    // Called only to run the pass, which hands the effect and style to the nodes; the count is of
    // no interest.
    LinesDrawn(scene->world.Get()); // an empty style graph makes nothing to draw
    EXPECT_EQ(pair->RenderItem()->EffectInst(), given.Get());
    EXPECT_EQ(self->RenderItem()->EffectInst(), given.Get()) << "a given effect overrides the nodes' own";
    EXPECT_EQ(self->Style(), style.Get());

    // With both inputs cleared the nodes must return to their own settings, which shows that the
    // override did not replace them.
    pass->GetParameter(U(u"intersectionEdgesEffectInstance"))->AsEffectInstance(nullptr);
    pass->GetParameter(U(u"intersectionEdgesStyleGraph"))->AsCountedObject(nullptr);
    device->EndFrame();
    ASSERT_EQ(LinesDrawn(scene->world.Get()), 2);
    EXPECT_EQ(self->RenderItem()->EffectInst(), own.Get());
    EXPECT_EQ(self->Style(), nullptr) << "the node's own (none) again";

    pass->GetParameter(U(u"intersectionEdgesShowEdges"))->AsBool(false);
    // Renewing A would make the verdict false if the edges were shown, so the true below comes
    // from the switch alone.
    TwoCubes::Renew(*scene->a);
    device->EndFrame();
    EXPECT_EQ(LinesDrawn(scene->world.Get()), 0);
    EXPECT_TRUE(Valid()) << "nothing shown, nothing missing";
    // `pass` has the switch off at this point, so a true here cannot come from shared inputs.
    Objects::AutoPtr<ScriptPipeRenderer> other = new ScriptPipeRenderer(U(kPass));
    EXPECT_TRUE(other->GetParameter(U(u"intersectionEdgesShowEdges"))->AsBool())
        << "display agents made by name have inputs of their own";
}

TEST_F(IntersectionEdgesDisplay, TheValidityFragmentReadsTheRenderersVerdict)
{
    Objects::AutoPtr<Devices::AFragment> validity =
        CreateByName<Devices::AFragment>(u"IntersectionEdgesValidityFragment");
    ASSERT_TRUE(validity);
    EXPECT_EQ(validity->FragmentType(), 16);
    EXPECT_EQ(validity->FeatureLevel(), 20);
    EXPECT_EQ(ScriptTests::Utf8(validity->Description()), "Get intersection edges validity");
    // Runs the fragment on one renderer, checks that the renderer comes out unchanged, and returns
    // the verdict.
    auto verdict = [&](Devices::ARenderer* renderer)
    {
        validity->Input(U(u"renderer"))->AsCountedObject(renderer);
        EXPECT_TRUE(interpreter->RenderFragment(validity.Get()));
        EXPECT_EQ(validity->Output(U(u"rendererOut"))->AsCountedObject(), renderer) << "passed through";
        return validity->Output(U(u"intersectionEdgesValid"))->AsBool();
    };
    Objects::AutoPtr<ScriptPipeRenderer> plain = new ScriptPipeRenderer(U(u"DrawAgent"));
    EXPECT_TRUE(verdict(plain.Get())) << "a renderer without the display agent";
    // The verdict is that of the renderer's last pass, so a pass has to run before each reading:
    // first without results, then again after Create.
    LinesDrawn(scene->world.Get());
    EXPECT_FALSE(verdict(pass.Get()));
    Create();
    LinesDrawn(scene->world.Get());
    EXPECT_TRUE(verdict(pass.Get()));
}
