// Script variables: scopes and name resolution, dotted properties, creation
// (Declare, AddNewParam), assignment, and the typed readers of operands.

#include <cstring>
#include <vector>

#include "pipeline/lists/TraversalStateList.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/AliasParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/fragments/InParameter.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptNames.h"
#include "script/interpreter/ScriptStateSetter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using Objects::KString;
using Objects::UString;

namespace
{
// A name shorter than the prefix fails at its closing zero, which differs from the prefix
// character, so nothing is read past the end. A null name starts with nothing.
bool StartsWith(const UString* name, const wchar* prefix)
{
    if (!name)
        return false;
    const wchar* t = name->Text();
    for (; *prefix; ++prefix, ++t)
        if (*t != *prefix)
            return false;
    return true;
}

bool Contains(const UString* name, wchar c)
{
    // The name must not be null here, unlike in StartsWith.
    for (const wchar* t = name->Text(); *t; ++t)
        if (*t == c)
            return true;
    return false;
}

ScriptFragment* AsScript(AFragment* fragment)
{
    return fragment ? static_cast<ScriptFragment*>(fragment->GetInterface(ScriptFragment::InterfaceID()))
                    : nullptr;
}

void Warn(const wchar* text)
{
    Devices::Sys::Warning(text, nullptr);
}

// The raw inline value of a parameter, as `count` elements of T (zeros past its storage).
template <class T> void ReadRaw(const AParameter* p, T* out, int count)
{
    // Zeroing first means that a missing value or short storage leaves zeros and not random
    // memory. A float2 of 1, 2 read as four floats gives 1, 2, 0, 0. Bytes are copied without
    // conversion, so T must suit the parameter's type.
    std::memset(out, 0, sizeof(T) * size_t(count));
    if (!p || !p->Value())
        return;
    size_t bytes = sizeof(T) * size_t(count);
    if (bytes > p->ValueSize())
        bytes = p->ValueSize();
    std::memcpy(out, p->Value(), bytes);
}

template <class T> void WriteRaw(AParameter* p, const T* values, int count)
{
    if (!p || !p->Value())
        return;
    // The copy is cut to the parameter's storage, so a larger count cannot write past it.
    size_t bytes = sizeof(T) * size_t(count);
    if (bytes > p->ValueSize())
        bytes = p->ValueSize();
    std::memcpy(p->Value(), values, bytes);
    // The bytes were written past the typed setters, so the parameter has to be marked as set by
    // hand.
    p->MarkSet();
}

void Matrix(AParameter* p, const Objects::ADevMatrix& m)
{
    p->AsMatrix(m.Data());
}

Devices::ARenderCamera* CameraOf(AParameter* base)
{
    // For an array of cameras the first one stands for the whole. A camera that is not an
    // ARenderCamera gives null, which the caller treats as no camera.
    Devices::IRenderCamera* camera = base->ArraySize() != 0 ? base->AsCameraArray(0) : base->AsCamera();
    return camera ? static_cast<Devices::ARenderCamera*>(
                        camera->GetInterface(Devices::ARenderCamera::InterfaceID()))
                  : nullptr;
}
} // namespace

bool ScriptInterpreter::IsGlobalParameter(const UString* name)
{
    return StartsWith(name, u"::");
}

// Locals belong to the current script fragment, so there are none when no fragment is current or
// it is not a script. Callers have to test for null.
Devices::AParameterSet* ScriptInterpreter::Locals()
{
    ScriptFragment* script = AsScript(CurrentFragment());
    return script ? &script->Locals() : nullptr;
}

// Splits a name once and remembers the result under the name's pointer, so later lookups skip the
// text work. For "@Color.size" the search text is "Color.size", the base "Color", the property
// "size" and the base with prefix "@Color". The name must not be null.
const ScriptInterpreter::NameParts& ScriptInterpreter::PartsOf(UString* name)
{
    auto found = mNameParts.find(name);
    if (found != mNameParts.end())
        return found->second;
    NameParts parts;
    parts.global = IsGlobalParameter(name);
    parts.fragmentPort = StartsWith(name, u"@");
    const wchar* text = name->Text();
    parts.search = parts.fragmentPort ? Objects::Intern(text + 1) : name;
    if (Contains(parts.search, u'.'))
    {
        parts.dotted = true;
        // A text such as "0.5" has a dot but is a number. It is remembered as dotted and not
        // valid, which makes FindParam refuse it at once.
        parts.valid = ConvertDotName(parts.search->Text(), parts.base, parts.property);
        if (parts.valid && parts.fragmentPort)
        {
            // The port name without "@", and the whole base for the unprefixed reading.
            parts.baseWithPrefix = Objects::Intern(KString(u"@") + KString(parts.base));
        }
    }
    else
        parts.base = parts.search;
    try
    {
        return mNameParts.emplace(name, parts).first->second;
    }
    catch (...)
    {
        // Out of memory: the name is worked out again on its next lookup.
        mScratchParts = parts;
        // This reference points to a single shared slot, so its content lasts only until the next
        // name that cannot be stored.
        return mScratchParts;
    }
}

// Finds the variable a name stands for, or null. A global is looked up by its full name first, an
// "@" name among the ports of the current fragment, and anything else among the locals. A dotted
// name then goes on to FindPropertyOfParam. Many commands read null as a sign that the text is a
// literal.
AParameter* ScriptInterpreter::FindParam(UString* name)
{
    if (!name)
        return nullptr;
    const NameParts& parts = PartsOf(name);
    // The whole name is tried before it is split, so a global whose own name contains a dot wins
    // over a property. If it misses, "::Main.size" is read below as the property "size" of
    // "::Main".
    if (parts.global)
        if (AParameter* p = mGlobals[name])
            return p;
    if (parts.dotted && !parts.valid)
        return nullptr;

    AFragment* current = CurrentFragment();
    AParameter* found = nullptr;
    if (parts.fragmentPort && current)
    {
        // Inputs come before outputs, so an input hides an output of the same name.
        found = current->FindInputFromName(parts.base);
        if (!found)
            found = current->FindOutputFromName(parts.base);
    }
    else if (parts.dotted && IsGlobalParameter(parts.base))
        found = mGlobals[parts.base];
    else
    {
        // An "@" name without a current fragment is looked up as it is.
        UString* key = parts.fragmentPort ? (parts.dotted ? parts.baseWithPrefix : name) : parts.base;
        Devices::AParameterSet* locals = Locals();
        // Names that reach this point live in a script's local set, so without a current script
        // fragment the search ends here.
        if (!current || !locals)
            return nullptr;
        // An alias is replaced by the parameter it stands for, one step deep. An alias that stands
        // for nothing yet is returned itself.
        found = (*locals)[key];
        if (found)
            if (auto* alias = static_cast<Devices::AliasParameter*>(
                    found->GetInterface(Devices::AliasParameter::InterfaceID())))
                if (alias->Aliased())
                    found = alias->Aliased();
    }
    if (!found)
        return nullptr;
    return parts.dotted ? FindPropertyOfParam(found, parts.property) : found;
}

// Computes a property of a camera, target or texture and returns it as a parameter kept in
// mProperties. The value is worked out again on each call, into the same object for the same
// dotted name. A caller that needs an older value must copy it, and writing to the result does not
// change the base.
AParameter* ScriptInterpreter::FindPropertyOfParam(AParameter* base, UString* property)
{
    if (!base || !property)
        return nullptr;
    const wchar* p = property->Text();
    auto is = [&](const wchar* text) { return OS::wcscmp(p, text) == 0; };

    // Stays -1 when the base has no such property, and the lookup then fails before anything is
    // created.
    int code = -1;
    const int type = base->Type();
    if (type == AParameter::eCamera)
    {
        if (is(u"WorldMatrix") || is(u"ViewMatrix") || is(u"ProjectionMatrix") ||
            is(u"ViewProjectionMatrix") || is(u"InvViewMatrix") || is(u"InvTransposeViewMatrix") ||
            is(u"InvProjectionMatrix"))
            code = AParameter::eMatrix;
        else if (is(u"PerspectiveFlag"))
            code = AParameter::eBool;
        else if (is(u"Range"))
            code = AParameter::eFloat2;
        else if (is(u"Position"))
            code = AParameter::eFloat3;
    }
    else if (type == AParameter::eTarget || type == AParameter::eTexture)
    {
        // The sample count exists for targets only. Both values are eIntCode, the type
        // AcquireTarget accepts for its format and msaa arguments.
        if (is(u"format") || (type == AParameter::eTarget && is(u"NumMSAASamples")))
            code = AParameter::eIntCode;
        else if (is(u"size"))
            code = AParameter::eFloat2;
        else if (is(u"width") || is(u"height"))
            code = AParameter::eInt;
    }
    if (code < 0)
        return nullptr;

    // The key uses the base's own name, not the script's spelling, so a property reached through
    // an alias is stored under the name of the aliased parameter.
    UString* dotted = Objects::Intern(KString(base->Name()) + u"." + KString(property));
    AParameter* result = mProperties[dotted];
    if (!result)
    {
        // The type is fixed when the entry is made. That holds for later calls, because a property
        // name leads to the same type whichever kind of base it is asked of.
        Objects::AutoPtr<AParameter> fresh = new AParameter(dotted, code);
        if (!fresh || !mProperties.Add(fresh.Get()))
            return nullptr;
        result = fresh.Get();
    }

    if (type == AParameter::eCamera)
    {
        Devices::ARenderCamera* camera = CameraOf(base);
        // Both matrices stay as constructed when there is no camera or it lacks that matrix. The
        // properties are still filled in, so the lookup itself does not fail.
        Objects::ADevMatrix view, projection;
        if (camera)
        {
            if (camera->ViewMatrix())
                view = camera->ViewMatrix()->Matrix();
            if (camera->ProjectionMatrix())
                projection = camera->ProjectionMatrix()->Matrix();
        }
        // The world matrix of a camera is the inverse of its view matrix, so both names give the
        // same result.
        if (is(u"WorldMatrix") || is(u"InvViewMatrix"))
            Matrix(result, Objects::ADevMatrix::Invert(view));
        else if (is(u"ViewMatrix"))
            Matrix(result, view);
        else if (is(u"ProjectionMatrix"))
            Matrix(result, projection);
        else if (is(u"ViewProjectionMatrix"))
            Matrix(result, Objects::ADevMatrix::Multiply(view, projection));
        else if (is(u"InvTransposeViewMatrix"))
        {
            Objects::ADevMatrix t;
            t.SetTranspose(Objects::ADevMatrix::Invert(view));
            Matrix(result, t);
        }
        else if (is(u"InvProjectionMatrix"))
            Matrix(result, Objects::ADevMatrix::Invert(projection));
        else if (is(u"PerspectiveFlag"))
            result->AsBool(camera && camera->IsPerspective());
        else if (is(u"Range"))
            result->AsFloat2(camera ? camera->NearClip() : 0.0f, camera ? camera->FarClip() : 0.0f);
        else if (is(u"Position"))
        {
            // Without a camera the position is the origin, just as the range is 0, 0 and the
            // perspective flag false.
            const vec3<float> position = camera ? camera->Position() : vec3<float>{0, 0, 0};
            result->AsFloat3(position.x, position.y, position.z);
        }
        return result;
    }

    // Targets and textures: the size and format of the target, or of the
    // texture's image; 512 x 512 in format 52 when there is none.
    int width = 512, height = 512, format = Objects::EFORMAT_B8G8R8A8_UNORM, samples = 1;
    // An empty target variable keeps the defaults above. The sample count is read only here, as
    // textures have no such property.
    if (type == AParameter::eTarget)
    {
        if (Devices::ATarget* target = base->AsTarget())
        {
            width = target->Width();
            height = target->Height();
            format = target->Format();
            samples = target->SampleCount();
        }
    }
    else if (Devices::TextureInstance* texture = base->AsTexture())
    {
        Devices::ARenderTexture* image = texture->TheTexture();
        auto* simple = image ? static_cast<Devices::ASimpleTexture*>(
                                   image->GetInterface(Devices::ASimpleTexture::InterfaceID()))
                             : nullptr;
        if (simple)
        {
            width = simple->Width();
            height = simple->Height();
            format = simple->Format();
        }
        else if (Devices::ATarget* target = texture->Target())
        {
            width = target->Width();
            height = target->Height();
            format = target->Format();
        }
    }
    // The last branch can only be "height", because names other than these five were turned away
    // when code was chosen.
    if (is(u"format"))
        result->AsInt(format);
    else if (is(u"NumMSAASamples"))
        result->AsInt(samples);
    else if (is(u"size"))
        result->AsFloat2(float(width), float(height));
    else if (is(u"width"))
        result->AsInt(width);
    else
        result->AsInt(height);
    return result;
}

// Splits a dotted name into its first two parts; anything after a second dot is ignored, so
// "a.b.c" gives "a" and "b". On false, base and property are left untouched.
bool ScriptInterpreter::ConvertDotName(const wchar* text, UString*& base, UString*& property)
{
    if (!text)
        return false;
    const KString all(text);
    const KString first = all.GetToken(0, u".");
    bool digitsOnly = true;
    for (int i = 0; i < first.Length(); ++i)
        if (first[i] < u'0' || first[i] > u'9')
            digitsOnly = false;
    // A first part made only of digits marks a number such as "0.5" or "12.25". An empty first
    // part is refused too, because the loop then never clears the flag.
    if (digitsOnly)
        return false;
    base = Objects::Intern(first);
    property = Objects::Intern(all.GetToken(1, u"."));
    return true;
}

// Creates a variable in the global set for "::" names and otherwise in the locals of the current
// script. If the name is taken, the result is the existing variable or null, as allowExisting
// says. The existing one may have another type, which is not checked here.
AParameter* ScriptInterpreter::AddNewParam(UString* name, AParameter::EType type, bool allowExisting)
{
    if (!name)
        return nullptr;
    Devices::AParameterSet* set = nullptr;
    AFragment* owner = nullptr;
    if (IsGlobalParameter(name))
        set = &mGlobals;
    else
    {
        owner = CurrentFragment();
        set = Locals();
        if (!set)
            return nullptr;
    }
    if (AParameter* existing = (*set)[name])
        return allowExisting ? existing : nullptr;
    Objects::AutoPtr<AParameter> fresh;
    // A local target is made as a fragment parameter so that it knows its owner; AssignTarget
    // reads that parent when it shares a target.
    if (owner && type == AParameter::eTarget)
        fresh = new Devices::AFragmentParameter(owner, name, type);
    else
        fresh = new AParameter(name, type);
    if (!fresh || !set->Add(fresh.Get()))
        return nullptr;
    // The plain pointer stays valid after fresh has gone because the set holds the variable now.
    return fresh.Get();
}

namespace
{
int DeclaredType(const UString* type)
{
    // A missing type and an unknown type name both give eUntyped, and neither is reported here.
    if (!type)
        return AParameter::eUntyped;
    const wchar* t = type->Text();
    auto is = [&](const wchar* text) { return OS::wcscmp(t, text) == 0; };
    if (is(u"bool"))
        return AParameter::eBool;
    if (is(u"int"))
        return AParameter::eInt;
    // The integer vectors are stored as float vectors, so a variable declared "int2" is an eFloat2
    // and takes values like one.
    if (is(u"int2") || is(u"float2"))
        return AParameter::eFloat2;
    if (is(u"int3") || is(u"float3"))
        return AParameter::eFloat3;
    if (is(u"int4") || is(u"float4"))
        return AParameter::eFloat4;
    if (is(u"float"))
        return AParameter::eFloat;
    if (is(u"double"))
        return AParameter::eDouble;
    if (is(u"double2"))
        return AParameter::eDouble2;
    if (is(u"double3"))
        return AParameter::eDouble3;
    if (is(u"double4"))
        return AParameter::eDouble4;
    if (is(u"target"))
        return AParameter::eTarget;
    if (is(u"world"))
        return AParameter::eWorld;
    if (is(u"camera"))
        return AParameter::eCamera;
    if (is(u"string"))
        return AParameter::eString;
    if (is(u"stateSetter"))
        return AParameter::eStateSetter;
    // Only after the exact names have failed is the text searched, so any type name that contains
    // "Renderer" or "renderer" declares a renderer. Declare later passes the full name to
    // AcquireRenderer.
    const KString text(t);
    if (text.Find(u"Renderer") >= 0 || text.Find(u"renderer") >= 0)
        return AParameter::eRenderer;
    if (text.Find(u"TraversalStateList") >= 0)
        return AParameter::eCountedObject;
    return AParameter::eUntyped;
}

// The clone the factory makes of a class, seen as a counted object (null
// when it makes none or the clone is not counted; such a clone is destroyed).
Objects::ARefCounted* CreateCounted(UString* className)
{
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(className);
    if (!clone)
        return nullptr;
    if (auto* counted = dynamic_cast<Objects::ARefCounted*>(clone))
        return counted;
    delete clone;
    return nullptr;
}
} // namespace

// Creates a variable and gives it its first value. Plain types take the value through
// SetParameter, while state lists, worlds, state setters and renderers first get an object created
// for them.
void ScriptInterpreter::Declare(UString* name, UString* type, UString* value)
{
    if (mSkip)
        return;
    if (!name)
    {
        ReportError(eScriptErrorInvalidArgument, u"Variable name should not be NULL.");
        return;
    }
    // An existing variable keeps its value and the new one is ignored, so running the same
    // declaration again does not reset it.
    if (AParameter* existing = FindParam(name))
    {
        // A variable is declared once; a state setter is committed again.
        if (existing->Type() == AParameter::eStateSetter)
            if (ScriptStateSetter* setter = ScriptStateSetter::Of(existing))
                mStateSetterCommitted = setter->CommitIfValid(false);
        return;
    }
    AParameter* p = AddNewParam(name, AParameter::EType(DeclaredType(type)), true);
    if (!p)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid variable name.");
        return;
    }
    switch (p->Type())
    {
    case AParameter::eCountedObject:
    {
        Objects::ARefCounted* list = CreateCounted(TraversalStateList::InterfaceID());
        if (!list)
        {
            ReportError(eScriptErrorUnsupported, u"Failed to create new traversal state list.");
            return;
        }
        p->AsCountedObject(list);
        return;
    }
    case AParameter::eWorld:
    {
        Objects::ARefCounted* world = CreateCounted(Objects::Intern(u"RenderList"));
        auto* asWorld =
            world ? static_cast<Objects::IWorld*>(world->GetInterface(Objects::IWorld::InterfaceID()))
                  : nullptr;
        if (!asWorld)
        {
            // The object was made but is not a world, and no parameter has taken it, so it has to
            // be disposed of here.
            if (world)
                world->Delete();
            ReportError(eScriptErrorUnsupported, u"Failed to create new world.");
            return;
        }
        p->AsWorld(asWorld);
        // The new world is in place before the value is applied. The value can only name another
        // world variable, as SetParameter has no textual form for worlds.
        if (value)
            SetParameter(name, value);
        return;
    }
    case AParameter::eStateSetter:
    {
        Objects::AutoPtr<ScriptStateSetter> setter = new ScriptStateSetter(mContext.Get());
        if (!setter)
        {
            ReportError(eScriptErrorUnsupported, u"Failed to create new state setter.");
            return;
        }
        p->AsCountedObject(setter.Get());
        // Committed at once, and the result kept in mStateSetterCommitted, just as when an
        // existing setter is declared again.
        mStateSetterCommitted = setter->CommitIfValid(false);
        return;
    }
    case AParameter::eRenderer:
    {
        // For a renderer the value is not assigned but names its configuration, directly or
        // through string variables.
        UString* configuration = ResolveConfiguration(value);
        Devices::ARenderer* renderer = AcquireRenderer(type);
        if (!renderer)
        {
            ReportError(eScriptErrorUnsupported, u"Failed to create new renderer.");
            return;
        }
        // Holds the renderer while it is configured and until the parameter has taken it.
        Objects::AutoPtr<Devices::ARenderer> hold = renderer;
        renderer->Configuration(configuration);
        p->AsCountedObject(renderer);
        // The configuration is noted on the variable as well as on the renderer.
        p->ActivationContext(configuration);
        return;
    }
    default:
        if (value)
            SetParameter(name, value);
        return;
    }
}

// Follows string variables at most two steps. If "cfg" holds "quality" and "quality" holds "High",
// the result is "High", and a further variable named "High" is not followed. Text that names no
// variable is returned as it is, and a variable of another type gives null.
UString* ScriptInterpreter::ResolveConfiguration(UString* text)
{
    for (int level = 0; level < 2 && text; ++level)
    {
        AParameter* p = FindParam(text);
        if (!p)
            break;
        text = p->Type() == AParameter::eString ? Objects::Intern(p->AsString()) : nullptr;
    }
    return text;
}

void ScriptInterpreter::SetParameter(UString* name, UString* value)
{
    if (mSkip)
        return;
    // An unknown name is passed over without a message.
    if (AParameter* target = FindParam(name))
        SetParameter(target, value);
}

bool ScriptInterpreter::SetParameter(AParameter* target, UString* text)
{
    // The text is tried as a variable name first. Only if there is no such variable is it read as
    // a literal.
    return SetParameter(target, text, FindParam(text));
}

// For callers that already hold the source parameter, so no name is looked up. The text passed on
// matters only if source is null.
bool ScriptInterpreter::SetParameterLC(AParameter* target, AParameter* source)
{
    static UString* const empty = Objects::Intern(u"");
    return SetParameter(target, empty, source);
}

// Does the work of the overloads above. With a source the value is copied; without one the text is
// converted to the target's type. False means the assignment did not take place.
bool ScriptInterpreter::SetParameter(AParameter* target, UString* text, AParameter* source)
{
    if (!target)
        return false;
    const int type = target->Type();
    // A string assigned to a string array is the one pair of different types let through: it falls
    // to the eStringArray case, which splits it. Otherwise the types must be equal, so an int is
    // not copied into a float.
    if (source && !(type == AParameter::eStringArray && source->Type() == AParameter::eString))
    {
        if (source->Type() != type || type == AParameter::eNoValue)
            return false;
        return target->CopyValue(*source);
    }
    const wchar* t = text ? text->Text() : nullptr;
    switch (type)
    {
    case AParameter::eBool:
    {
        bool b;
        if (!ConvertBool(t, &b))
        {
            Warn(u"bad boolean");
            return false;
        }
        target->AsBool(b);
        return true;
    }
    case AParameter::eInt:
    {
        int i;
        if (!ConvertInt(t, &i))
        {
            Warn(u"bad integer");
            return false;
        }
        target->AsInt(i);
        return true;
    }
    case AParameter::eFloat:
    {
        float f;
        if (!ConvertFloat(t, &f))
        {
            Warn(u"bad float");
            return false;
        }
        target->AsFloat(f);
        return true;
    }
    case AParameter::eFloat2:
    case AParameter::eFloat3:
    case AParameter::eFloat4:
    {
        // Relies on eFloat2, eFloat3 and eFloat4 being consecutive: eFloat4 lies 2 above eFloat2
        // and gives n = 4.
        const int n = type - AParameter::eFloat2 + 2;
        float v[4];
        // Starts from the current value, so a component the conversion leaves alone is written
        // back unchanged. If the conversion fails, the target is not written at all.
        ReadRaw(target, v, 4);
        if (!ConvertFloatCSL(t, n, v))
        {
            Warn(n == 2 ? u"bad float2" : n == 3 ? u"bad float3" : u"bad float4");
            return false;
        }
        WriteRaw(target, v, n);
        return true;
    }
    case AParameter::eDouble:
    case AParameter::eDouble2:
    case AParameter::eDouble3:
    case AParameter::eDouble4:
    {
        // Declare takes the double type names, so their values read like floats.
        const int n = type - AParameter::eDouble + 1;
        double d[4];
        ReadRaw(target, d, 4);
        // The numbers pass through float, so a double keeps only float precision: "0.1" is stored
        // as about 0.10000000149.
        float v[4] = {float(d[0]), float(d[1]), float(d[2]), float(d[3])};
        if (!ConvertFloatCSL(t, n, v))
        {
            Warn(n == 1 ? u"bad double" : n == 2 ? u"bad double2" : n == 3 ? u"bad double3" : u"bad double4");
            return false;
        }
        for (int i = 0; i < n; ++i)
            d[i] = double(v[i]);
        WriteRaw(target, d, n);
        return true;
    }
    case AParameter::eString:
        // A null text is stored as an empty string.
        target->AsString(t ? t : u"");
        return true;
    case AParameter::eStringArray:
    {
        Objects::ListOfPUStrings names;
        // A source that gets this far is an eString, as the test at the top returned for the
        // others. Its content is split in place of the text.
        const wchar* all = source ? source->AsString() : t;
        if (!ConvertStringCSL(all ? all : u"", &names))
        {
            Warn(u"bad string array");
            return false;
        }
        std::vector<UString*> list;
        try
        {
            // The list is built completely before the target is touched, so running out of memory
            // leaves the old array as it was.
            for (int i = 0; i < names.Count(); ++i)
                list.push_back(names[i]);
        }
        catch (...)
        {
            Warn(u"bad string array");
            return false;
        }
        target->AsUStringArray(list);
        return true;
    }
    default:
        Warn(u"bad parameter");
        return false;
    }
}

// Copies a parameter into the script variable of the given name, the reverse direction of
// SetParameter. An unknown variable, a missing source or a mismatch of types gives false without a
// message.
bool ScriptInterpreter::GetParameterValue(AParameter* source, UString* name)
{
    AParameter* variable = FindParam(name);
    if (!variable || !source)
        return false;
    if (source->Type() == AParameter::eStringArray && variable->Type() == AParameter::eString)
    {
        // The strings joined with commas, as a string array is written in scripts.
        KString joined;
        const auto& names = source->AsUStringArray();
        for (size_t i = 0; i < names.size(); ++i)
        {
            // The comma goes before each string but the first, so "a" and "b" become "a,b" and an
            // empty array gives an empty string.
            if (i)
                joined += u",";
            joined += names[i];
        }
        variable->AsString(joined.TextData());
        return true;
    }
    if (source->Type() != variable->Type() || source->Type() == AParameter::eNoValue)
        return false;
    return variable->CopyValue(*source);
}

// Has one input of the current fragment evaluated by the fragment graph. The input is found by its
// internal name, and forceEval is a bool variable or a literal.
void ScriptInterpreter::EvaluateParameter(UString* parameter, UString* forceEval)
{
    if (mSkip)
        return;
    AFragment* current = CurrentFragment();
    if (!current || current->InputCount() == 0)
    {
        ReportError(eScriptErrorInvalidArgument, u"Input parameter should not be NULL.");
        return;
    }
    const int index = IndexOfInternalName(current->Inputs(), parameter);
    // An unknown input and a missing flag both end the command without a message.
    if (index < 0 || !forceEval)
        return;
    bool force = false;
    if (AParameter* p = FindParam(forceEval))
        force = p->AsBool();
    else if (!ConvertBool(forceEval->Text(), &force))
    {
        Warn(u"bad bool");
        return;
    }
    auto* input = static_cast<Devices::InParameter*>(
        current->Input(index)->GetInterface(Devices::InParameter::InterfaceID()));
    // An input that is not an InParameter is passed over.
    if (input)
        Devices::FragmentGraph::EvaluateParameter(input, this, force);
}

int ScriptInterpreter::IndexOfInternalName(const Devices::AParameterSet& set, UString* name) const
{
    if (!name)
        return -1;
    // Names are compared as pointers, so name must be the same interned string the parameter
    // carries. The result is -1 when none matches.
    for (int i = 0; i < set.Count(); ++i)
        if (Devices::AFragmentParameter::InternalNameOf(set[i]) == name)
            return i;
    return -1;
}

void ScriptInterpreter::AddCamera(UString* name, Devices::IRenderCamera* camera)
{
    // An existing variable of this name is not replaced: AddNewParam then returns null and the
    // camera is ignored. A local name also needs a current script fragment.
    if (AParameter* p = AddNewParam(name, AParameter::eCamera, false))
        p->AsCamera(camera);
}

void ScriptInterpreter::AddWorld(UString* name, Objects::IWorld* world)
{
    // Follows the same rule as AddCamera: a name already in use keeps what it has.
    if (AParameter* p = AddNewParam(name, AParameter::eWorld, false))
        p->AsWorld(world);
}

// --- Typed readers ---------------------------------------------------------

bool ScriptInterpreter::GetBoolFromParameter(UString* text, bool& value)
{
    if (!text)
        return false;
    // As in the other readers, a variable of this name wins, and the text is converted only when
    // there is none. The variable's type is not tested here; AsBool answers for it.
    if (AParameter* p = FindParam(text))
    {
        value = p->AsBool();
        return true;
    }
    if (!ConvertBool(text->Text(), &value))
    {
        Warn(u"bad bool");
        return false;
    }
    return true;
}

bool ScriptInterpreter::GetIntFromParameter(UString* text, int& value)
{
    if (!text)
        return false;
    if (AParameter* p = FindParam(text))
    {
        value = p->AsInt();
        return true;
    }
    if (!ConvertInt(text->Text(), &value))
    {
        Warn(u"bad int");
        return false;
    }
    return true;
}

bool ScriptInterpreter::GetUIntFromParameter(UString* text, unsigned& value)
{
    if (!text)
        return false;
    // A text that does not convert is turned into -1, so the one test below catches both bad text
    // and negative numbers. The caller's value is written only on success.
    int v = 0;
    if (AParameter* p = FindParam(text))
        v = p->AsInt();
    else if (!ConvertInt(text->Text(), &v))
        v = -1;
    if (v < 0)
    {
        Warn(u"bad unsigned int");
        return false;
    }
    value = unsigned(v);
    return true;
}

bool ScriptInterpreter::GetUCharFromParameter(UString* text, unsigned char& value)
{
    if (!text)
        return false;
    int v = 0;
    if (AParameter* p = FindParam(text))
        v = p->AsInt();
    else if (!ConvertInt(text->Text(), &v))
        v = -1;
    // Accepts 0 to 255; 256 is refused and not wrapped to 0.
    if (v < 0 || v >= 256)
    {
        Warn(u"bad unsigned char");
        return false;
    }
    value = static_cast<unsigned char>(v);
    return true;
}

bool ScriptInterpreter::GetFloatFromParameter(UString* text, float& value)
{
    if (!text)
        return false;
    if (AParameter* p = FindParam(text))
    {
        value = p->AsFloat();
        return true;
    }
    if (!ConvertFloat(text->Text(), &value))
    {
        Warn(u"bad float");
        return false;
    }
    return true;
}

bool ScriptInterpreter::GetFloat4FromParameter(UString* text, vec4<float>& value)
{
    if (!text)
        return false;
    if (AParameter* p = FindParam(text))
    {
        float v[4];
        // A variable with fewer than four floats fills the rest with zeros, as ReadRaw clears the
        // array first.
        ReadRaw(p, v, 4);
        value = {v[0], v[1], v[2], v[3]};
        return true;
    }
    // For literal text the caller's value serves as the default for components the conversion does
    // not set. It is copied back even after a failure, so value may be partly changed when the
    // result is false.
    float v[4] = {value.x, value.y, value.z, value.w};
    const bool ok = ConvertFloatCSL(text->Text(), 4, v);
    value = {v[0], v[1], v[2], v[3]};
    if (!ok)
        Warn(u"bad float4");
    return ok;
}

// Reads three floats from a variable or a literal list. A single int or float is spread over all
// three components, so 0.5 gives 0.5, 0.5, 0.5, and the fourth component of a larger vector is
// dropped.
bool ScriptInterpreter::GetFloat3FromParameter(UString* text, vec3<float>& value)
{
    if (!text)
        return false;
    if (AParameter* p = FindParam(text))
    {
        switch (p->Type())
        {
        case AParameter::eInt:
        {
            const float f = float(p->AsInt());
            value = {f, f, f};
            return true;
        }
        case AParameter::eFloat:
        {
            const float f = p->AsFloat();
            value = {f, f, f};
            return true;
        }
        case AParameter::eFloat3:
        case AParameter::eFloat4:
        {
            float v[3];
            ReadRaw(p, v, 3);
            value = {v[0], v[1], v[2]};
            return true;
        }
        case AParameter::eInt3:
        case AParameter::eInt4:
        {
            // Read as ints and converted one by one, because ReadRaw copies bits, and the bits of
            // an int taken as a float would be another number.
            int v[3];
            ReadRaw(p, v, 3);
            value = {float(v[0]), float(v[1]), float(v[2])};
            return true;
        }
        default:
            Warn(u"bad float3 type");
            return false;
        }
    }
    float v[3] = {value.x, value.y, value.z};
    const bool ok = ConvertFloatCSL(text->Text(), 3, v);
    value = {v[0], v[1], v[2]};
    if (!ok)
        Warn(u"bad float3");
    return ok;
}

bool ScriptInterpreter::GetInt3FromParameter(UString* text, vec3<int>& value)
{
    if (!text)
        return false;
    if (AParameter* p = FindParam(text))
    {
        int v[3];
        ReadRaw(p, v, 3);
        // A pair sets x and y only and leaves z as the caller had it. Types other than eInt2 and
        // eInt3 are refused without a warning.
        if (p->Type() == AParameter::eInt2)
        {
            value.x = v[0];
            value.y = v[1];
            return true;
        }
        if (p->Type() == AParameter::eInt3)
        {
            value = {v[0], v[1], v[2]};
            return true;
        }
        return false;
    }
    int v[3] = {value.x, value.y, value.z};
    const bool ok = ConvertIntCSL(text->Text(), 3, v);
    value = {v[0], v[1], v[2]};
    return ok;
}

bool ScriptInterpreter::GetStringFromParameter(UString* text, UString*& value)
{
    if (!text)
        return false;
    AParameter* p = FindParam(text);
    // Only string variables are replaced by their content. Any other text, even the name of a
    // variable of another type, is taken literally, so a text that is not null does not fail.
    if (p && (p->Type() == AParameter::eString || p->Type() == AParameter::eString2))
        value = Objects::Intern(p->AsString());
    else
        value = text;
    return true;
}

UString* ScriptInterpreter::Indirect(UString* text)
{
    // Only "@" names are followed, so plain text is returned unchanged even if a variable has that
    // name. A port that is missing or not an eString also returns the text itself.
    if (!StartsWith(text, u"@"))
        return text;
    AParameter* p = FindParam(text);
    if (p && p->Type() == AParameter::eString)
        return Objects::Intern(p->AsString());
    return text;
}
} // namespace Graphics
} // namespace Vyx
