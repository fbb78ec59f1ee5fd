#pragma once

#include <string>
#include <vector>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/system/TargetCache.h"
#include "tests/pipeline/AgentListTestSupport.h"
#include "tests/pipeline/stages/StageTestSupport.h"

namespace StageTests
{
// A camera at (0, 0, -10) looking at the origin, 90 degrees wide, near 1, far 50.
inline Objects::AutoPtr<Devices::ARenderCamera> TestCamera()
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    auto* projection = new Objects::SharedMatrix(
        Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    return Objects::MakeShared<Devices::ARenderCamera>(view, projection);
}

// The lines of a recording device's log that start with `prefix`.
inline std::vector<std::string> Lines(const Devices::RecordingDevice& device, const std::string& prefix)
{
    std::vector<std::string> lines;
    for (const std::string& line : device.Log())
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
    return lines;
}

// A recording device with its targets, a camera and a quad scene.
struct SceneRig
{
    Objects::AutoPtr<Devices::RecordingDevice> device;
    Objects::AutoPtr<Devices::ARenderCamera> camera = TestCamera();
    PipelineTests::QuadScene scene;
    ListWorld world{nullptr, 0, 0};
    Devices::ATarget* colour = nullptr;
    Devices::ATarget* depth = nullptr;

    SceneRig()
    {
        Devices::Sys::Initialize();
        PipelineTests::RegisterStandardAgents();
        device = Objects::MakeShared<Devices::RecordingDevice>();
        colour = device->Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_R8G8B8A8_UNORM);
        depth = device->Caches().Targets().AcquireTarget(256, 256, Objects::EFORMAT_D24_UNORM_S8_UINT);
    }
    ~SceneRig()
    {
        APipeline::Terminate();
        Devices::Sys::Shutdown();
    }
    // Sets the arguments every drawing stage reads, on `set`.
    void Feed(Devices::AParameterSet& set)
    {
        world = scene.World();
        if (AParameter* p = set[StageNames::Camera()])
            p->AsCamera(camera.Get());
        if (AParameter* p = set[StageNames::World()])
            p->AsWorld(&world);
        if (AParameter* p = set[StageNames::Target()])
            p->AsTarget(colour);
        if (AParameter* p = set[StageNames::DepthStencil()])
            p->AsTarget(depth);
    }
};
} // namespace StageTests
