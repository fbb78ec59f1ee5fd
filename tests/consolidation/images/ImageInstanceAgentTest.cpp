/*
 * Drives the agent that gathers image nodes into instanced draws, in two ways. One test runs a
 * whole pipeline over a recording device and counts the draws that arrive. The others mostly step
 * the agent by hand: Prepared opens a pass, Visit files nodes into groups or turns them down, and
 * GetDeferred hands back a traversal state with one render item per group. The hand-driven steps
 * share the fixture's draw context, so Prepared has to come before Visit and GetDeferred.
 */
#include "tests/consolidation/images/ImageInstancingTestSupport.h"

#include <oneapi/tbb/parallel_for.h>

#include <set>

#include "library/GFXToolkit.h"
#include "platform/devices/effects/SolidEffectInstance.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/math/ALocale.h"
#include "tests/pipeline/AgentListTestSupport.h"

namespace ImageInstancingTests
{
namespace
{
// The toolkit lives as long as the suite, while the agent registration and the device are renewed
// for each test, so draws recorded by one test are not counted in the next.
class ImageInstanceAgentTest : public ::testing::Test
{
public:
    static void SetUpTestSuite() { GFXToolkit::Initialize(); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        PipelineTests::RegisterStandardAgents();
        device = Objects::MakeShared<Devices::RecordingDevice>();
    }
    void TearDown() override { APipeline::Terminate(); }

    // Starts a pass on a fresh agent and replaces the fixture's dc with a new context. A pass
    // begun earlier should be ended before this is called again, since Visit and GetDeferred then
    // use the new context.
    AutoPtr<ImageInstanceAgent> Prepared()
    {
        AutoPtr<ImageInstanceAgent> agent(new ImageInstanceAgent());
        dc = new Devices::ADrawContext(device.Get());
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one.
        EXPECT_TRUE(agent->BeginPass(*dc, nullptr, false));
        return agent;
    }
    // Shows the agent one node as a traversal would and gives back its answer: ePrune when the
    // agent has taken the node, eContinue when it leaves it to the agents that follow. The state
    // is built and released within the call, so several threads can run this at once and share
    // just the agent, dc and the fixture.
    EAgentControl Visit(ImageInstanceAgent& agent, ARenderNode* node, unsigned int attributeFlags = 0)
    {
        TraversalState* state =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        state->SpatialNode(node, node);
        // Stands in for flags gathered on the way down to the node, so a test can refuse a node by
        // its surroundings without changing the node.
        state->AttributeFlags(attributeFlags);
        const EAgentControl answer = agent.Visit(*dc, state, nullptr);
        state->Delete();
        return answer;
    }

    AutoPtr<Devices::RecordingDevice> device;
    // Null until Prepared is called; Visit dereferences it.
    AutoPtr<Devices::ADrawContext> dc;
};

// Texels are 0xAABBGGRR, so 0xFF0000FF has alpha and red at 255, and 0xFFFF0000 below has alpha
// and blue at 255.
const std::vector<uint32_t> kRed{0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu};
const std::vector<uint32_t> kBlue{0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u};

// Nine nodes go in and seven draws come out: five instanced draws that cover 3 + 1 + 1 + 1 + 1
// nodes, and two plain ones. Grouping goes by the picture's content and not by the attribute
// object, since a2 has an attribute of its own and still joins a1 and a3.
TEST_F(ImageInstanceAgentTest, NodesGroupByPictureSchemeAndLocaleIntoOneInstancedDrawEach)
{
    // Two attribute objects with the same picture, and another picture.
    AutoPtr<Objects::ImageAttribute> red = Picture(kRed), sameRed = Picture(kRed), blue = Picture(kBlue);
    AutoPtr<Devices::GraphicScheme> scheme(new Devices::GraphicScheme());
    AutoPtr<Objects::ALocale> locale(new Objects::ALocale(vec3<double>{1, 0, 0}));
    // Keeps the nodes alive, as the lambda below returns bare pointers and its own AutoPtr ends
    // with the call.
    std::vector<AutoPtr<ARenderNode>> held;
    auto image = [&](Objects::ImageAttribute* a, double x)
    {
        AutoPtr<ImageNode2<double>> n = ImageOn<double>(a, {x, 0, 0}, 1, 1);
        held.emplace_back(n.Get());
        return n.Get();
    };
    ImageNode2<double>* a1 = image(red.Get(), 0);
    ImageNode2<double>* a2 = image(sameRed.Get(), 2);
    ImageNode2<double>* a3 = image(red.Get(), 4);
    ImageNode2<double>* b = image(blue.Get(), 6);
    // Shares its picture with a1, so nothing but the scheme set on the next line can put it in
    // another group. The same holds for withLocale and its locale.
    ImageNode2<double>* withScheme = image(red.Get(), 8);
    withScheme->LocalGraphicScheme(scheme.Get());
    ImageNode2<double>* withLocale = image(red.Get(), 10);
    withLocale->Locale(locale.Get());
    // Same picture again, but single precision; it is expected in a group apart from the
    // double-precision nodes.
    AutoPtr<ImageNode2<float>> single = ImageOn<float>(red.Get(), {12, 0, 0}, 1, 1);
    // Left to the other agents: no instancing flag, or a surface that is not a plane.
    AutoPtr<ImageNode2<double>> unflagged = ImageOn<double>(red.Get(), {14, 0, 0}, 1, 1, {}, false);
    AutoPtr<ImageNode2<double>> sphere(new ImageNode2<double>(new Objects::Image<double>(
        static_cast<Objects::Surface<double>*>(new Objects::Sphere<double>({16, 0, 0}, 1)), red.Get())));
    // Flagged like the others, so that its surface is the reason it is left out.
    sphere->SetFlags(ItemFlag::Instancing, true);

    // The instancing agent stands ahead of the draw agent, so the nodes it prunes are not drawn a
    // second time. a3 is placed after b and withScheme to show that members of a group need not be
    // neighbours in the world.
    RunPass(device.Get(), {u"ImageInstanceAgent", u"SwapAgent", u"DrawAgent"},
            {a1, a2, b, withScheme, a3, withLocale, single.Get(), unflagged.Get(), sphere.Get()});

    // A multiset, because four groups hold a single node; a plain set would fold those four equal
    // counts into one.
    std::multiset<int> instanced;
    std::set<const Devices::EffectInstance*> effects;
    int plain = 0;
    for (const Devices::RecordingDevice::DrawRecord& d : device->Draws())
    {
        // An instance count of zero marks an ordinary draw, which is how the nodes left to the
        // other agents are told apart.
        if (d.instanceCount == 0)
        {
            ++plain;
            continue;
        }
        instanced.insert(d.instanceCount);
        effects.insert(d.instance);
    }
    // Red (three nodes), blue, red under a scheme, red in a locale, and the
    // single-precision red.
    EXPECT_EQ(instanced, (std::multiset<int>{3, 1, 1, 1, 1}));
    EXPECT_EQ(effects.size(), 5u) << "every group draws with an effect instance of its own";
    EXPECT_EQ(plain, 2) << "the unflagged node and the sphere are drawn one by one";

    // Each group's item keeps its own group's texture.
    AutoPtr<ImageInstanceAgent> agent = Prepared();
    // The blue node comes between the two red ones, so the agent has to return to the red group
    // after opening another.
    for (ARenderNode* n : std::initializer_list<ARenderNode*>{a1, b, a2})
        EXPECT_EQ(Visit(*agent, n), ePrune);
    // Three filed nodes give two items, one for red and one for blue. The state belongs to the
    // caller, who deletes it when done.
    TraversalState* deferred = agent->GetDeferred(*dc);
    ASSERT_NE(deferred, nullptr);
    ASSERT_EQ(deferred->RenderItems().Count(), 2);
    std::set<Devices::ARenderTexture*> textures;
    for (int i = 0; i < 2; ++i)
    {
        Devices::IRenderItem* item = deferred->RenderItems()[i];
        auto* solid = static_cast<Devices::SolidEffectInstance*>(
            item->EffectInst()->GetInterface(Devices::SolidEffectInstance::InterfaceID()));
        ASSERT_NE(solid, nullptr);
        EXPECT_TRUE(solid->InstancedFlag());
        ASSERT_NE(solid->Texture(), nullptr);
        // Collected by pointer: if both items ended up with the texture of one group, the set
        // would hold one entry instead of two.
        textures.insert(solid->Texture()->TheTexture());
    }
    EXPECT_EQ(textures.size(), 2u) << "the red and the blue group show their own textures";
    deferred->Delete();
}

// Each refused case lacks one thing the agent needs, and the accepted node is visited first, so
// the counts at the end show that the refusals filed nothing.
TEST_F(ImageInstanceAgentTest, VisitLeavesNodesItCannotGroupToTheOtherAgents)
{
    AutoPtr<ImageInstanceAgent> agent = Prepared();
    AutoPtr<Objects::ImageAttribute> red = Picture(kRed);
    // An attribute that was never given pixel data.
    AutoPtr<Objects::ImageAttribute> empty(new Objects::ImageAttribute());
    AutoPtr<ImageNode2<double>> good = ImageOn<double>(red.Get(), {0, 0, 0}, 1, 1);
    AutoPtr<ImageNode2<double>> unflagged = ImageOn<double>(red.Get(), {0, 0, 0}, 1, 1, {}, false);
    AutoPtr<ImageNode2<double>> noPicture = ImageOn<double>(empty.Get(), {0, 0, 0}, 1, 1);
    AutoPtr<ImageNode2<double>> noModel(new ImageNode2<double>());
    // The flag is set by hand here and on the geometry node below, so that the missing model or
    // the node's type is what gets it refused, not a missing flag.
    noModel->SetFlags(ItemFlag::Instancing, true);
    AutoPtr<GeometryNode> geometry(new GeometryNode());
    geometry->SetFlags(ItemFlag::Instancing, true);
    struct Case
    {
        const char* name;
        ARenderNode* node;
        unsigned int stateFlags;
        EAgentControl answer;
    } cases[] = {
        {"an image on a plane", good.Get(), 0, ePrune},
        {"under a state kept out of instancing", good.Get(), ImageInstanceAgent::kNotInstanced, eContinue},
        {"without the instancing flag", unflagged.Get(), 0, eContinue},
        {"without a picture", noPicture.Get(), 0, eContinue},
        {"without a model", noModel.Get(), 0, eContinue},
        {"not an image node", geometry.Get(), 0, eContinue},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Visit(*agent, c.node, c.stateFlags), c.answer) << c.name;
    // Six visits, one node filed: the first case.
    EXPECT_EQ(agent->FiledCount(), 1);

    TraversalState* deferred = agent->GetDeferred(*dc);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->RenderItems().Count(), 1);
    deferred->Delete();
    EXPECT_EQ(agent->GetDeferred(*dc), nullptr) << "the groups are drawn once";
    // Ends this pass while dc is still the context it began with; the call to Prepared below
    // replaces it.
    agent->EndPass(*dc, nullptr);

    AutoPtr<ImageInstanceAgent> idle = Prepared();
    EXPECT_EQ(idle->GetDeferred(*dc), nullptr) << "a pass without image nodes";
}

// The agent answers to its own name and gives null for base interfaces and for other agents. The
// second half makes one by name through an agent list, the way a pipeline is put together.
TEST_F(ImageInstanceAgentTest, AnswersOnlyItsOwnInterface)
{
    AutoPtr<ImageInstanceAgent> agent(new ImageInstanceAgent());
    EXPECT_EQ(agent->GetInterface(Objects::Intern(u"ImageInstanceAgent")), agent.Get());
    for (const wchar* id : {u"AAgent", u"IBaseInterface", u"IClone", u"SwapAgent"})
        EXPECT_EQ(agent->GetInterface(Objects::Intern(id)), nullptr);
    ListOfAgents list;
    AAgent* made = nullptr;
    ASSERT_TRUE(list.AddAgent(Objects::Intern(u"ImageInstanceAgent"), &made));
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetInterface(ImageInstanceAgent::InterfaceID()), nullptr);
    made->Delete();
}

TEST_F(ImageInstanceAgentTest, TheInstanceRecordPlacesTheUnitSquareOnTheNodesPlane)
{
    AutoPtr<Objects::ImageAttribute> red = Picture(kRed);
    // Plane origin (1, 2, 0), U = (2, 0, 0), V = (0, 3, 0): its box centre,
    // the geometry origin, is (2, 3.5, 0). World matrix: a move by (5, 0, 1).
    AutoPtr<ImageNode2<double>> node = ImageOn<double>(red.Get(), {1, 2, 0}, 2, 3, {5, 0, 1});
    // The first 16 floats are the placement matrix, row by row with the translation in floats 12
    // to 14; the colour starts at float 16.
    float record[ImageInstanceAgent::kRecordFloats];
    ASSERT_TRUE(ImageInstanceAgent::InstanceRecord(node.Get(), record));
    // The node's world matrix carries its geometry origin, which the
    // placement takes off again: the square's corner lands on the plane's
    // origin moved by (5, 0, 1).
    ASSERT_EQ(node->GeometryOrigin().y, 3.5);
    // The unit square's x axis becomes U (2, 0, 0) and its y axis V (0, 3, 0). The corner lands at
    // (1 + 5, 2 + 0, 0 + 1) = (6, 2, 1).
    const float expected[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1, 0, 1 + 5, 2, 0 + 1, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(record[i], expected[i]) << "float " << i;
    // Without an effect of its own the node's instance is white.
    EXPECT_EQ(record[16], 1.0f);
    EXPECT_EQ(record[18], 1.0f);
}

// Concurrent visits must neither lose a node nor open two groups for one picture: a lost node
// would bring the filed count below 4000, and a doubled group would bring the group count above 7.
TEST_F(ImageInstanceAgentTest, NodesFiledFromManyThreadsAtOnceAllReachTheirGroups)
{
    AutoPtr<ImageInstanceAgent> agent = Prepared();
    std::vector<AutoPtr<Objects::ImageAttribute>> pictures;
    for (uint32_t k = 0; k < 7; ++k)
        pictures.push_back(Picture({0xFF000000u + k, 0xFF000000u, 0xFF000000u, 0xFF000000u}));
    std::vector<AutoPtr<ImageNode2<double>>> images;
    for (int i = 0; i < 4000; ++i)
        images.push_back(ImageOn<double>(pictures[size_t(i % 7)].Get(), {double(i), 0, 0}, 1, 1));
    tbb::parallel_for(0, int(images.size()), [&](int i) { Visit(*agent, images[size_t(i)].Get()); });
    EXPECT_EQ(agent->FiledCount(), 4000);
    EXPECT_EQ(agent->GroupCount(), 7);
    // parallel_for returns after its last call has finished, so the groups are complete when they
    // are collected here.
    TraversalState* deferred = agent->GetDeferred(*dc);
    ASSERT_NE(deferred, nullptr);
    EXPECT_EQ(deferred->RenderItems().Count(), 7);
    deferred->Delete();
}
} // namespace
} // namespace ImageInstancingTests
