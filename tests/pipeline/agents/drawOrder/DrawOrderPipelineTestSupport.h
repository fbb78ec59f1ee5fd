#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/drawOrder/DrawOrderWorld.h"
#include "core/drawOrder/DrawZDepthWorld.h"
#include "core/drawOrder/NodeAttachment.h"
#include "core/nodes/GroupNode.h"
#include "library/GFXToolkit.h"
#include "pipeline/lists/RenderSkipList.h"
#include "tests/pipeline/DrawTestSupport.h"

namespace DrawOrderPipelineTests
{
using namespace PipelineTests;
using DeviceTests::MakeMesh;
using DeviceTests::Solid;

// A node that hands its items to the state when the swap agent realizes it.
class ItemsNode : public ARenderNode
{
public:
    explicit ItemsNode(const Objects::SBox3& box = Objects::SBox3(vec3<double>{-1, -1, 0},
                                                                  vec3<double>{1, 1, 1}))
        : mBox(box)
    {
    }
    Objects::SBox3 WorldBox() override { return mBox; }
    using ARenderNode::WorldBox;
    Objects::SharedMatrix* WorldMatrix() override { return nullptr; }
    using ARenderNode::WorldMatrix;
    void RealizeNode(ADrawContext&, TraversalState& state, Objects::IWorldIterator**) override
    {
        for (auto& item : mItems)
            state.AddItem(item.Get());
        state.CurrentBox(mBox);
    }
    Devices::IRenderItem* Add(Devices::IRenderGeom* geometry, Devices::EffectInstance* effect,
                              Devices::IRenderItem::DrawPassCallback callback = nullptr)
    {
        mItems.emplace_back(new Devices::RenderItem(effect, geometry, callback));
        return mItems.back().Get();
    }

    Objects::SBox3 mBox;
    std::vector<Objects::AutoPtr<Devices::IRenderItem>> mItems;
};

// What drew, in order: each item's name and the context's draw-order depth.
struct DrawnItem
{
    std::string name;
    float z;
};
inline std::mutex gDrawnLock;
inline std::vector<DrawnItem> gDrawn;
inline std::map<const Devices::EffectInstance*, std::string> gNames;

// The draw-pass callback of the recorded items: notes the item and also
// leaves a marker in the device's log, so that draws are seen among the
// device's other calls.
inline void RecordDepth(ADrawContext& dc, const Devices::EffectInstance& instance)
{
    std::lock_guard<std::mutex> lock(gDrawnLock);
    const std::string& name = gNames[&instance];
    gDrawn.push_back({name, dc.DrawOrderZ()});
    if (Devices::AVirtualDevice* device = dc.VirtualDevice())
    {
        std::u16string marker = u"draw ";
        for (char c : name)
            marker.push_back(char16_t(c));
        device->SetMarker(marker.c_str());
    }
}

// The library started, a recording device and a context on it.
class DrawOrderPipelineTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GFXToolkit::Initialize()); }
    static void TearDownTestSuite() { GFXToolkit::Shutdown(); }
    void SetUp() override
    {
        mDevice = Objects::MakeShared<Devices::RecordingDevice>(u"RecordingDevice", false, 64, 64).Detach();
        mDc = NewContext(mDevice);
        std::lock_guard<std::mutex> lock(gDrawnLock);
        gDrawn.clear();
    }
    void TearDown() override
    {
        APipeline::Terminate();
        mDc->ReleaseRef();
        mDevice->ReleaseRef();
        std::lock_guard<std::mutex> lock(gDrawnLock);
        gNames.clear();
    }

    // A solid effect instance known by name to the recorder.
    Devices::EffectInstance* Named(const std::string& name, float opacity = 1.0f)
    {
        Devices::SolidEffectInstance* e = Solid(*mDevice, 1, 1, 1, opacity);
        std::lock_guard<std::mutex> lock(gDrawnLock);
        gNames[e] = name;
        mKeep.emplace_back(e);
        return e;
    }
    // A node with one recorded item per name.
    ItemsNode* Node(std::initializer_list<std::pair<std::string, float>> items)
    {
        auto* node = new ItemsNode();
        mNodes.emplace_back(node);
        for (const auto& [name, opacity] : items)
            node->Add(mTriangle.Get(), Named(name, opacity), &RecordDepth);
        return node;
    }
    // The pipeline of the draw-order agents and the draw agent.
    void Run(Objects::IWorld* world, bool multiThreaded = false)
    {
        APipeline pipeline;
        auto* list = new ListOfAgents();
        for (const char16_t* name : {u"DrawOrderWorldParentAgent", u"SwapAgent", u"DrawOrderWorldSetZAgent",
                                     u"DrawOrderWorldTransparencyAgent", u"DrawAgent"})
            EXPECT_TRUE(list->AddAgent(Objects::Intern(name))) << OS::Utf16ToUtf8(name);
        pipeline.Agents(list);
        pipeline.MultiThreaded(multiThreaded);
        pipeline.Run(
            *mDc,
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
            world);
    }
    std::vector<DrawnItem> Drawn() const
    {
        std::lock_guard<std::mutex> lock(gDrawnLock);
        return gDrawn;
    }
    float DepthOf(const std::string& name) const
    {
        for (const DrawnItem& d : Drawn())
            if (d.name == name)
                return d.z;
        return -100.0f;
    }

    Devices::RecordingDevice* mDevice = nullptr;
    ADrawContext* mDc = nullptr;
    Objects::AutoPtr<Devices::IRenderGeom> mTriangle{
        MakeMesh(Objects::EPRIMITIVE_TRIANGLELIST, {-1, -1, 0.5f, 0, 1, 0.5f, 1, -1, 0.5f})};
    std::vector<Objects::AutoPtr<Devices::EffectInstance>> mKeep;
    std::vector<Objects::AutoPtr<ARenderNode>> mNodes;
};
} // namespace DrawOrderPipelineTests
