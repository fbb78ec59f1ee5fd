/*
 * Gives script callbacks one way to turn operand names into values and to write values back.
 * Lookups go through the interpreter's FindParam, and the typed readers build on Variable, which
 * passes a missing interpreter, name or variable on as null, so calls can be chained without
 * checks in between. The effect setters take plain text, intern it and search the instance's
 * parameter list.
 */
#include "renderers/effects/CallbackSupport.h"

#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
namespace CallbackSupport
{
using Devices::AParameter;

AParameter* Variable(ScriptInterpreter* interpreter, Objects::UString* name)
{
    return interpreter && name ? interpreter->FindParam(name) : nullptr;
}

// The type must match exactly and nothing is converted: a float variable asked for as an int gives
// null.
AParameter* Variable(ScriptInterpreter* interpreter, Objects::UString* name, int type)
{
    AParameter* p = Variable(interpreter, name);
    return p && p->Type() == type ? p : nullptr;
}

// Resolves one level only. If word is "mode" and that string variable holds "sort", the result is
// the interned "sort", which is not looked up in turn.
Objects::UString* Command(ScriptInterpreter* interpreter, Objects::UString* word)
{
    AParameter* p = Variable(interpreter, word, AParameter::eString);
    return p && p->AsString() ? Objects::Intern(p->AsString()) : word;
}

// A variable wins over a literal. A name whose variable has another type is still tried as a
// number.
bool IntOperand(ScriptInterpreter* interpreter, Objects::UString* text, int& value)
{
    if (AParameter* p = Variable(interpreter, text, AParameter::eInt))
    {
        value = p->AsInt();
        return true;
    }
    return text && ScriptInterpreter::ConvertInt(text->Text(), &value);
}

TraversalStateList* ListOf(AParameter* variable)
{
    Objects::ARefCounted* held = variable ? variable->AsCountedObject() : nullptr;
    return held ? static_cast<TraversalStateList*>(held->GetInterface(TraversalStateList::InterfaceID())) : nullptr;
}

Devices::ARenderCamera* CameraOf(AParameter* variable)
{
    Devices::IRenderCamera* camera = variable ? variable->AsCameraArray(0) : nullptr;
    return camera ? dynamic_cast<Devices::ARenderCamera*>(camera) : nullptr;
}

Devices::ATarget* TargetOf(AParameter* variable)
{
    return variable ? variable->AsTarget() : nullptr;
}

Devices::GraphicScheme* Scheme(ScriptInterpreter* interpreter)
{
    Devices::ADrawContext* dc = interpreter ? interpreter->DrawContext() : nullptr;
    return dc ? dc->ActiveGraphicScheme() : nullptr;
}

void WriteBool(AParameter* variable, bool value)
{
    if (!variable || variable->Type() != AParameter::eBool)
        return;
    variable->AsBool(value);
    variable->MarkSet();
}

// Names are compared as pointers, so the name must be interned; equal text in another object would
// not match. Empty entries are skipped and the first match wins.
int ParameterIndex(const Devices::EffectInstance& instance, Objects::UString* name)
{
    const Devices::AParameterSet& set = instance.Parameters();
    for (int i = 0; i < set.Count(); ++i)
        if (set[i] && set[i]->Name() == name)
            return i;
    return -1;
}

namespace
{
// Interning first is what makes the pointer comparison in ParameterIndex work for plain text.
AParameter* Named(Devices::EffectInstance& instance, const wchar* name)
{
    const int i = ParameterIndex(instance, Objects::Intern(name));
    return i >= 0 ? instance.Parameters()[i] : nullptr;
}
} // namespace

void SetInt(Devices::EffectInstance& instance, const wchar* name, int value)
{
    if (AParameter* p = Named(instance, name))
        p->AsInt(value);
}

void SetInt3(Devices::EffectInstance& instance, const wchar* name, const vec3<int>& value)
{
    if (AParameter* p = Named(instance, name))
        p->AsInt3(value.x, value.y, value.z);
}

void SetFloat4(Devices::EffectInstance& instance, const wchar* name, const vec4<float>& value)
{
    if (AParameter* p = Named(instance, name))
        p->AsFloat4(value.x, value.y, value.z, value.w);
}

void SetObject(Devices::EffectInstance& instance, const wchar* name, Objects::ARefCounted* value)
{
    if (AParameter* p = Named(instance, name))
        p->AsCountedObject(value);
}
} // namespace CallbackSupport
} // namespace Graphics
} // namespace Vyx
