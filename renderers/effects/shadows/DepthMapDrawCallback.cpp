/*
 * Draws shadow-map depth for script-driven passes, including a mode that packs four cascades into
 * the quadrants of one target. Execute runs the script's commands: it swaps the draw context's
 * draw method, loads cascade cameras into a depth-map effect instance, and sets flags. Once
 * installed, DepthMapDraw runs per item and reads its geometry, effect instance and device from
 * the context, not from a callback object. The two halves meet in the effect instance: the
 * multiview switch set by a command decides whether an item is drawn once or once per cascade.
 */
#include "renderers/effects/shadows/DepthMapDrawCallback.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/BaseInstanceBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/effects/DepthMapEffectInstance.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInputElements.h"
#include "platform/devices/meshes/InstancedMesh.h"
#include "platform/devices/meshes/RenderGeom.h"
#include "platform/devices/schemes/GraphicScheme.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/math/SharedMatrix.h"
#include "renderers/effects/CallbackSupport.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::DepthMapEffectInstance;

namespace
{
// The cast is valid only because the interface id asked for belongs to the same type; another kind
// of instance gives null.
DepthMapEffectInstance* DepthInstance(Devices::EffectInstance* instance)
{
    return instance ? static_cast<DepthMapEffectInstance*>(
                          instance->GetInterface(DepthMapEffectInstance::InterfaceID()))
                    : nullptr;
}

// Does the same for a script variable, going through its counted object, so a variable holding
// something else also gives null.
DepthMapEffectInstance* DepthInstanceOf(AParameter* variable)
{
    if (!variable)
        return nullptr;
    Objects::ARefCounted* held = variable->AsCountedObject();
    return held ? static_cast<DepthMapEffectInstance*>(held->GetInterface(DepthMapEffectInstance::InterfaceID()))
                : nullptr;
}

void DrawPasses(Devices::ADrawContext& context, Devices::AVirtualDevice& device,
                const Devices::EffectInstance& instance, Devices::IRenderGeom& geometry)
{
    // A count of zero means nothing was begun, so EndEffect is then left out. A single pass that
    // fails to begin is skipped and the others still draw.
    const int passes = device.BeginEffect(context, instance);
    for (int p = 0; p < passes; ++p)
        if (device.BeginPass(context, instance, p))
            geometry.Draw(context, 0);
    if (passes > 0)
        device.EndEffect();
}

// All passes of the instance, once, or with the four-cascade multiview on
// once per cascade into the cascade's quadrant of the bound target.
void DrawAll(Devices::ADrawContext& context, Devices::AVirtualDevice& device, DepthMapEffectInstance& drawn,
             Devices::IRenderGeom& geometry)
{
    if (!drawn.IsCSM4MVEnabled())
    {
        DrawPasses(context, device, drawn, geometry);
        return;
    }
    // The quadrants replace the device's viewport, so the old one is kept for the end of the loop.
    float saved[4];
    device.GetViewport(saved);
    // A depth-only pass may have no colour target, so the size then comes from the depth-stencil.
    // With neither bound the size is 0 by 0.
    Devices::ATarget* target = device.BoundTarget(0) ? device.BoundTarget(0) : device.BoundDepthStencil();
    const int width = target ? target->Width() : 0, height = target ? target->Height() : 0;
    for (int cascade = 0; cascade < DepthMapEffectInstance::kCascadeCount; ++cascade)
    {
        float quadrant[4];
        DepthMapEffectInstance::CSM4MVViewport(cascade, width, height, quadrant);
        device.Viewport(quadrant);
        // The cascade is chosen before DrawPasses hands the instance to the device, so that each
        // round draws with its own cascade.
        drawn.CSM4MVCascade(cascade);
        DrawPasses(context, device, drawn, geometry);
    }
    // Leaves the instance on cascade 0 and the viewport as it was, so the next item starts from
    // the same state.
    drawn.CSM4MVCascade(0);
    device.Viewport(saved);
}

// Routes the four matrix fields of an instanced mesh's instances (from the
// instance buffer's matrix field on, the first when it names none) to the
// effect's four per-instance transform inputs; false when the effect has
// none or the instances hold no four fields there.
bool RouteInstanceMatrix(Devices::InstancedMesh& mesh, const Devices::EffectInstance& instance)
{
    Devices::ARenderEffect* effect = instance.Effect();
    Devices::BaseInstanceBuffer* instances = mesh.InstanceBuffer();
    Devices::AVertexFormat* own = instances ? instances->VertexFormat() : nullptr;
    const int first = effect ? Devices::FindInputElement(*effect, Devices::eInputElementInstanceTransform) : -1;
    if (first < 0 || !own)
        return false;
    const std::vector<Devices::EffectInputElement> inputs = Devices::EffectInputElements(*effect);
    const int field = std::max(instances->GetMatrixFieldIndex(), 0);
    // Both ranges must fit whole. With four rows and a matrix starting at field 2, for example,
    // the instance format needs at least 6 fields.
    if (field + Devices::kInstanceTransformRows > own->FieldCount() ||
        first + Devices::kInstanceTransformRows > int(inputs.size()))
        return false;
    // A separate format is built, so the instance buffer's own format keeps its usages for other
    // effects.
    Objects::AutoPtr<Devices::AVertexFormat> format = Objects::MakeShared<Devices::AVertexFormat>();
    if (!format)
        return false;
    for (int r = 0; r < Devices::kInstanceTransformRows; ++r)
    {
        // The copied field keeps its remaining layout; only usage and usage index are taken from
        // the effect's input, row by row.
        Devices::VertexField f = own->Field(field + r);
        f.usage = inputs[size_t(first + r)].usage;
        f.usageIndex = inputs[size_t(first + r)].usageIndex;
        f.name = nullptr;
        format->AddField(f);
    }
    // The override has to be in place before UpdateFormat, which makes the mesh take it up.
    mesh.OverrideInstanceFormat(format.Get());
    return mesh.UpdateFormat();
}
} // namespace

DepthMapDrawCallback::DepthMapDrawCallback()
{
    Name(Objects::Intern(u"DepthMapDrawCallback"));
}

// mSaved is left to its default, so a restore on a fresh copy installs null instead of a method
// that another object saved.
DepthMapDrawCallback::DepthMapDrawCallback(const DepthMapDrawCallback& other) : AScriptCallback(other) {}

DepthMapDrawCallback& DepthMapDrawCallback::operator=(const DepthMapDrawCallback& other)
{
    AScriptCallback::operator=(other);
    mSaved = other.mSaved;
    return *this;
}

bool DepthMapDrawCallback::Execute(ScriptInterpreter* interpreter, Objects::UString* arg0, Objects::UString* arg1,
                                   Objects::UString* arg2)
{
    static Objects::UString* const kOverride = Objects::Intern(u"OverrideDrawMethod");
    static Objects::UString* const kRestore = Objects::Intern(u"RestoreDrawMethod");
    static Objects::UString* const kPrepare = Objects::Intern(u"PrepareCSM4Multiview");
    static Objects::UString* const kRestoreMV = Objects::Intern(u"RestoreCSM4Multiview");
    static Objects::UString* const kMask = Objects::Intern(u"UpdateCSM4Mask");
    // The command is compared by pointer with the interned words, so it has to be an interned
    // string as well.
    Objects::UString* command = CallbackSupport::Command(interpreter, arg0);
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    if (command == kOverride && dc)
    {
        // Nested overrides each keep what they replaced, so the real draw
        // method comes back with the last restore.
        try
        {
            // Saving comes before installing: if the vector can't grow, the current method stays
            // in place. Overriding twice over method M saves M, then DepthMapDraw; the first
            // restore gives DepthMapDraw back and the second gives M.
            mSaved.push_back(dc->OverrideDrawMethod());
        }
        catch (...)
        {
            return false;
        }
        dc->OverrideDrawMethod(&DepthMapDraw);
        return true;
    }
    if (command == kRestore && dc)
    {
        // Reads the last entry before it is popped. With nothing saved this passes null.
        dc->OverrideDrawMethod(SavedDrawMethod());
        if (!mSaved.empty())
            mSaved.pop_back();
        return true;
    }
    if (command == kPrepare && interpreter)
    {
        AParameter* cameras = CallbackSupport::Variable(interpreter, arg1);
        DepthMapEffectInstance* instance = DepthInstanceOf(CallbackSupport::Variable(interpreter, arg2));
        if (!cameras || !instance || cameras->ArraySize() < DepthMapEffectInstance::kCascadeCount)
            return false;
        // Everything is gathered in local arrays first, so a missing fourth camera returns false
        // before the instance or the viewports are touched.
        Objects::ADevMatrix views[4], viewProjections[4];
        vec2<float> ranges[4];
        for (int i = 0; i < DepthMapEffectInstance::kCascadeCount; ++i)
        {
            Devices::IRenderCamera* held = cameras->AsCameraArray(i);
            auto* camera = held ? dynamic_cast<Devices::ARenderCamera*>(held) : nullptr;
            if (!camera)
                return false;
            if (camera->ViewMatrix())
                views[i] = camera->ViewMatrix()->Matrix();
            const Objects::ADevMatrix projection =
                camera->ProjectionMatrix() ? camera->ProjectionMatrix()->Matrix() : Objects::ADevMatrix();
            // View comes first, then projection; a camera lacking either matrix contributes a
            // default-constructed one.
            viewProjections[i] = Objects::ADevMatrix::Multiply(views[i], projection);
            ranges[i] = {camera->NearClip(), camera->FarClip()};
        }
        instance->CSM4MVViewMatrices(views);
        instance->CSM4MVViewProjMatrices(viewProjections);
        if (instance->Type() == 1)
            instance->Ranges(ranges);
        // From here on DrawAll takes its cascade loop for this instance, until
        // RestoreCSM4Multiview switches it off.
        instance->EnableCSM4MV(true);
        Objects::Box3 quadrants[4];
        for (int i = 0; i < 4; ++i)
        {
            // Bit 0 of the index picks the column and bit 1 the row, in fractions of the target:
            // index 2 starts at (0, 0.5), index 3 covers (0.5, 0.5) to (1, 1).
            const float x = (i & 1) ? 0.5f : 0.0f, y = (i & 2) ? 0.5f : 0.0f;
            quadrants[i] = Objects::Box3({x, y, 0.0f}, {x + 0.5f, y + 0.5f, 1.0f});
        }
        interpreter->SetViewports(quadrants, 4, true);
        return true;
    }
    if (command == kRestoreMV && interpreter)
    {
        // The viewports are dropped even when arg1 names no depth-map instance, and the command
        // still succeeds.
        interpreter->SetViewports(nullptr, 0, true);
        if (DepthMapEffectInstance* instance = DepthInstanceOf(CallbackSupport::Variable(interpreter, arg1)))
            instance->EnableCSM4MV(false);
        return true;
    }
    if (command == kMask && interpreter)
    {
        AParameter* mask = CallbackSupport::Variable(interpreter, Objects::Intern(u"@cascadeMask"), AParameter::eInt4);
        // Without a mask variable all four components count as 0, so all four update flags become
        // false.
        const vec4<int> m = mask ? mask->AsInt4() : vec4<int>{0, 0, 0, 0};
        const int values[4] = {m.x, m.y, m.z, m.w};
        const wchar* names[4] = {u"update0", u"update1", u"update2", u"update3"};
        for (int i = 0; i < 4; ++i)
            CallbackSupport::WriteBool(CallbackSupport::Variable(interpreter, Objects::Intern(names[i])),
                                       values[i] != 0);
        return true;
    }
    // Known commands also end here when the interpreter or draw context they need is null.
    Devices::Sys::Warning(u"Bad ShadowMap call back command.");
    return false;
}

void DepthMapDrawCallback::DepthMapDraw(Devices::ADrawContext& context)
{
    Devices::IRenderGeom* geometry = context.ActiveGeometry();
    Devices::EffectInstance* active = context.ActiveEffectInstance();
    DepthMapEffectInstance* depth = DepthInstance(active);
    Devices::AVirtualDevice* device = context.VirtualDevice();
    if (!geometry || !depth || !device)
        return;
    // An instanced mesh draws through the instanced variant of the instance
    // (a clone, for this draw only), its four per-instance matrix rows routed
    // to the effect's transform inputs while it draws.
    Objects::AutoPtr<DepthMapEffectInstance> instanced;
    auto* mesh =
        static_cast<Devices::InstancedMesh*>(geometry->GetInterface(Devices::InstancedMesh::InterfaceID()));
    if (mesh && !depth->InstancedFlag())
    {
        // The active instance is shared with the items drawn after this one, so the instanced flag
        // is set on a copy. The item is not drawn if the copy refuses the flag.
        Objects::IClone* copy = depth->Clone();
        instanced = copy ? dynamic_cast<DepthMapEffectInstance*>(copy) : nullptr;
        if (!instanced || !instanced->InstancedFlag(true))
            return;
        // The result is not needed: when the effect has no transform inputs, the mesh keeps its
        // format and is still drawn.
        RouteInstanceMatrix(*mesh, *instanced);
    }
    // The scheme's composition key is brought up to date for what this
    // pass draws with. It is not cleared first: a cleared key would count
    // as a new composition at every item.
    if (Devices::GraphicScheme* scheme = context.ActiveGraphicScheme())
        scheme->UpdateCompositeKey(device->FrameNumber());
    DrawAll(context, *device, instanced ? *instanced : *depth, *geometry);
    // The override lives in the mesh, not in the cloned instance, so it would outlast this draw
    // and reach the next effect that uses the mesh. Clearing it takes effect through UpdateFormat.
    if (mesh)
    {
        mesh->OverrideInstanceFormat(nullptr);
        mesh->UpdateFormat();
    }
}
} // namespace Graphics
} // namespace Vyx
