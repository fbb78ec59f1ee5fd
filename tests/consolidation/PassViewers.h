#pragma once

#include "tests/consolidation/ConsolidationTestSupport.h"

#include "picking/software/SelectionStage.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/Intersection.h"
#include "platform/devices/selection/IntersectionList.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SelectionContext.h"
#include "platform/objects/math/SharedMatrix.h"

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace ConsolidationTests
{
// The triangles of a frame's draws (each instance of an instanced draw).
inline size_t TrianglesDrawn(const std::vector<Devices::RecordingDevice::DrawRecord>& draws)
{
    size_t n = 0;
    for (const Devices::RecordingDevice::DrawRecord& d : draws)
        n += size_t(d.indexCount > 0 ? d.indexCount : d.vertexCount) / 3 * size_t(std::max(1, d.instanceCount));
    return n;
}

// A pipeline that draws what the world shows it: filter, realize box, swap,
// draw; serial or parallel.
inline void MakeDrawingPipeline(APipeline& pipeline, bool parallel)
{
    auto* list = new ListOfAgents();
    for (const char16_t* name : {u"DrawFilterAgent", u"RealizeBoxAgent", u"SwapAgent", u"DrawAgent"})
        list->AddAgent(Objects::Intern(name));
    pipeline.Agents(list);
    pipeline.MultiThreaded(parallel);
}

inline std::unique_ptr<APipeline> DrawingPipeline(bool parallel)
{
    auto pipeline = std::make_unique<APipeline>();
    MakeDrawingPipeline(*pipeline, parallel);
    return pipeline;
}

// What one thread keeps from frame to frame in the tests of several passes
// over one world: a recording device that lets passes run on threads, its
// context, a drawing pipeline (parallel for odd viewers), a camera that
// looks at the origin from z = -10 over 64 by 48 units, the selection stage
// of its picks, and the faults it saw.
struct PassViewer
{
    explicit PassViewer(int index)
        : device(new Devices::RecordingDevice(u"RecordingDevice", true, 640, 480)),
          dc(new Devices::ADrawContext(device.Get())), pipeline(DrawingPipeline(index % 2 == 1)),
          camera(Objects::MakeShared<Devices::ARenderCamera>(
              new Objects::SharedMatrix(Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f},
                                                                          {0.0f, 1.0f, 0.0f})),
              new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(64.0f, 48.0f, 1.0f, 100.0f, true)))),
          stage(Objects::MakeShared<SelectionStage>(device.Get()))
    {
    }

    // One pass of the viewer's pipeline over the world, from a root state at
    // the level given (the state's own when negative): the triangles drawn.
    size_t Pass(Objects::IWorld* world, int lod = -1)
    {
        device->ClearLog();
        TraversalState* root =
            TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
        if (lod >= 0)
        {
            root->LOD(lod);
            root->GeomLOD(lod);
        }
        pipeline->Run(*dc, root, world);
        return TrianglesDrawn(device->Draws());
    }

    // A software pick of the world at (x, y) in the camera's units; false
    // when the stage fails.
    bool Pick(Objects::IWorld* world, float x, float y, Devices::IIntersectionList& hits)
    {
        Devices::SelectionContext context;
        Objects::AutoPtr<Devices::PointRegion> region =
            Objects::MakeShared<Devices::PointRegion>(x * 10.0f / 320.0f, y * 10.0f / 240.0f, 3.0f);
        auto& args = stage->Arguments();
        args[Objects::Intern(u"World")]->AsWorld(world);
        args[Objects::Intern(u"Camera")]->AsCamera(camera.Get());
        args[Objects::Intern(u"Intersection List")]->AsPointer(&hits);
        args[Objects::Intern(u"Selection Region")]->AsPointer(region.Get());
        args[Objects::Intern(u"Selection Context")]->AsPointer(&context);
        return stage->Run(0.0, nullptr);
    }

    // A pass that should draw `expected` triangles, and a pick that should
    // name only nodes of `live`; what goes wrong is noted among the faults,
    // with `when`.
    void CheckedPass(Objects::IWorld* world, size_t expected, const std::string& when, int lod = -1)
    {
        const size_t drawn = Pass(world, lod);
        if (drawn != expected)
            faults.push_back(when + ": " + std::to_string(drawn) + " triangles drawn of " + std::to_string(expected));
    }
    void CheckedPick(Objects::IWorld* world, float x, float y, const std::set<Objects::IBaseInterface*>& live,
                     const std::string& when)
    {
        Devices::IIntersectionList hits;
        if (!Pick(world, x, y, hits))
            faults.push_back(when + ": a pick failed");
        for (int h = 0; h < hits.Count(); ++h)
            if (!live.count(hits[h]->HitNode()))
                faults.push_back(when + ": a pick named a node the world does not hold");
    }

    AutoPtr<Devices::RecordingDevice> device;
    AutoPtr<Devices::ADrawContext> dc;
    std::unique_ptr<APipeline> pipeline;
    AutoPtr<Devices::ARenderCamera> camera;
    AutoPtr<SelectionStage> stage;
    std::vector<std::string> faults;
};

// The edits of the frames of a test of passes at once, made up front so that
// a shared world and its serial replay get the same: the places of the first
// nodes, then per frame, `perFrame` times, a move of a live node, a removal
// of one and an addition of a new one, at places within 30 by 22 units of
// the origin. Nodes are named by their index; `nodes` counts them all.
struct EditScript
{
    struct Edit
    {
        enum Kind
        {
            eAdd,
            eMove,
            eRemove
        } kind;
        size_t node;
        float x, y;
    };

    EditScript(int first, int frameCount, int perFrame)
    {
        std::mt19937 random(80);
        std::uniform_real_distribution<float> px(-30.0f, 30.0f), py(-22.0f, 22.0f);
        std::vector<size_t> live;
        for (int i = 0; i < first; ++i)
        {
            start.push_back({px(random), py(random), 0.0f});
            live.push_back(nodes++);
        }
        frames.resize(size_t(frameCount));
        for (std::vector<Edit>& edits : frames)
            for (int e = 0; e < perFrame; ++e)
            {
                std::uniform_int_distribution<size_t> pick(0, live.size() - 1);
                edits.push_back({Edit::eMove, live[pick(random)], px(random), py(random)});
                const size_t r = pick(random);
                edits.push_back({Edit::eRemove, live[r], 0, 0});
                live.erase(live.begin() + std::ptrdiff_t(r));
                edits.push_back({Edit::eAdd, nodes, px(random), py(random)});
                live.push_back(nodes++);
            }
    }

    std::vector<vec3<float>> start;
    std::vector<std::vector<Edit>> frames;
    size_t nodes = 0;
};
} // namespace ConsolidationTests
