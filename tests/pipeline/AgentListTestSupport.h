/*
 * Builds agent pipelines from lists of class names and supplies a camera and quads for them to
 * draw. A NamedPipeline first makes sure the class factory holds the agent prototypes, then
 * creates one agent per name and gives the filled list to its pipeline. LookAtOrigin sets the
 * camera on a draw context, so it has to be called on the same context, before Run, for a pass to
 * see it. QuadScene keeps the nodes and describes them as a list world, and each Run starts from a
 * new root state.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/nodes/GeometryNode.h"
#include "core/states/TraversalState.h"
#include "core/worlds/ListWorld.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/DebugRangeAgent.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/GatherAgent.h"
#include "pipeline/agents/OutputAgent.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/agents/TextAgent.h"
#include "pipeline/agents/TextureAgent.h"
#include "pipeline/agents/TransparencyAgent.h"
#include "pipeline/culling/DefaultLODMapSchema.h"
#include "pipeline/culling/DrawFilterAgent.h"
#include "pipeline/culling/FrustumAgent.h"
#include "pipeline/culling/ImposterAgent.h"
#include "pipeline/culling/LODAgent.h"
#include "pipeline/culling/PixelBasedLODStrategy.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/culling/ScreenWidthLODStrategy.h"
#include "pipeline/culling/ShadowCastingFilterAgent.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/occlusion/OcclusionAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/model/ObjModel.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace PipelineTests
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Vyx::Devices::ADrawContext;

inline TraversalState* NewRootState()
{
    // The null is typed as a list of strings to match the parameter this call is meant for. Each
    // call yields another state, so passes do not share a root.
    return TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
}

// A geometry node that carries a LOD map schema of its own.
class SchemaNode : public GeometryNode
{
public:
    explicit SchemaNode(int lod) : mSchema(new DefaultLODMapSchema(lod)) {}
    ILODMapSchema* LODMapSchema() override { return mSchema.Get(); }

protected:
    // With the destructor protected, a node cannot live on the stack or be deleted from outside;
    // it goes away through its reference count.
    ~SchemaNode() override = default;

private:
    Objects::AutoPtr<ILODMapSchema> mSchema;
};

// Registers every agent of the standard lists under its class name (once per
// process), as library start-up does.
inline void RegisterStandardAgents()
{
    // Lambdas without captures convert to the plain function pointer in make. The cast inside each
    // one is needed for that: without it the lambda would return, say, DrawFilterAgent*, and the
    // conversion would not compile.
    struct Entry
    {
        const wchar* name;
        Objects::IClone* (*make)();
    };
    static const Entry entries[] = {
        {u"DrawFilterAgent", [] { return static_cast<Objects::IClone*>(new DrawFilterAgent()); }},
        {u"ShadowCastingFilterAgent",
         [] { return static_cast<Objects::IClone*>(new ShadowCastingFilterAgent()); }},
        {u"RealizeBoxAgent", [] { return static_cast<Objects::IClone*>(new RealizeBoxAgent()); }},
        {u"FrustumAgent", [] { return static_cast<Objects::IClone*>(new FrustumAgent()); }},
        {u"LODAgent", [] { return static_cast<Objects::IClone*>(new LODAgent()); }},
        {u"ImposterAgent", [] { return static_cast<Objects::IClone*>(new ImposterAgent()); }},
        {u"SwapAgent", [] { return static_cast<Objects::IClone*>(new SwapAgent()); }},
        {u"TextureAgent", [] { return static_cast<Objects::IClone*>(new TextureAgent()); }},
        {u"TextAgent", [] { return static_cast<Objects::IClone*>(new TextAgent()); }},
        {u"TransparencyAgent", [] { return static_cast<Objects::IClone*>(new TransparencyAgent()); }},
        {u"GatherAgent", [] { return static_cast<Objects::IClone*>(new GatherAgent()); }},
        {u"OutputAgent", [] { return static_cast<Objects::IClone*>(new OutputAgent()); }},
        {u"DebugRangeAgent", [] { return static_cast<Objects::IClone*>(new DebugRangeAgent()); }},
        {u"OcclusionAgent", [] { return static_cast<Objects::IClone*>(new OcclusionAgent()); }},
        {u"DrawAgent", [] { return static_cast<Objects::IClone*>(new DrawAgent()); }},
    };
    Objects::ClassFactory* factory = Objects::ObjModel::Factory();
    // The factory itself is asked, not a static flag, so a repeated call adds only names that are
    // not found, and make runs only for those.
    for (const Entry& e : entries)
        if (!factory->Find(Objects::Intern(e.name)))
            factory->AddObject(Objects::Intern(e.name), e.make());
}

// A pipeline whose agents are created by class name from a comma-separated
// list, as renderers and stages make them.
struct NamedPipeline
{
    APipeline pipeline;
    // One entry per name, in list order, as borrowed pointers: nothing here adds or releases a
    // reference.
    std::vector<AAgent*> agents;

    explicit NamedPipeline(const std::string& names)
    {
        RegisterStandardAgents();
        auto* list = new ListOfAgents();
        size_t start = 0;
        // For "LODAgent,DrawAgent" (18 characters) the first turn takes 0 to 8, the second 9 to
        // 18, and start becomes 19, which ends the loop. Because the test is <=, a trailing comma
        // gives one more, empty name. Spaces are not trimmed.
        while (start <= names.size())
        {
            size_t end = names.find(',', start);
            if (end == std::string::npos)
                end = names.size();
            // Widens character by character, which is right for ASCII names only.
            std::u16string name(names.begin() + long(start), names.begin() + long(end));
            AAgent* agent = nullptr;
            // A fatal assertion cannot be used in a constructor, so a failure is reported with the
            // name and parsing goes on. The entry is pushed either way, which keeps indices in
            // step with the names.
            EXPECT_TRUE(list->AddAgent(Objects::Intern(name.c_str()), &agent))
                << names.substr(start, end - start);
            agents.push_back(agent);
            start = end + 1;
        }
        pipeline.Agents(list);
    }
    // The index is not range-checked. The result is null when the agent at that place is not a T.
    template <class T> T* Agent(int i) const { return dynamic_cast<T*>(agents[size_t(i)]); }
    // Returns the first match in list order. Null entries are passed over, since dynamic_cast of
    // null gives null.
    template <class T> T* Find() const
    {
        for (AAgent* a : agents)
            if (T* t = dynamic_cast<T*>(a))
                return t;
        return nullptr;
    }
    void Run(ADrawContext& dc, Objects::IWorld* world) { pipeline.Run(dc, NewRootState(), world); }
};

// Nine of the fifteen registered agents, with the draw agent last. The two literals join into one
// string, so the comma closing the first piece must stay.
inline const char* kStandardList = "DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
                                   "SwapAgent,TextureAgent,TextAgent,DrawAgent";

// A camera at (0, 0, -10) looking at the origin, 90 degrees wide, near 1,
// far 50 (or an orthographic one 20 units wide).
inline void LookAtOrigin(ADrawContext& dc, bool orthographic = false)
{
    auto* view = new Objects::SharedMatrix(
        Objects::ADevMatrix::LookAtMatrix({0.0f, 0.0f, -10.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    // Both projections show the same part of the plane z = 0: at distance 10 a 90 degree view
    // reaches 10 * tan(45) = 10 to each side, and the orthographic one is 20 wide. Near and far
    // planes lie at z = -9 and z = 40.
    auto* projection = new Objects::SharedMatrix(
        orthographic ? Objects::ADevMatrix::ComputeOrthoProjection(20.0f, 20.0f, 1.0f, 50.0f, true)
                     : Objects::ADevMatrix::ComputeFOVProjection(1.5707964f, 1.0f, 1.0f, 50.0f, true));
    Objects::AutoPtr<Devices::ARenderCamera> camera =
        Objects::MakeShared<Devices::ARenderCamera>(view, projection);
    camera->Activate(dc);
    camera = nullptr;
}

// Geometry nodes of axis-aligned quads facing the camera, in world space.
struct QuadScene
{
    std::vector<ARenderNode*> nodes;

    ~QuadScene()
    {
        for (ARenderNode* n : nodes)
            n->ReleaseRef();
    }
    // A quad from (x0, y0) to (x1, y1) at depth z.
    GeometryNode* Add(float x0, float y0, float x1, float y1, float z, Devices::EffectInstance* effect,
                      GeometryNode* node = nullptr)
    {
        // A new node's single reference is detached for the destructor to release. A node passed
        // in is released there too, so the caller gives up one reference, and adding the same node
        // twice would release it twice.
        if (!node)
            node = Objects::MakeShared<GeometryNode>().Detach();
        // The corners run up the left side, across the top and down the right, and both triangles
        // share the diagonal 0-2. Swapping x0 and x1 would reverse the winding.
        const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
        Devices::IRenderGeom* mesh = DeviceTests::MakeMesh(
            Objects::EPRIMITIVE_TRIANGLELIST, {x0, y0, z, x0, y1, z, x1, y1, z, x1, y0, z}, quad);
        node->RenderItem(new Devices::RenderItem(effect, mesh));
        nodes.push_back(node);
        return node;
    }
    // The pointer and count are taken at the time of the call, so ask for the world after the last
    // Add, which may also move the vector's storage.
    ListWorld World() { return ListWorld(nodes.data(), 0, int(nodes.size())); }
};

// A solid effect instance on any device.
inline Devices::EffectInstance* SolidOn(Devices::AVirtualDevice& device, float r, float g, float b,
                                        float opacity = 1.0f)
{
    return DeviceTests::Solid(device, r, g, b, opacity);
}
} // namespace PipelineTests
