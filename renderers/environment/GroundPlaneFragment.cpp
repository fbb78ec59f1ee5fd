/*
 * Builds a plane node beneath a world and mirrors a camera in a plane, as two script fragments
 * that share the parameter helpers here. Each constructor declares inputs and outputs in a fixed
 * order and Run fetches them by index, so the two must change together. Run decides from the dirty
 * flags whether the earlier outputs still hold, clears the flags, builds into local holders and
 * sets the outputs last. The plane equation put out by the first has the form the second takes as
 * its reflection plane.
 */
#include "renderers/environment/GroundPlaneFragment.h"

#include <cmath>

#include "core/nodes/GroupNode.h"
#include "pipeline/lists/ARenderList.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/fragments/OutParameter.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/EffectCache.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/strings/UString.h"
#include "primitives/surfaces/base/SurfaceStyle.h"
#include "primitives/surfaces/planes/PlaneNode.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::AutoPtr;

namespace
{
constexpr uint32_t kShowSurface = 8;
constexpr uint32_t kShowWires = 4;

// Sets the default before the parameter joins the input list. When the allocation fails, the input
// is left out without an error.
template <class Set> void AddInput(Devices::AFragment& f, const char16_t* name, int type, const Set& setDefault)
{
    AutoPtr<Devices::InParameter> p = new (std::nothrow) Devices::InParameter(&f, Objects::Intern(name), type);
    if (!p)
        return;
    setDefault(*p);
    f.Inputs().Add(p.Get());
}

void Marked(AParameter& p)
{
    p.Flags(p.Flags() | AParameter::kFlagSetAndChanged);
}

void AddOutput(Devices::AFragment& f, const char16_t* name, int type)
{
    AutoPtr<Devices::OutParameter> p = new (std::nothrow) Devices::OutParameter(&f, Objects::Intern(name), type);
    if (p)
        f.Outputs().Add(p.Get());
}

Devices::AVirtualDevice* DeviceOf(void* interpreter)
{
    auto* running = static_cast<ScriptInterpreter*>(interpreter);
    Devices::ADrawContext* context = running ? running->DrawContext() : nullptr;
    return context ? context->VirtualDevice() : nullptr;
}
} // namespace

GroundPlaneFragment::GroundPlaneFragment()
{
    Name(Objects::Intern(u"VE_GroundPlane"));
    AddInput(*this, u"GroundPlaneAxis", AParameter::eInt, [](AParameter& p) { p.AsInt(1), Marked(p); });
    AddInput(*this, u"GroundPlaneOffset", AParameter::eFloat, [](AParameter& p) { p.AsFloat(0), Marked(p); });
    AddInput(*this, u"FlipGroundPlane", AParameter::eBool, [](AParameter& p) { p.AsBool(false), Marked(p); });
    // The world has no default, so Run answers false until a script supplies one.
    AddInput(*this, u"world", AParameter::eWorld, [](AParameter&) {});
    AddInput(*this, u"ShowSurface", AParameter::eBool, [](AParameter& p) { p.AsBool(true), Marked(p); });
    AddInput(*this, u"ShowWires", AParameter::eBool, [](AParameter& p) { p.AsBool(false), Marked(p); });
    AddInput(*this, u"XSegments", AParameter::eInt, [](AParameter& p) { p.AsInt(12), Marked(p); });
    AddInput(*this, u"YSegments", AParameter::eInt, [](AParameter& p) { p.AsInt(12), Marked(p); });
    AddOutput(*this, u"GroundPlane", AParameter::eWorld);
    AddOutput(*this, u"World", AParameter::eWorld);
    AddOutput(*this, u"Plane", AParameter::eFloat4);
}

bool GroundPlaneFragment::Run(void* interpreter)
{
    AParameter* planeOut = EffectiveOutput(0);
    AParameter* worldOut = EffectiveOutput(1);
    AParameter* equationOut = EffectiveOutput(2);
    AParameter* in[8];
    for (int i = 0; i < 8; ++i)
        in[i] = EffectiveInput(i);
    for (AParameter* p : in)
        if (!p)
            return false;
    if (!planeOut || !worldOut || !equationOut)
        return false;
    // An existing plane output marks a later build. It is redone only when one of the eight inputs
    // is dirty; otherwise the run succeeds with the old outputs.
    bool rebuild = false;
    if (planeOut->AsWorld())
    {
        bool dirty = false;
        for (AParameter* p : in)
            dirty = dirty || p->IsDirty();
        if (!dirty)
            return true;
        rebuild = true;
    }
    // Every build takes the inputs as they are now: a second run without a
    // change keeps the outputs.
    for (AParameter* p : in)
        p->IsDirty(false);
    // The remainder keeps its sign in C++: 4 wraps to axis 1 and -3 gives 0, but -1 stays -1 and
    // is refused below.
    const int axis = in[0]->AsInt() % 3;
    Objects::IWorld* world = in[3]->AsWorld();
    Devices::AVirtualDevice* device = DeviceOf(interpreter);
    if (axis < 0 || !world || !device)
        return false;
    const Objects::SBox3 box = world->WorldBox(0, 0);
    vec3<float> n{0, 0, 0};
    float* component = axis == 0 ? &n.x : (axis == 1 ? &n.y : &n.z);
    *component = in[2]->AsBool() ? 1.0f : -1.0f;
    float d;
    // The offset replaces the box position and is used as it is, without the sign of the normal.
    if (rebuild)
        d = in[1]->AsFloat();
    else
    {
        const double lo = axis == 0 ? box.mMin.x : (axis == 1 ? box.mMin.y : box.mMin.z);
        const double hi = axis == 0 ? box.mMax.x : (axis == 1 ? box.mMax.y : box.mMax.z);
        const double centre = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
        // centre - half is the low side of the box, and the sign of the normal turns it into a
        // distance along that normal. For y from -2 to 6 the centre is 2 and half is 4, so the low
        // side is -2; with the normal at -y, d becomes 2.
        d = float((centre - half) * double(*component));
    }

    AutoPtr<ARenderList> planeList = new (std::nothrow) ARenderList(nullptr, false);
    AutoPtr<ARenderList> worldList = new (std::nothrow) ARenderList(nullptr, false);
    AutoPtr<GroupNode> group = new (std::nothrow) GroupNode();
    AutoPtr<Objects::XPlane<float>> plane = new (std::nothrow) Objects::XPlane<float>(n, d);
    if (!planeList || !worldList || !group || !plane)
        return false;
    // The input world is wrapped in a group, and the plane is added beside that group instead of
    // into the world.
    group->World(world);
    worldList->Add(group.Get());
    plane->SamplingCountU(in[6]->AsInt());
    plane->SamplingCountV(in[7]->AsInt());
    AutoPtr<PlaneNode<float>> node = new (std::nothrow) PlaneNode<float>(plane.Get());
    Devices::ARenderEffect* effect = device->Caches().Effects().Acquire(Objects::Intern(u"Stock_BasicMaterial"));
    AutoPtr<SurfaceStyle> style =
        new (std::nothrow) SurfaceStyle(effect ? effect->NewInstance() : nullptr);
    if (!node || !style)
        return false;
    style->ViewType(kShowSurface, in[4]->AsBool());
    style->ViewType(kShowWires, in[5]->AsBool());
    node->SurfaceStyles(style.Get());
    planeList->Add(node.Get());
    worldList->Add(node.Get());
    // The outputs are set after the last step that can fail, so a failed build leaves the earlier
    // ones in place.
    planeOut->AsWorld(planeList.Get());
    worldOut->AsWorld(worldList.Get());
    // The equation is read back from the plane object rather than put together from n and d, so it
    // follows the plane's own sign for the last term.
    const vec4<float>& c = plane->Coefficients();
    equationOut->AsFloat4(c.x, c.y, c.z, c.w);
    return true;
}

ReflectCameraFragment::ReflectCameraFragment()
{
    Name(Objects::Intern(u"VE_ReflectCamera"));
    AddInput(*this, u"camera", AParameter::eCamera, [](AParameter&) {});
    AddInput(*this, u"reflectionPlane", AParameter::eFloat4, [](AParameter&) {});
    AddOutput(*this, u"ReflectedCamera", AParameter::eCamera);
}

bool ReflectCameraFragment::Run(void*)
{
    AParameter* out = EffectiveOutput(0);
    AParameter* cameraIn = EffectiveInput(0);
    AParameter* planeIn = EffectiveInput(1);
    if (!out || !cameraIn || !planeIn)
        return false;
    if (out->AsCamera() && !cameraIn->IsDirty() && !planeIn->IsDirty())
        return true;
    cameraIn->IsDirty(false);
    planeIn->IsDirty(false);
    Devices::IRenderCamera* held = cameraIn->AsCamera();
    auto* camera = held ? static_cast<Devices::ARenderCamera*>(held->GetInterface(Devices::ARenderCamera::InterfaceID()))
                        : nullptr;
    if (!camera)
        return false;
    const vec4<float> plane = planeIn->AsFloat4();
    const vec3<float> m{plane.x, plane.y, plane.z};
    auto dot = [](const vec3<float>& a, const vec3<float>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Reflects v by going back twice its distance k along m. For the plane y = 0, m is (0, 1, 0),
    // and a point at height 5 has k = 5 and lands at 5 - 10 = -5.
    auto mirror = [&](const vec3<float>& v, float k)
    { return vec3<float>{v.x - 2 * m.x * k, v.y - 2 * m.y * k, v.z - 2 * m.z * k}; };
    const vec3<float> p = camera->Position(), d = camera->Direction(), r = camera->Right();
    // Only the position takes plane.w into k: a direction has no place in space, so the plane's
    // shift must not affect it.
    const vec3<float> p2 = mirror(p, dot(p, m) + plane.w);
    const vec3<float> d2 = mirror(d, dot(d, m));
    const vec3<float> r2 = mirror(r, dot(r, m));
    // Up is the cross product of the mirrored direction and right, not the mirrored up of the
    // camera, because a fully reflected triple would have the opposite handedness. Direction (0,
    // 0, 1) and right (1, 0, 0) give up (0, 1, 0).
    const vec3<float> u2{d2.y * r2.z - d2.z * r2.y, d2.z * r2.x - d2.x * r2.z, d2.x * r2.y - d2.y * r2.x};
    AutoPtr<Objects::SharedMatrix> view =
        new (std::nothrow) Objects::SharedMatrix(Objects::ADevMatrix::ComputeViewMatrix(p2, d2, u2));
    AutoPtr<Devices::ARenderCamera> mirrored =
        view ? new (std::nothrow) Devices::ARenderCamera(view.Get(), camera->ProjectionMatrix()) : nullptr;
    if (!mirrored)
        return false;
    out->AsCamera(mirrored.Get());
    return true;
}
} // namespace Graphics
} // namespace Vyx
