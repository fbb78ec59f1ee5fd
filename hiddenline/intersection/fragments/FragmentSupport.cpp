/*
 * Holds the steps that the bounding-box and creation fragments have in common. A run first calls
 * ReadRunInputs, then TakeRenderer to get the renderer it draws with, and exchanges boxes with
 * parameters through ReadBox and WriteBox. Failures go through Refuse, which warns and yields the
 * false that the run returns.
 */
#include "hiddenline/intersection/fragments/FragmentSupport.h"

#include <new>

#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/KString.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/plugins/ScriptPipeRenderer.h"

namespace Vyx::Graphics::IntersectionEdges::FragmentSupport
{
using Devices::AParameter;

// A missing parameter, one of another type or one without a value gives a default box. The six
// doubles 0, 0, 0, 2, 3, 4 are read as the corners (0, 0, 0) and (2, 3, 4).
Objects::SBox3 ReadBox(const AParameter* parameter)
{
    Objects::SBox3 box;
    if (!parameter || parameter->Type() != AParameter::eBox3 || !parameter->Value())
        return box;
    const auto* v = static_cast<const double*>(parameter->Value());
    box.mMin = {v[0], v[1], v[2]};
    box.mMax = {v[3], v[4], v[5]};
    box.mRadius = -1.0;
    return box;
}

void WriteBox(AParameter* parameter, const Objects::SBox3& box)
{
    if (!parameter || parameter->Type() != AParameter::eBox3 || !parameter->Value())
        return;
    auto* v = static_cast<double*>(parameter->Value());
    v[0] = box.mMin.x;
    v[1] = box.mMin.y;
    v[2] = box.mMin.z;
    v[3] = box.mMax.x;
    v[4] = box.mMax.y;
    v[5] = box.mMax.z;
    // The numbers were written straight into the value's memory, past the parameter's setters, so
    // the change has to be flagged by hand.
    MarkChanged(parameter);
}

// Null also when the set does not accept the parameter. The caller gets a borrowed pointer and
// must not release it.
AParameter* AddAgentParameter(Devices::AParameterSet& set, const wchar* name, int type)
{
    Objects::AutoPtr<AParameter> p = new (std::nothrow) AParameter(Objects::Intern(name), type);
    if (!p || !set.Add(p.Get()))
        return nullptr;
    p->Semantic(Objects::Intern(u"Stages"));
    return p.Get();
}

bool Refuse(const wchar* fragment, const wchar* reason)
{
    Devices::Sys::Warning(reason, fragment);
    return false;
}

// The pointer must have been a ScriptInterpreter pointer when it became void*, as the cast back
// does no check. On false, inputs may be partly filled. A missing "multiThreaded" input counts as
// false.
bool ReadRunInputs(const Devices::AFragment& fragment, void* interpreter, RunInputs& inputs)
{
    const wchar* name = fragment.Name() ? fragment.Name()->Text() : u"";
    inputs.context = interpreter ? static_cast<ScriptInterpreter*>(interpreter)->DrawContext() : nullptr;
    if (!inputs.context)
        return Refuse(name, u"The intersection-edge fragment runs without a draw context.");
    AParameter* world = fragment.EffectiveInput(Objects::Intern(u"world"));
    inputs.world = world ? world->AsWorld() : nullptr;
    AParameter* camera = fragment.EffectiveInput(Objects::Intern(u"camera"));
    inputs.camera = camera ? camera->AsCameraArray(0) : nullptr;
    AParameter* threaded = fragment.EffectiveInput(Objects::Intern(u"multiThreaded"));
    inputs.multiThreaded = threaded && threaded->AsBool();
    if (!inputs.world)
        return Refuse(name, u"The intersection-edge fragment has no world.");
    if (!inputs.camera)
        return Refuse(name, u"The intersection-edge fragment has no camera.");
    return true;
}

// A renderer from the input wins but is not stored in own, so the fragment returns to its own one
// when the input is cleared. The agent list is read just when own is created; later changes to
// that input do not rebuild it. The threading flag, in contrast, is written on each call, also to
// a renderer that was passed in. Null means that no renderer could be made, which the callers have
// to check.
Devices::ARenderer* TakeRenderer(const Devices::AFragment& fragment,
                                 Objects::AutoPtr<Devices::ARenderer>& own, const wchar* rendererInput,
                                 const wchar* agentsInput, const wchar* defaultAgents, bool multiThreaded)
{
    Devices::ARenderer* renderer = nullptr;
    if (AParameter* given = fragment.EffectiveInput(Objects::Intern(rendererInput)))
        if (Objects::ARefCounted* object = given->AsCountedObject())
            renderer =
                static_cast<Devices::ARenderer*>(object->GetInterface(Devices::ARenderer::InterfaceID()));
    if (!renderer)
    {
        if (!own)
        {
            AParameter* agents = fragment.EffectiveInput(Objects::Intern(agentsInput));
            const wchar* list = agents ? agents->AsString() : nullptr;
            Objects::UString* configuration = Objects::Intern(list && list[0] ? list : defaultAgents);
            own = new (std::nothrow) ScriptPipeRenderer(configuration);
            if (own)
                if (AParameter* style = own->GetParameter(Objects::Intern(u"UseStyleGraph")))
                    style->AsBool(false);
        }
        renderer = own.Get();
    }
    if (renderer)
        if (AParameter* threaded = renderer->GetParameter(Objects::Intern(u"MultiThreaded")))
            threaded->AsBool(multiThreaded);
    return renderer;
}

// Null for a fragment that has not made its renderer yet; the copy then makes one in its first
// run.
Devices::ARenderer* CloneRenderer(Devices::ARenderer* renderer)
{
    if (!renderer)
        return nullptr;
    Objects::IClone* copy = renderer->Clone();
    return copy ? dynamic_cast<Devices::ARenderer*>(copy) : nullptr;
}
} // namespace Vyx::Graphics::IntersectionEdges::FragmentSupport
