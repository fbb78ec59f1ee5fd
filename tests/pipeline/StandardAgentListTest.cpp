#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/bsp/BSPWorld.h"
#include "core/changes/ItemChangePacket.h"
#include "core/changes/StandardObjectManager.h"
#include "core/nodes/GroupNode.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/textures/LODTexture.h"
#include "platform/devices/textures/TextureFunction.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace PipelineTests
{
namespace
{
// Records what reaches it: per node, the culling state, the geometry level
// and the number of render items.
class ProbeAgent : public AAgent
{
public:
    struct Seen
    {
        unsigned cull;
        int geomLOD;
        int items;
    };
    Objects::IClone* Clone() override { return new ProbeAgent(); }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        std::lock_guard<std::mutex> lock(mLock);
        seen[state->RenderNode()] = {state->CullingState(), state->GeomLOD(), state->RenderItems().Count()};
        return eContinue;
    }
    std::map<ARenderNode*, Seen> seen;

private:
    std::mutex mLock;
};

const std::string kProbedList =
    "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,"
    "TextureAgent,TextAgent,ProbeAgent,DrawAgent";

void RegisterProbe()
{
    if (!Objects::ObjModel::Factory()->Find(Objects::Intern(u"ProbeAgent")))
        Objects::ObjModel::Factory()->AddObject(Objects::Intern(u"ProbeAgent"), new ProbeAgent());
}

// Records, in order, every node state that reaches it with what the agents
// before it made of it. kRuns: it takes runs (through the default VisitRun),
// so that the standard agents before it visit runs; otherwise the pass walks
// node by node.
// What a probe saw of one node state.
struct ProbeSeen
{
    ARenderNode* node;
    unsigned cull;
    int geomLOD, textureLOD, lod, shaderLOD;
    float pixelSize, radius;
    Objects::SBox3 box;
    Objects::SharedMatrix* matrix;
    std::vector<Devices::IRenderItem*> items;
    bool operator==(const ProbeSeen& o) const
    {
        return node == o.node && cull == o.cull && geomLOD == o.geomLOD && textureLOD == o.textureLOD &&
               lod == o.lod && shaderLOD == o.shaderLOD && pixelSize == o.pixelSize && radius == o.radius &&
               box == o.box && matrix == o.matrix && items == o.items;
    }
};

template <bool kRuns>
class OrderProbe : public AAgent
{
public:
    Objects::IClone* Clone() override { return new OrderProbe(); }
    bool TakesRuns() const override { return kRuns; }
    EAgentControl Visit(ADrawContext&, TraversalState* state, Objects::IWorldIterator**) override
    {
        if (ARenderNode* node = state->RenderNode())
        {
            std::vector<Devices::IRenderItem*> items;
            for (int i = 0; i < state->RenderItems().Count(); ++i)
                items.push_back(state->RenderItems()[i]);
            seen.push_back({node, state->CullingState(), state->GeomLOD(), state->TextureLOD(), state->LOD(),
                            state->ShaderLOD(), state->PixelSize(), state->CurrentLODRadius(),
                            state->CurrentBox(), state->WorldMatrix(), items});
        }
        return eContinue;
    }
    std::vector<ProbeSeen> seen;
};

// The probes by name: "RunProbe" takes runs, "NodeProbe" does not.
void RegisterOrderProbes()
{
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    if (!factory->Find(Objects::Intern(u"RunProbe")))
        factory->AddObject(Objects::Intern(u"RunProbe"), new OrderProbe<true>());
    if (!factory->Find(Objects::Intern(u"NodeProbe")))
        factory->AddObject(Objects::Intern(u"NodeProbe"), new OrderProbe<false>());
}

// Grey everywhere.
class Grey : public Devices::ATextureFunction
{
public:
    vec4<float> Evaluate(const vec3<float>&) const override { return {0.5f, 0.5f, 0.5f, 1.0f}; }
};

// A recording device with the test camera (256 x 256 pixels).
struct RecordingRig
{
    Devices::RecordingDevice* device;
    ADrawContext* dc;
    RecordingRig()
    {
        Devices::Sys::Initialize();
        device = Objects::MakeShared<Devices::RecordingDevice>().Detach();
        dc = NewContext(device);
        LookAtOrigin(*dc);
        dc->ViewportSize(256, 256);
    }
    ~RecordingRig()
    {
        dc->ReleaseRef();
        device->ReleaseRef();
        Devices::Sys::Shutdown();
    }
};

// Two quads, left and right of the origin, the children of a group with a
// BSP world of its own.
struct GroupOfTwo
{
    QuadScene scene;
    GeometryNode* left;
    GeometryNode* right;
    Objects::AutoPtr<GroupNode> group = Objects::MakeShared<GroupNode>();

    explicit GroupOfTwo(Devices::EffectInstance* effect)
        : left(scene.Add(-3, -1, -1, 1, 0, effect)), right(scene.Add(1, -1, 3, 1, 0, effect))
    {
        group->World(Objects::MakeShared<BSPWorld>().Get());
        for (ARenderNode* n : scene.nodes)
            EXPECT_TRUE(group->AddChild(n, true));
    }
};

// The nodes a pass over the world draws one item of, as its probe saw them;
// each is drawn once.
std::set<ARenderNode*> DrawnBy(NamedPipeline& p, RecordingRig& rig, Objects::IWorld* world)
{
    auto* probe = p.Find<ProbeAgent>();
    probe->seen.clear();
    rig.device->ClearLog();
    p.Run(*rig.dc, world);
    std::set<ARenderNode*> drawn;
    for (const auto& [node, seen] : probe->seen)
        if (node && seen.items == 1)
            drawn.insert(node);
    EXPECT_EQ(DrawLines(*rig.device).size(), drawn.size());
    return drawn;
}
} // namespace

TEST(StandardAgentList, PrunesChoosesLevelsSwapsInCachedItemsAndDraws)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    GeometryNode* visible = scene.Add(-2, -2, 2, 2, 0, red);
    GeometryNode* second = scene.Add(3, 3, 4, 4, 5, red);
    GeometryNode* outside = scene.Add(100, -1, 101, 1, 0, red);
    GeometryNode* hidden = scene.Add(-1, -1, 1, 1, 0, red);
    hidden->SetFlags(ItemFlag::NotDrawn, true);
    GeometryNode* tiny = scene.Add(-0.01f, -0.01f, 0.01f, 0.01f, 30, red); // invisible band
    GeometryNode* imposter = scene.Add(-0.2f, -0.2f, 0.2f, 0.2f, 30, red); // imposter band
    ListWorld world = scene.World();

    NamedPipeline p(kProbedList);
    p.Run(*rig.dc, &world);
    auto* probe = p.Find<ProbeAgent>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->seen.size(), 2u);
    ASSERT_TRUE(probe->seen.count(visible));
    ASSERT_TRUE(probe->seen.count(second));
    EXPECT_EQ(probe->seen[visible].cull, 0x80u);
    EXPECT_EQ(probe->seen[visible].geomLOD, 8) << "pixel size 72: raw 7.2 in the mid band";
    EXPECT_EQ(probe->seen[visible].items, 1) << "the node's cached item at LOD 15";
    for (ARenderNode* gone : {static_cast<ARenderNode*>(outside), static_cast<ARenderNode*>(hidden),
                              static_cast<ARenderNode*>(tiny), static_cast<ARenderNode*>(imposter)})
        EXPECT_FALSE(probe->seen.count(gone));
    EXPECT_EQ(rig.dc->SceneFilter(), int(Objects::eSceneFilterDrawing));

    // Two quads and one instanced draw of the imposter boxes.
    EXPECT_EQ(DrawLines(*rig.device).size(), 3u);
    auto* imposters = p.Find<ImposterAgent>();
    ASSERT_NE(imposters->LastInstanceBuffer(), nullptr);
    EXPECT_EQ(imposters->LastInstanceBuffer()->VertexCount(), 1);
    EXPECT_EQ(imposters->DrawnBoxCount(), 1);
    EXPECT_EQ(imposters->CollectedCount(), 0);
}

// A BSP world's cells hand their members to the standard agents as runs;
// every agent then sees and makes of each node what it does node by node: the
// same states in the same order (boxes, levels, items) and the same draws.
// The scene mixes nodes in view, beside it and too small to see, nodes with a
// schema of their own or levels, and items whose effect samples a texture.
TEST(StandardAgentList, RunsOfABSPWorldMakeWhatANodeByNodeWalkMakes)
{
    RecordingRig rig;
    RegisterStandardAgents();
    RegisterOrderProbes();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    // Every sixth node samples a texture of its own, which its function
    // makes when the node is first drawn.
    std::map<ARenderNode*, Devices::TextureInstance*> textures;
    auto texturedEffect = [&](Devices::TextureInstance*& instance)
    {
        Devices::EffectInstance* textured = SolidOn(*rig.device, 0, 1, 0);
        auto* sampler = new Devices::AParameter(Objects::Intern(u"gTexture"), Devices::AParameter::eTexture);
        instance = new Devices::TextureInstance();
        instance->TextureFunction(Objects::AutoPtr<Devices::ATextureFunction>(new Grey()));
        sampler->AsTexture(instance);
        textured->Parameters().Add(sampler);
        return textured;
    };

    QuadScene scene;
    for (int i = 0; i < 200; ++i)
    {
        const float x = float(i % 20) * 2.0f - 20.0f; // some beside the view
        const float y = float(i / 20) - 5.0f;
        const float size = i % 9 == 4 ? 0.002f : 0.8f; // some too small to see
        const float z = float(i % 7);
        GeometryNode* node = i % 11 == 3 ? Objects::MakeShared<SchemaNode>(5).Detach() : nullptr;
        Devices::TextureInstance* texture = nullptr;
        node = scene.Add(x, y, x + size, y + size, z, i % 6 == 5 ? texturedEffect(texture) : red, node);
        if (texture)
            textures[node] = texture;
        if (i % 17 == 2)
            node->HasLODs(true);
    }
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    for (ARenderNode* n : scene.nodes)
        world->Add(n);

    auto pass = [&](const char* probe, auto* tag)
    {
        using Probe = std::remove_pointer_t<decltype(tag)>;
        NamedPipeline p(std::string(kStandardList).insert(std::string(kStandardList).rfind(','), probe));
        rig.device->ClearLog();
        p.Run(*rig.dc, world.Get());
        return std::make_pair(p.Find<Probe>()->seen, DrawLines(*rig.device));
    };
    // The first pass splits the cells and makes the textures of the nodes
    // it draws.
    const auto runs = pass(",RunProbe", static_cast<OrderProbe<true>*>(nullptr));
    int drawnTextures = 0;
    for (const ProbeSeen& seen : runs.first)
        if (auto it = textures.find(seen.node); it != textures.end())
        {
            EXPECT_NE(it->second->TheTexture(), nullptr);
            ++drawnTextures;
        }
    EXPECT_GT(drawnTextures, 3);

    const auto again = pass(",RunProbe", static_cast<OrderProbe<true>*>(nullptr));
    const auto nodes = pass(",NodeProbe", static_cast<OrderProbe<false>*>(nullptr));
    ASSERT_GT(nodes.first.size(), 40u);
    ASSERT_LT(nodes.first.size(), scene.nodes.size()) << "some nodes are culled";
    EXPECT_TRUE(again.first == nodes.first);
    EXPECT_EQ(again.second, nodes.second);
    EXPECT_EQ(nodes.second.size(), nodes.first.size());
}

// A host's attribute hook is called for every node the cells hand out, as
// node by node: the members that the frustum would prune are not pruned
// before their states are prepared while a hook of the host's would see
// them. The walks of runs and of single nodes call it equally often.
std::atomic<int> gHostRealizations{0};
void CountingRealize(ADrawContext& dc, TraversalState& state, ARenderNode* node)
{
    ++gHostRealizations;
    ARenderNode::RealizeAttributesImp(dc, state, node);
}

TEST(StandardAgentList, AHostsAttributeHookSeesEveryNodeTheCellsHandOut)
{
    RecordingRig rig;
    RegisterStandardAgents();
    RegisterOrderProbes();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    for (int i = 0; i < 300; ++i)
    {
        const float x = float(i % 30) * 2.0f - 30.0f; // a third beside the view
        const float y = float(i / 30) - 5.0f;
        scene.Add(x, y, x + 0.8f, y + 0.8f, float(i % 5), red);
    }
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    for (ARenderNode* n : scene.nodes)
        world->Add(n);
    auto realizations = [&](const char* probe)
    {
        NamedPipeline p(std::string(kStandardList).insert(std::string(kStandardList).rfind(','), probe));
        gHostRealizations = 0;
        p.Run(*rig.dc, world.Get());
        return gHostRealizations.load();
    };
    realizations(",RunProbe"); // splits the cells
    ARenderNode::RealizeAttributesMethodCB(&CountingRealize);
    const int runs = realizations(",RunProbe");
    const int nodes = realizations(",NodeProbe");
    ARenderNode::RealizeAttributesMethodCB(nullptr);
    EXPECT_GT(nodes, 0);
    EXPECT_EQ(runs, nodes);
}

// Edits through the object manager between passes of a BSP world reach the
// next pass: a node moved out of view by a new matrix is no longer drawn and
// one moved into view is; a new mesh and a new effect are what is drawn; a
// texture on the new effect is realized at the node's level.
TEST(StandardAgentList, EditsThroughTheObjectManagerReachTheNextPass)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    GeometryNode* moved = scene.Add(-2, -2, 2, 2, 0, red);
    GeometryNode* kept = scene.Add(3, 3, 4, 4, 5, red);
    GeometryNode* back = scene.Add(100, -1, 101, 1, 0, red);
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    StandardObjectManager manager(world.Get());
    for (ARenderNode* n : scene.nodes)
        manager.AddNode(n);
    manager.SyncChanges();
    NamedPipeline p(kProbedList);
    auto* probe = p.Find<ProbeAgent>();
    auto pass = [&]
    {
        probe->seen.clear();
        rig.device->ClearLog();
        p.Run(*rig.dc, world.Get());
        std::map<ARenderNode*, Devices::IRenderItem*> drawn;
        for (const auto& [node, seen] : probe->seen)
            if (node) // the world's cells reach the probe too
                drawn[node] = seen.items == 1 ? static_cast<GeometryNode*>(node)->RenderItem() : nullptr;
        return drawn;
    };
    using Drawn = std::map<ARenderNode*, Devices::IRenderItem*>;
    EXPECT_EQ(pass(), (Drawn{{moved, moved->RenderItem()}, {kept, kept->RenderItem()}}));
    EXPECT_EQ(pass(), (Drawn{{moved, moved->RenderItem()}, {kept, kept->RenderItem()}}))
        << "a second pass alike";
    EXPECT_EQ(DrawLines(*rig.device).size(), 2u);

    auto translate = [&](GeometryNode* node, float x)
    {
        auto* packet = new ItemChangePacket(node);
        packet->ChangeType(ChangeFlag::NewMatrix);
        packet->NewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0.0f, 0.0f})));
        manager.ChangeNode(packet);
    };
    translate(moved, 200.0f);
    translate(back, -100.0f);
    // The kept node: a mesh of its own (six vertices) and an effect that
    // samples a texture.
    Objects::AutoPtr<Devices::LODTexture> texture = Objects::MakeShared<Devices::LODTexture>();
    Devices::EffectInstance* textured = SolidOn(*rig.device, 0, 1, 0);
    auto* sampler = new Devices::AParameter(Objects::Intern(u"gTexture"), Devices::AParameter::eTexture);
    auto* instance = new Devices::TextureInstance(texture.Get());
    instance->TextureFunction(Objects::AutoPtr<Devices::ATextureFunction>(new Grey()));
    sampler->AsTexture(instance);
    textured->Parameters().Add(sampler);
    auto* packet = new ItemChangePacket(kept);
    packet->ChangeType(ChangeFlag::NewMesh | ChangeFlag::NewEffect);
    packet->NewMesh(DeviceTests::MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                          {3, 3, 5, 3, 4, 5, 4, 4, 5, 4, 3, 5, 3.5f, 3.5f, 5, 3.5f, 3, 5},
                                          {0, 1, 2, 0, 2, 3}));
    packet->NewEffectInstance(textured);
    manager.ChangeNode(packet);
    manager.SyncChanges();

    const Drawn after = pass();
    EXPECT_EQ(after, (Drawn{{back, back->RenderItem()}, {kept, kept->RenderItem()}}));
    EXPECT_EQ(kept->RenderItem()->EffectInst(), textured);
    const std::vector<std::string> lines = DrawLines(*rig.device);
    ASSERT_EQ(lines.size(), 2u);
    auto endsWith = [](const std::string& line, const std::string& end)
    { return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0; };
    EXPECT_NE(endsWith(lines[0], " 6 6"), endsWith(lines[1], " 6 6"))
        << "one draw of the new mesh: " << lines[0] << " / " << lines[1];
    const int level = probe->seen[kept].geomLOD;
    EXPECT_NE(texture->TextureForLOD(level), nullptr) << "the new effect's texture is realized";
    EXPECT_EQ(texture->ClosestLODValue(level), level) << "at the node's level";
    EXPECT_EQ(pass(), after);
}

// Under a group's matrix every edit through the object manager that moves a
// node's box reaches the next pass, however often the pass ran before: the
// group's matrix, and inside the group's world a node's matrix and a mesh's
// vertices (the same mesh handed again).
TEST(StandardAgentList, EditsUnderAGroupMatrixReachTheNextPass)
{
    RecordingRig rig;
    RegisterProbe();
    GroupOfTwo two(SolidOn(*rig.device, 1, 0, 0));
    GeometryNode* left = two.left;
    GeometryNode* right = two.right;
    GroupNode* group = two.group.Get();
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    world->SupportsNotification(true);
    StandardObjectManager manager(world.Get());
    manager.AddNode(group);
    manager.SyncChanges();
    auto apply = [&](ChangePacket* packet)
    {
        manager.ChangeNode(packet);
        manager.SyncChanges();
    };
    auto place = [&](float x)
    {
        auto* packet = static_cast<ChangePacket*>(group->NewChangePacket());
        packet->ChangeType(ChangeFlag::NewMatrix);
        packet->NewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0.0f, 0.0f})));
        apply(packet);
    };
    NamedPipeline p(kProbedList);
    using Drawn = std::set<ARenderNode*>;
    auto pass = [&] { return DrawnBy(p, rig, world.Get()); };
    place(0.5f);
    EXPECT_EQ(pass(), (Drawn{left, right}));
    EXPECT_EQ(pass(), (Drawn{left, right})) << "a second pass alike";
    place(12.0f);
    EXPECT_EQ(pass(), Drawn{left}) << "the group moved half out of view";
    place(200.0f);
    EXPECT_EQ(pass(), Drawn{}) << "the group moved out of view";
    place(0.5f);
    EXPECT_EQ(pass(), (Drawn{left, right})) << "and back";
    EXPECT_EQ(pass(), (Drawn{left, right}));

    auto* moved = new ItemChangePacket(left);
    moved->ChangeType(ChangeFlag::NewMatrix);
    moved->NewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({-100.0f, 0.0f, 0.0f})));
    apply(moved);
    EXPECT_EQ(pass(), Drawn{right}) << "the left node moved out of view by its matrix";

    Devices::IRenderGeom* mesh = right->RenderGeometry();
    mesh->ModelBox(Objects::Box3({101.0f, -1.0f, 0.0f}, {103.0f, 1.0f, 0.0f}));
    auto* remeshed = new ItemChangePacket(right);
    remeshed->ChangeType(ChangeFlag::NewMesh);
    remeshed->NewMesh(mesh);
    apply(remeshed);
    EXPECT_EQ(pass(), Drawn{}) << "the right mesh's vertices moved out of view";
}

// A world without notification is not told of a group's changes; a host
// moves a group in it through the object manager by taking it out and
// putting it back with its new matrix, and the next pass culls it at its
// new place.
TEST(StandardAgentList, AGroupTakenOutAndPutBackWithANewMatrixIsCulledAtItsNewPlace)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    GroupOfTwo two(red);
    GroupNode* group = two.group.Get();
    group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({200.0f, 0.0f, 0.0f})), true);
    Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
    ASSERT_FALSE(world->SupportsNotification());
    StandardObjectManager manager(world.Get());
    manager.AddNode(group);
    // Nodes out of view, so that the group shares the tree with others.
    QuadScene others;
    for (int i = 0; i < 24; ++i)
        manager.AddNode(others.Add(300.0f + float(i), 300, 300.5f + float(i), 301, 0, red));
    manager.SyncChanges();
    auto place = [&](float x)
    {
        manager.RemoveNode(group);
        manager.SyncChanges();
        auto* packet = static_cast<ChangePacket*>(group->NewChangePacket());
        packet->ChangeType(ChangeFlag::NewMatrix | ChangeFlag::Add);
        packet->NewMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, 0.0f, 0.0f})));
        manager.ChangeNode(packet);
        manager.SyncChanges();
    };
    NamedPipeline p(kProbedList);
    using Drawn = std::set<ARenderNode*>;
    auto pass = [&] { return DrawnBy(p, rig, world.Get()); };
    EXPECT_EQ(pass(), Drawn{}) << "the group starts out of view";
    place(0.5f);
    EXPECT_EQ(pass(), (Drawn{two.left, two.right})) << "moved into view";
    place(12.0f);
    EXPECT_EQ(pass(), Drawn{two.left}) << "moved half out of view";
    place(200.0f);
    EXPECT_EQ(pass(), Drawn{}) << "moved out of view";
    EXPECT_EQ(world->Count(), 25);
}

// Parallel passes over many groups under matrices see what a serial pass
// sees, node by node, pass after pass and after every group has moved.
TEST(StandardAgentList, ParallelPassesUnderGroupMatricesSeeWhatASerialPassSees)
{
    Devices::Sys::Initialize();
    Objects::AutoPtr<Devices::RecordingDevice> device =
        Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", true);
    ADrawContext* dc = NewContext(device);
    LookAtOrigin(*dc);
    dc->ViewportSize(256, 256);
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*device, 1, 0, 0);
    {
        QuadScene scene;
        Objects::AutoPtr<BSPWorld> world = Objects::MakeShared<BSPWorld>();
        std::vector<Objects::AutoPtr<GroupNode>> groups;
        auto place = [&](GroupNode* group, float x, float y)
        {
            world->Remove(group);
            group->WorldMatrix(new Objects::SharedMatrix(Objects::ADevMatrix::Translation({x, y, 0.0f})),
                               true);
            EXPECT_TRUE(world->Add(group));
        };
        for (int g = 0; g < 48; ++g)
        {
            groups.push_back(Objects::MakeShared<GroupNode>());
            groups.back()->World(Objects::MakeShared<BSPWorld>().Get());
            for (int i = 0; i < 8; ++i)
            {
                const float x = float(i % 4) * 0.6f, y = float(i / 4) * 0.6f;
                ASSERT_TRUE(
                    groups.back()->AddChild(scene.Add(x, y, x + 0.5f, y + 0.5f, float(g % 5), red), false));
            }
            place(groups.back().Get(), float(g % 8) * 4.0f - 16.0f, float(g / 8) * 4.0f - 12.0f);
        }
        NamedPipeline serial(kProbedList), parallel(kProbedList);
        parallel.pipeline.MultiThreaded(true);
        auto pass = [&](NamedPipeline& p)
        {
            auto* probe = p.Find<ProbeAgent>();
            probe->seen.clear();
            p.Run(*dc, world.Get());
            std::map<ARenderNode*, std::pair<unsigned, int>> seen;
            for (const auto& [node, s] : probe->seen)
                if (node)
                    seen[node] = {s.cull, s.items};
            return seen;
        };
        for (float shift : {0.0f, 3.0f, -5.5f})
        {
            if (shift != 0.0f)
                for (size_t g = 0; g < groups.size(); ++g)
                    place(groups[g].Get(), float(g % 8) * 4.0f - 16.0f + shift, float(g / 8) * 4.0f - 12.0f);
            const auto expected = pass(serial);
            EXPECT_GT(expected.size(), 40u) << "shift " << shift;
            EXPECT_LT(expected.size(), scene.nodes.size()) << "shift " << shift;
            for (int round = 0; round < 3; ++round)
                EXPECT_TRUE(pass(parallel) == expected) << "shift " << shift << ", round " << round;
            EXPECT_TRUE(pass(serial) == expected) << "shift " << shift;
        }
    }
    dc->ReleaseRef();
    device = nullptr;
    Devices::Sys::Shutdown();
}

TEST(StandardAgentList, LODsFollowTheStrategyInTheAgentsInput)
{
    RecordingRig rig;
    RegisterProbe();
    Devices::EffectInstance* red = SolidOn(*rig.device, 1, 0, 0);
    QuadScene scene;
    GeometryNode* visible = scene.Add(-2, -2, 2, 2, 0, red);
    SchemaNode* own = Objects::MakeShared<SchemaNode>(5).Detach(); // the scene holds its reference
    scene.Add(-1, -1, 1, 1, 1, red, own);
    ListWorld world = scene.World();
    NamedPipeline p(kProbedList);
    auto* width = new ScreenWidthLODStrategy();
    p.Find<LODAgent>()->Inputs()[LODAgent::StrategyInputName()]->AsCountedObject(width);
    p.Run(*rig.dc, &world);
    auto* probe = p.Find<ProbeAgent>();
    // Screen size 2 * 0.5 * sqrt(8) / 10: area 0.0628 below the full area
    // 0.1, so 16 * ln(0.0628 * 327680) / ln 32768 = 14.7 (the high band).
    EXPECT_EQ(probe->seen[visible].geomLOD, 10);
    EXPECT_EQ(probe->seen[own].geomLOD, 5);
    EXPECT_EQ(probe->seen[own].items, 1);
}

TEST(StandardAgentList, HostNodesThatAreNeverCulledPassTheCullingAgents)
{
    RecordingRig rig;
    RegisterProbe();
    QuadScene scene;
    GeometryNode* far = scene.Add(100, -1, 101, 1, 0, SolidOn(*rig.device, 0, 1, 0));
    far->SetFlags(ItemFlag::NoCulling, true);
    ListWorld world = scene.World();
    NamedPipeline p(kProbedList);
    p.Run(*rig.dc, &world);
    ASSERT_TRUE(p.Find<ProbeAgent>()->seen.count(far));
    EXPECT_EQ(DrawLines(*rig.device).size(), 1u);
}

class StandardAgentListGL : public DeviceTests::GLDeviceTest
{
};

TEST_F(StandardAgentListGL, DrawsTheVisibleNodesOnly)
{
    ADrawContext* dc = NewContext(&Device());
    LookAtOrigin(*dc);
    QuadScene scene;
    scene.Add(-2, -2, 2, 2, 0, SolidOn(Device(), 1, 0, 0));
    // Beside the view: pruned, although its quad would cover the left edge.
    scene.Add(-40, -1, -11, 1, 0, SolidOn(Device(), 0, 1, 0));
    ListWorld world = scene.World();
    NamedPipeline p(kStandardList);
    p.Run(*dc, &world);
    // The quad covers +-0.2 of the view around the centre (pixels 26 to 38).
    EXPECT_TRUE(DeviceTests::IsColour(At(32, 32), 255, 0, 0));
    EXPECT_TRUE(DeviceTests::IsColour(At(1, 32), 0, 0, 255)) << "the pruned node left the clear colour";
    EXPECT_TRUE(DeviceTests::IsColour(At(20, 32), 0, 0, 255));
    dc->ReleaseRef();
}

TEST_F(StandardAgentListGL, ImposterBandIsDrawnAsOneInstancedBoxDraw)
{
    ADrawContext* dc = NewContext(&Device());
    LookAtOrigin(*dc);
    QuadScene scene;
    NamedPipeline p(kStandardList);
    // Far small quads: pixel sizes 1 to 4 (64 pixels wide): the imposter band.
    for (int i = 0; i < 3; ++i)
        scene.Add(-12.0f + 10.0f * float(i), -1.0f, -10.0f + 10.0f * float(i), 1.0f, 30,
                  SolidOn(Device(), 1, 0, 0));
    ListWorld world = scene.World();
    p.Run(*dc, &world);
    auto* imposters = p.Find<ImposterAgent>();
    EXPECT_EQ(imposters->DrawnBoxCount(), 3);
    // The boxes are drawn in the basic material's grey, not the quads' red:
    // the one left of the centre covers pixels 30 and 31.
    const DeviceTests::Pixel box = At(31, 32);
    EXPECT_GT(box.g, 0);
    EXPECT_EQ(box.r, box.g);
    EXPECT_TRUE(DeviceTests::IsColour(At(36, 32), 0, 0, 255));
    dc->ReleaseRef();
}
} // namespace PipelineTests
