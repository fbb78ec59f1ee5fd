// postprocess.png: the standard post-processing graph "BloomOverDOF" run by
// the script interpreter over a row of boxes receding from the camera. Its
// beauty and depth passes draw the world, a filtered copy gives the depth of
// field (sharp at the middle boxes, blurred near and far), the bright pass
// blooms the light boxes, and the debug composite shows the result with the
// intermediate buffers as thumbnails down its left side.

#include <cstdio>

#include "Example.h"

#include "core/bsp/BSPWorld.h"
#include "core/nodes/GeometryNode.h"
#include "platform/devices/drawing/RenderItem.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/TargetCache.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/standard/StdScriptFragments.h"

namespace Example
{
namespace
{
// The fragment of that name among a graph's fragments.
AFragment* Member(FragmentGraph& graph, const wchar* name)
{
    for (int i = 0; i < graph.FragmentCount(); ++i)
        if (graph.Fragment(i) && graph.Fragment(i)->Name() == Objects::Intern(name))
            return graph.Fragment(i);
    return nullptr;
}

bool SetInput(FragmentGraph& graph, const wchar* fragment, const wchar* input, auto&& set)
{
    AFragment* f = Member(graph, fragment);
    AParameter* p = f ? f->Input(Objects::Intern(input)) : nullptr;
    if (!p)
        return false;
    set(*p);
    return true;
}
} // namespace

Outcome DrawPostProcess(Host& host)
{
    VirtualDeviceGLCore* device = host.device;
    Graphics::CreateStdScriptFragments();
    Objects::AutoPtr<FragmentGraph> graph =
        dynamic_cast<FragmentGraph*>(Objects::ObjModel::Factory()->Create(Objects::Intern(u"BloomOverDOF")));
    if (!graph)
        return {false, "no standard graph BloomOverDOF"};

    // Boxes in two rows from near the camera to far away; every third one is
    // light enough for the bright pass.
    Objects::AutoPtr<Graphics::BSPWorld> world = Objects::MakeShared<Graphics::BSPWorld>();
    Objects::AutoPtr<SolidEffectInstance> solid = Solid(*device, {1, 1, 1}, eColorSourceVertices);
    // The light boxes glow: one colour, unshaded, above the bright pass's threshold.
    Objects::AutoPtr<SolidEffectInstance> lamp = Solid(*device, {1.0f, 0.95f, 0.7f}, eColorSourceInstance);
    if (!solid || !lamp)
        return {false, "Stock_Solid does not load"};
    // A dark ground and a far wall fill the view, so that the bright pass
    // sees only the light boxes.
    MeshMaker backdrop;
    backdrop.Quad({-30, 0, -6}, {30, 0, -6}, {30, 0, 40}, {-30, 0, 40}, {0.16f, 0.17f, 0.2f});
    backdrop.Quad({-40, -5, 40}, {40, -5, 40}, {40, 30, 40}, {-40, 30, 40}, {0.08f, 0.1f, 0.18f});
    std::vector<Objects::AutoPtr<Graphics::GeometryNode>> nodes;
    auto Add = [&](SimpleMesh* mesh, EffectInstance* effect) {
        Objects::AutoPtr<Graphics::GeometryNode> node = Objects::MakeShared<Graphics::GeometryNode>();
        node->RenderItem(new RenderItem(effect, mesh));
        nodes.push_back(node);
        return world->Add(node.Get());
    };
    bool added = Add(backdrop.Make(device), solid.Get());
    for (int i = 0; i < 12; ++i)
        for (int side = -1; side <= 1; side += 2)
        {
            const float z = 3.0f * float(i), x = 1.8f * float(side);
            const bool light = (i + (side > 0 ? 1 : 0)) % 3 == 0;
            const vec3<float> colour = light ? vec3<float>{1.0f, 0.97f, 0.85f}
                                             : vec3<float>{0.3f + 0.05f * float(i), 0.25f, 0.55f - 0.03f * float(i)};
            added &= Add(Box(device, {x - 0.6f, 0.0f, z - 0.6f}, {x + 0.6f, light ? 2.2f : 1.4f, z + 0.6f}, colour),
                         light ? static_cast<EffectInstance*>(lamp.Get()) : solid.Get());
        }
    if (!added)
        return {false, "a box was not added to the world"};

    const float zNear = 1.0f, zFar = 60.0f, focus = 14.0f;
    Objects::AutoPtr<ARenderCamera> camera = LookAt({0.0f, 2.4f, -6.0f}, {0.0f, 1.0f, 14.0f}, 0.8f,
                                                    float(host.width) / float(host.height), zNear, zFar);
    // The depth pass writes window depth; the focus is the depth of the boxes
    // `focus` units away, the blur complete a few units nearer or farther.
    auto WindowDepth = [&](float d) { return zFar * (d - zNear) / (d * (zFar - zNear)); };
    ATarget* final =
        device->Caches().Targets().AcquireTarget(host.width, host.height, Objects::EFORMAT_R8G8B8A8_UNORM);
    if (!final)
        return {false, "no target for the picture"};
    bool wired = true;
    for (const wchar* pass : {u"BeautyPass", u"ZPass"})
    {
        wired &= SetInput(*graph, pass, u"world", [&](AParameter& p) { p.AsWorld(world.Get()); });
        wired &= SetInput(*graph, pass, u"camera", [&](AParameter& p) { p.AsCamera(camera.Get()); });
    }
    wired &= SetInput(*graph, u"BeautyPass", u"final", [&](AParameter& p) { p.AsTarget(final); });
    wired &= SetInput(*graph, u"ZPass", u"refTarget", [&](AParameter& p) { p.AsTarget(final); });
    wired &= SetInput(*graph, u"DebugComposite", u"final", [&](AParameter& p) { p.AsTarget(final); });
    wired &= SetInput(*graph, u"ApplyDOF", u"centerOfFocus", [&](AParameter& p) { p.AsFloat(WindowDepth(focus)); });
    wired &= SetInput(*graph, u"ApplyDOF", u"depthOfFocus",
                      [&](AParameter& p) { p.AsFloat(WindowDepth(focus + 10.0f) - WindowDepth(focus)); });
    Outcome outcome{false, "the graph's inputs are not those of BloomOverDOF"};
    if (wired)
    {
        Objects::AutoPtr<ADrawContext> dc = new ADrawContext(device);
        Graphics::ScriptInterpreter interpreter(dc.Get(), Objects::EFORMAT_D24_UNORM_S8_UINT);
        device->BeginFrame(nullptr);
        device->BeginDraw();
        interpreter.BeginFrame();
        const bool ran = graph->Interpret(&interpreter) && !interpreter.LastError().mErrorFlag;
        interpreter.EndFrame();
        device->Submit(eSubmitFlush);
        device->EndDraw(false);
        device->EndFrame();
        const std::string error = OS::Utf16ToUtf8(interpreter.LastError().Message().TextData());
        interpreter.ReleaseAll();
        if (!ran)
            outcome = {false, "the graph did not run: " + error};
        else if (!SavePicture(host, "postprocess.png", final))
            outcome = {false, "postprocess.png could not be written"};
        else
            outcome = {true, "BloomOverDOF by the script interpreter: eight passes, bloom over depth of field"};
    }
    final->Release();
    return outcome;
}
} // namespace Example
