#pragma once

#include "tests/platform/devices/DeviceTestSupport.h"

#include <vector>

#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/system/Sys.h"

namespace ConsolidationTests
{
// The OpenGL-core device with the library started, for worlds drawn as the
// host built them and as the world merges or instances them.
class GLWorldTest : public DeviceTests::GLDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        DeviceTests::GLDeviceTest::SetUpTestSuite();
        Vyx::Graphics::GFXToolkit::Initialize();
    }
    static void TearDownTestSuite()
    {
        Vyx::Graphics::GFXToolkit::Shutdown();
        DeviceTests::GLDeviceTest::TearDownTestSuite();
    }
    void TearDown() override { Vyx::Graphics::APipeline::Terminate(); }

    // One frame of `world` on a black target: `merged` draws what the world
    // made of its nodes (scene filter 1), else the nodes as added (filter 0).
    std::vector<uint8_t> DrawWorld(Vyx::Objects::IWorld& world, bool merged)
    {
        using namespace Vyx;
        auto* list = new Graphics::ListOfAgents();
        for (const wchar* name : {merged ? u"DrawFilterAgent" : u"ConsolidationFilterAgent",
                                  u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
            list->AddAgent(Objects::Intern(name));
        Graphics::APipeline pipeline;
        pipeline.Agents(list);
        const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        Device().Clear(Devices::eClearAll, clear, 1.0f, 0);
        Objects::AutoPtr<Devices::ADrawContext> dc = new Devices::ADrawContext(&Device());
        Devices::Sys::NextFrameStamp();
        pipeline.Run(*dc,
                     Graphics::TraversalState::NewTraversalState(
                         static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     &world);
        return Image();
    }
};
} // namespace ConsolidationTests
