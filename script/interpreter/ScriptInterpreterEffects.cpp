// Effects of scripts: loading an effect (or a fragment effect) into an effect
// variable, making it the draw context's override effect, and setting its
// parameters, textures and samplers; shader macros.

#include <cstring>
#include <new>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Effect.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/fragments/compiler/FragmentCompiler.h"
#include "platform/devices/states/SamplerState.h"
#include "platform/devices/states/SamplerStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/SwapChain.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureCache.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/geometry/APlaneSetBase.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/FragmentEffectPaths.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::EffectInstance;
using Objects::KString;
using Objects::UString;

namespace
{
bool IsEmpty(const UString* text)
{
    return !text || text->Length() == 0;
}

// Compares without regard to case, so "Glow.FXO" counts as an effect file while "glow" or
// "glow.fx.bak" does not. Callers use it to decide whether a name gets ".vyxfx" appended or is
// loaded directly as a file.
bool HasEffectExtension(const KString& path)
{
    return path.EndsWithNoCase(u".fx") || path.EndsWithNoCase(u".fxo") || path.EndsWithNoCase(u".vyxfx") ||
           path.EndsWithNoCase(u".vyxfxo");
}

// Copies the text with its terminator, so "ab" takes three chars. The result is null when memory
// runs out, and the caller owns it: it has to be released with delete[], as DeleteMacros does for
// the strings in a macro list.
char* NarrowCopy(const std::string& text)
{
    char* copy = new (std::nothrow) char[text.size() + 1];
    if (copy)
        std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// Strips spaces and tabs from both ends and leaves inner ones alone: " a b\t" becomes "a b". For
// text made of blanks alone, begin runs up to end, the second loop stops at once and the result is
// empty.
KString Trimmed(const KString& text)
{
    int begin = 0, end = text.Length();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.SubString(begin, end - begin);
}

void Error(const wchar* text)
{
    Devices::Sys::Error(text, nullptr);
}

// Switches warning logging and dialogs off while it lives.
class QuietWarnings
{
public:
    // Each call sets a flag and hands back the value it had, which is kept for the destructor.
    // Nested objects therefore unwind correctly: the inner one restores "off", the outer one the
    // real setting.
    QuietWarnings()
        : mLog(Objects::ObjModel::WarningLogEnabled(false)),
          mDialog(Objects::ObjModel::WarningDialogEnabled(false))
    {
    }
    ~QuietWarnings()
    {
        Objects::ObjModel::WarningLogEnabled(mLog);
        Objects::ObjModel::WarningDialogEnabled(mDialog);
    }

private:
    bool mLog, mDialog;
};

// Reports an effect path a fragment from a package may not name; the message.
KString RefuseEffectPath(const KString& path)
{
    // The text goes to the error log here and is also returned, so the caller can pass the same
    // wording to ReportError.
    const KString message = KString(u"The effect path ") + path +
                            u" of a fragment loaded from a package leads out of its effect folders; "
                            u"it is not opened.";
    Error(message.TextData());
    return message;
}

// Gives null both for no fragment and for one that does not offer the script interface, so callers
// need a single null test.
ScriptFragment* AsScript(Devices::AFragment* f)
{
    return f ? static_cast<ScriptFragment*>(f->GetInterface(ScriptFragment::InterfaceID())) : nullptr;
}

// Null covers three cases: no variable, a variable of another type, and an effect variable that
// holds no instance at the moment. Callers that must tell these apart look at the variable's type
// themselves.
EffectInstance* InstanceOf(AParameter* variable)
{
    return variable && variable->Type() == AParameter::eEffectInstance ? variable->AsEffectInstance()
                                                                       : nullptr;
}

} // namespace

// Looks up the variable that holds an effect. SetEffect names a variable after the file when the
// script gives no name, so a name such as "blur.fx" can contain a dot. If the ordinary lookup
// yields no effect instance for a dotted name, the whole text is tried as one key in the global or
// local set, and a match there wins over the first result.
AParameter* ScriptInterpreter::FindEffectVariable(UString* name)
{
    AParameter* found = FindParam(name);
    if (InstanceOf(found) || !name)
        return found;
    bool dotted = false;
    for (const wchar* c = name->Text(); *c && !dotted; ++c)
        dotted = *c == u'.';
    if (!dotted)
        return found;
    // Locals() may be null, in which case the result of the ordinary lookup stands.
    Devices::AParameterSet* set = IsGlobalParameter(name) ? &mGlobals : Locals();
    AParameter* whole = set ? (*set)[name] : nullptr;
    return whole ? whole : found;
}

// The current effect kept here is the one that SetEffectParameter addresses when a script passes
// just a parameter name and a value.
void ScriptInterpreter::Effect(EffectInstance* effect)
{
    mEffect = effect;
}

// Releases the name and value strings that the list owns, then empties it so that no freed pointer
// stays behind. A ShaderMacro does not free them itself, so each way out of SetEffect after
// parsing has to pass through here.
void ScriptInterpreter::DeleteMacros(Objects::_ArrayList<Devices::ShaderMacro>& macros)
{
    for (int i = 0; i < macros.Count(); ++i)
    {
        delete[] macros[i].name;
        delete[] macros[i].value;
    }
    macros.Clear();
}

// The variable must already hold the instance when this is called, because ShareEffectParameters
// finds the effect again through the variable's name and not through the pointer. The parameters
// are filled in before the draw context receives the override.
void ScriptInterpreter::ActivateEffect(UString* variableName, EffectInstance* instance)
{
    Effect(instance);
    ShareEffectParameters(variableName, instance);
    if (mContext)
        mContext->OverrideEffectInstance(instance);
}

// A new instance of the effect, held by the effect-instance variable of that
// name (declared when there is none yet) and made the current effect.
void ScriptInterpreter::ActivateNewInstance(UString* variableName, AParameter* variable,
                                            Devices::ARenderEffect* effect)
{
    Objects::AutoPtr<EffectInstance> instance = effect->NewInstance();
    if (!instance)
        return;
    // A variable is declared only once an instance exists, so a failed NewInstance leaves no empty
    // variable behind.
    if (!variable)
        variable = AddNewParam(variableName, AParameter::eEffectInstance, true);
    // A name already used for another type of value is refused, and that variable keeps its
    // content.
    if (!variable || variable->Type() != AParameter::eEffectInstance)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    // This has to come before ActivateEffect: the parameter lookup by name would otherwise find no
    // instance and report an invalid parameter for each connected input.
    variable->AsEffectInstance(instance.Get());
    ActivateEffect(variableName, instance.Get());
}

// Pushes the fragment's connected inputs into the effect that has just been activated. A
// connection with a target applies to the variable of that name; one without a target applies to
// any effect.
void ScriptInterpreter::ShareEffectParameters(UString* variableName, EffectInstance*)
{
    ScriptFragment* script = AsScript(CurrentFragment());
    if (!script)
        return;
    ScriptFragment::ParameterConnections* connections = script->EffectInstanceParameterConnections();
    for (int i = 0; i < connections->Count(); ++i)
    {
        const ScriptFragment::ParameterConnection c = (*connections)[i];
        // Names are compared as pointers, which works because equal interned strings share one
        // object.
        if (c.target != variableName && !IsEmpty(c.target))
            continue;
        AParameter* input = script->FindInputFromName(c.name);
        // Type mismatches are reported only for connections that name their target. An untargeted
        // connection is offered to whatever effect comes along, so a parameter of another type
        // there is no error. Inputs without a value are skipped and leave the effect's own value
        // in place.
        if (input && input->IsSet())
            SetEffectParameter(variableName, c.parameter, nullptr, input, nullptr, !IsEmpty(c.target));
    }
}

// Resolves the name and path, loads or finds the effect with its technique and macros, and hands
// it to ActivateNewInstance. With both texts empty it instead clears the current effect and the
// context's override.
void ScriptInterpreter::SetEffect(UString* name, UString* path, UString* technique, UString* macrolist)
{
    if (mSkip)
        return;
    UString* variableName = IsEmpty(name) ? path : name;
    if (IsEmpty(variableName))
    {
        Effect(nullptr);
        if (mContext)
            mContext->OverrideEffectInstance(nullptr);
        return;
    }
    // The test for empty text above sees the raw arguments; after Indirect either one may turn out
    // empty, which is why both are tested again below.
    variableName = Indirect(variableName);
    path = Indirect(path);
    AParameter* variable = FindEffectVariable(variableName);
    if (IsEmpty(path))
    {
        // A name alone re-activates the effect of that variable; with none yet
        // it names the effect file, loaded into a variable of the same name.
        if (EffectInstance* existing = InstanceOf(variable))
        {
            // Re-activation keeps the instance and the values set on it, but the connected inputs
            // are pushed again. Technique and macros play no part on this path.
            ActivateEffect(variableName, existing);
            return;
        }
        if (IsEmpty(variableName) || (variable && variable->Type() != AParameter::eEffectInstance))
        {
            ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
            return;
        }
        path = variableName;
    }
    // The old instance is let go before loading starts, so if the load fails the variable stays
    // declared but empty. The current effect and the override are not touched by that failure.
    if (variable && variable->Type() == AParameter::eEffectInstance)
        variable->AsEffectInstance(nullptr);

    technique = Indirect(technique);
    if (IsEmpty(technique))
        technique = nullptr;
    Objects::_ArrayList<Devices::ShaderMacro> macros;
    ParseShaderMacros(macrolist, macros);
    // Appended after the script's own macros. An enabled clipping plane thus makes the list
    // non-empty even when the script passed no macros, and the lookups below that demand an empty
    // list are then skipped.
    ApplySystemShaderMacros(macros);
    const std::string tech = technique ? OS::Utf16ToUtf8(technique->Text()) : std::string();

    Devices::ARenderEffect* effect = nullptr;
    Devices::AFragment* current = CurrentFragment();
    if (mDevice && FragmentEffectPaths::Confined(current))
    {
        // A fragment from a package reads effect files inside its effect
        // folders only.
        const KString given(path);
        if (!FragmentEffectPaths::InsideFolders(given))
        {
            // The macro strings are owned by this function from here on, so an early return has to
            // free them first.
            DeleteMacros(macros);
            ReportError(eScriptErrorEffect, RefuseEffectPath(given));
            return;
        }
        Devices::EffectCache& cache = mDevice->Caches().Effects();
        // A bare name gets the default extension: "glow" is searched as "glow.vyxfx", while
        // "glow.fx" is taken as given.
        const KString file = HasEffectExtension(given) ? given : given + u".vyxfx";
        if (UString* resolved = FragmentEffectPaths::Find(*current, file))
            effect = cache.Acquire(resolved->Text(), technique ? tech.c_str() : nullptr, macros.Data(),
                                   macros.Count(), mDevice);
        else if (!technique && macros.Count() == 0)
            effect = cache.Find(path); // an effect the device holds by name, no file
        // The cache's error effect stands for a failed load. Turning it into null lets the common
        // check below report the failure instead of activating the placeholder.
        if (effect == cache.ErrorEffect())
            effect = nullptr;
    }
    else if (mDevice)
    {
        Devices::EffectCache& cache = mDevice->Caches().Effects();
        // A lookup by name alone carries neither technique nor macros, so it is valid only when
        // the script asked for neither. Otherwise the effect stays null and the loads further
        // down, which pass both, take over.
        if (!technique && macros.Count() == 0)
        {
            {
                // A miss is expected here because other ways of loading follow, so warnings are
                // muted. The inner block ends the muting before the fragment compiler runs, which
                // keeps its warnings visible.
                QuietWarnings quiet;
                effect = cache.Acquire(path, mDevice);
            }
            // A name alone may name a registered shader graph: its compiled effect.
            if (!effect || effect == cache.ErrorEffect())
                effect = Devices::FragmentCompiler::AcquireFragmentEffect(mDevice, path);
        }
        // Reached with a null effect, either because the name lookups failed or because a
        // technique or macros were given. A path with an effect extension is loaded as a file
        // without muting, so its warnings can show.
        if (!effect && HasEffectExtension(KString(path)))
        {
            effect = cache.Acquire(path->Text(), technique ? tech.c_str() : nullptr, macros.Data(),
                                   macros.Count(), mDevice);
            if (!effect)
            {
                DeleteMacros(macros);
                ReportError(eScriptErrorEffect, KString(u"Load fx file:") + KString(path) + u" failed!");
                return;
            }
        }
        if (!effect)
        {
            QuietWarnings quiet;
            effect = Devices::AcquireEffect(mDevice, path->Text(), macros.Data(), macros.Count(),
                                            technique ? tech.c_str() : nullptr, nullptr);
            // The first attempt passes no folder. If it fails and the fragment has an effect
            // folder with resource folder mode 1, the same request is repeated with that folder.
            if ((!effect || effect == cache.ErrorEffect()) && current && current->ResourceFolderMode() == 1 &&
                current->EffectFolder())
                effect = Devices::AcquireEffect(mDevice, path->Text(), macros.Data(), macros.Count(),
                                                technique ? tech.c_str() : nullptr,
                                                current->EffectFolder()->Text());
            if (effect == cache.ErrorEffect())
                effect = nullptr;
        }
    }
    // The loads are done and the strings are no longer needed, so they are freed once for both the
    // failing and the succeeding path.
    DeleteMacros(macros);
    if (!effect)
    {
        ReportError(eScriptErrorEffect, KString(u"Load fx file:") + KString(path) + u" failed!");
        return;
    }
    ActivateNewInstance(variableName, variable, effect);
}

// Works like SetEffect but without technique or macros. An empty path does not re-activate
// anything: it clears the current effect, the override and the variable's instance. The variable
// is not emptied before loading, so a failed load leaves its earlier instance in place.
void ScriptInterpreter::SetFragmentEffect(UString* name, UString* path, UString*)
{
    if (mSkip)
        return;
    UString* variableName = IsEmpty(name) ? path : name;
    variableName = Indirect(variableName);
    path = Indirect(path);
    AParameter* variable = variableName ? FindParam(variableName) : nullptr;
    if (IsEmpty(path))
    {
        Effect(nullptr);
        if (mContext)
            mContext->OverrideEffectInstance(nullptr);
        if (variable && variable->Type() == AParameter::eEffectInstance)
            variable->AsEffectInstance(nullptr);
        return;
    }
    EffectInstance* existing = InstanceOf(variable);
    // When the variable already holds an instance of this effect it is activated again, so values
    // set on it survive and nothing is loaded.
    if (existing && existing->Effect() && existing->Effect()->Name() == path)
    {
        ActivateEffect(variableName, existing);
        return;
    }
    // A fragment effect is the effect of that name: a registered shader
    // graph compiled by the device's fragment compiler, or an effect file.
    Devices::ARenderEffect* effect = nullptr;
    Devices::AFragment* current = CurrentFragment();
    if (mDevice && FragmentEffectPaths::Confined(current))
    {
        // A fragment from a package: an effect held by that name, or the
        // effect file inside its effect folders.
        const KString given(path);
        if (!FragmentEffectPaths::InsideFolders(given))
        {
            ReportError(eScriptErrorFragmentEffect, RefuseEffectPath(given));
            return;
        }
        Devices::EffectCache& cache = mDevice->Caches().Effects();
        // Tries the sources from cheapest to dearest: an effect the cache holds by that name, then
        // a compiled shader graph, then a file resolved within the fragment's folders.
        effect = cache.Find(path);
        if (!effect)
            effect = Devices::FragmentCompiler::AcquireFragmentEffect(mDevice, path);
        if (!effect)
            if (UString* resolved = FragmentEffectPaths::Find(
                    *current, HasEffectExtension(given) ? given : given + u".vyxfx"))
            {
                QuietWarnings quiet;
                effect = cache.Acquire(resolved->Text(), nullptr, nullptr, 0, mDevice);
            }
    }
    else if (mDevice)
    {
        // The compiler comes first here, whereas SetEffect asks the cache first. A name that
        // exists both as a shader graph and as a file therefore gives the graph in this call.
        effect = Devices::FragmentCompiler::AcquireFragmentEffect(mDevice, path);
        if (!effect)
        {
            QuietWarnings quiet;
            effect = mDevice->Caches().Effects().Acquire(path, mDevice);
        }
    }
    if (!effect)
    {
        ReportError(eScriptErrorFragmentEffect, u"Failed to create fragment effect.");
        return;
    }
    ActivateNewInstance(variableName, variable, effect);
}

// Puts the saved override back into the context and makes it the current effect as well, so the
// two stay in step and later two-text parameter calls address the restored effect. If nothing was
// saved, both become null.
void ScriptInterpreter::RestoreOverrideEffect()
{
    if (mSkip)
        return;
    if (mContext)
        mContext->OverrideEffectInstance(mSavedOverride.Get());
    Effect(mSavedOverride.Get());
}

void ScriptInterpreter::SetEffectParameter(UString* effect, UString* name, UString* value, UString* type)
{
    if (mSkip)
        return;
    // Two texts that name no effect variable are a parameter name and its value
    // on the current effect. The value is a variable or a literal; an "@x" that
    // names no input or output of the fragment is its local x (where a callback
    // leaves its result).
    if (!value && !type && effect && mEffect && !InstanceOf(FindEffectVariable(effect)))
    {
        AParameter* source = FindParam(name);
        // The lookup drops the "@", so "@x" is searched again as "x". If that fails too, source
        // stays null and the text is treated as a literal.
        if (!source && name && name->Text()[0] == u'@')
            source = FindParam(Objects::Intern(name->Text() + 1));
        if (source && !source->IsSet())
            return;
        SetEffectParameterOn(mEffect.Get(), effect, name, source, true);
        return;
    }
    SetEffectParameter(effect, name, value, FindParam(value), type, true);
}

// Finds the effect by its variable and passes the work on. A type restricts the call to the device
// class of that name; on another device it does nothing.
void ScriptInterpreter::SetEffectParameter(UString* effect, UString* name, UString* value, AParameter* source,
                                           UString* type, bool reportMismatch)
{
    if (type && mDevice && Objects::Intern(type->Text()) != mDevice->ClassName())
        return;
    // A variable that exists but has no value is skipped without a message. The test comes before
    // the effect lookup, so even an unknown effect is not reported in that case.
    if (source && !source->IsSet())
        return;
    EffectInstance* instance = InstanceOf(FindEffectVariable(effect));
    if (!instance)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    SetEffectParameterOn(instance, name, value, source, reportMismatch);
}

// Sets one parameter from a variable if there is one, otherwise from literal text. First it
// settles which of the two applies, then it copies from the variable or falls into the switch that
// parses by the slot's type. A name the effect does not have is ignored, so scripts can set
// parameters that some effects lack.
void ScriptInterpreter::SetEffectParameterOn(EffectInstance* instance, UString* name, UString* value,
                                             AParameter* source, bool reportMismatch)
{
    const int index = IndexOfInternalName(instance->Parameters(), name);
    if (index < 0)
        return;
    AParameter* slot = instance->Parameters()[index];
    const int slotType = slot->Type();

    bool parse = false;
    if (!source)
    {
        if (slotType == AParameter::eSampler)
        {
            Devices::ASamplerState* sampler = nullptr;
            AParameter* samplerVariable = nullptr;
            // Literal text for a sampler slot is a sampler description. On success the new
            // variable becomes the source and is copied below like any other; on failure parse
            // stays true and the switch ends in its default error.
            AcquireAndAddSamplerState(sampler, value, samplerVariable);
            if (samplerVariable)
                source = samplerVariable;
            else
                parse = true;
        }
        else if (AParameter::IsBufferType(slotType))
        {
            // A buffer cannot be written as text, so without a source variable the slot is
            // cleared.
            slot->AsCountedObject(nullptr);
            return;
        }
        else
            parse = true;
    }
    if (source && !parse)
    {
        const bool fromTarget = source->Type() == AParameter::eTarget;
        // A target can supply numbers about itself to an int or float2 slot. This is the one case
        // where the switch below is entered with a source present.
        if (fromTarget && (slotType == AParameter::eInt || slotType == AParameter::eFloat2))
            parse = true;
        else
        {
            const bool same = AParameter::RealType(source->Type()) == AParameter::RealType(slotType) ||
                              (source->IsBufferType() && slot->IsBufferType());
            // Without reportMismatch the copy goes ahead despite differing types, using the byte
            // or object copy below.
            if (!same && reportMismatch)
            {
                ReportError(eScriptErrorInvalidArgument, u"Missing parameter.");
                return;
            }
            if (source->Type() == slotType)
                slot->CopyValue(*source);
            else if (slot->Value() && source->Value())
            {
                // Kinds that differ only in name (float4 and colour, say) share their bytes.
                const size_t n =
                    slot->ValueSize() < source->ValueSize() ? slot->ValueSize() : source->ValueSize();
                // Copies the smaller of the two sizes so neither buffer is overrun: a 16-byte
                // value going into a 12-byte slot gives its first 12 bytes. Writing through
                // Value() bypasses the typed setters, hence the explicit MarkSet.
                std::memcpy(slot->Value(), source->Value(), n);
                slot->MarkSet();
            }
            else
                slot->AsCountedObject(source->AsCountedObject());
            return;
        }
    }

    // Stays null when the caller gave no text. In the cases below, a conversion that fails logs an
    // error and leaves the slot as it was.
    const wchar* t = value ? value->Text() : nullptr;
    switch (slotType)
    {
    case AParameter::eBool:
    {
        bool b;
        if (!ConvertBool(t, &b))
            Error(u"bad boolean");
        else
            slot->AsBool(b);
        break;
    }
    case AParameter::eInt:
        if (source)
        {
            if (source->Type() == AParameter::eTarget)
                slot->AsInt(source->AsTarget() ? source->AsTarget()->SampleCount() : 0);
            else if (source->Type() == AParameter::eIntCode)
                slot->AsInt(source->AsInt());
            else
                slot->AsInt(0);
        }
        else
        {
            int i;
            if (!ConvertInt(t, &i))
                Error(u"bad integer");
            else
                slot->AsInt(i);
        }
        break;
    case AParameter::eFloat:
    {
        float f;
        if (!ConvertFloat(t, &f))
            Error(u"bad float");
        else
            slot->AsFloat(f);
        break;
    }
    // From a target the slot receives its size in pixels, so a 1280 by 720 target gives (1280,
    // 720); a target variable that is empty gives (0, 0).
    case AParameter::eFloat2:
        if (source)
        {
            Devices::ATarget* target = source->Type() == AParameter::eTarget ? source->AsTarget() : nullptr;
            slot->AsFloat2(target ? float(target->Width()) : 0.0f, target ? float(target->Height()) : 0.0f);
        }
        else
        {
            const vec2<float> old = slot->AsFloat2();
            // The array starts with the slot's present value, so a component the conversion does
            // not write keeps its old number. The float3 and float4 cases do the same.
            float v[2] = {old.x, old.y};
            if (!ConvertFloatCSL(t, 2, v))
                Error(u"bad float2");
            else
                slot->AsFloat2(v[0], v[1]);
        }
        break;
    case AParameter::eFloat3:
    case AParameter::eFloat3b:
    {
        const vec3<float> old = slot->AsFloat3();
        float v[3] = {old.x, old.y, old.z};
        if (!ConvertFloatCSL(t, 3, v))
            Error(u"bad float3");
        else
            slot->AsFloat3(v[0], v[1], v[2]);
        break;
    }
    case AParameter::eFloat4:
    case AParameter::eColor:
    {
        const vec4<float> old = slot->AsFloat4();
        float v[4] = {old.x, old.y, old.z, old.w};
        if (!ConvertFloatCSL(t, 4, v))
            Error(u"bad float4");
        else
            slot->AsFloat4(v[0], v[1], v[2], v[3]);
        break;
    }
    case AParameter::eUint:
        if (source)
            slot->AsUint(source->Type() == AParameter::eUint ? source->AsUint() : 0u);
        else
        {
            unsigned u;
            if (!ConvertUint(t, &u))
                Error(u"bad unsigned integer");
            else
                slot->AsUint(u);
        }
        break;
    default:
        Error(u"param type unimplemented for setting on effects");
        break;
    }
}

// Binds a texture to an effect parameter. The texture text may name a texture or target variable,
// a string variable holding a path, or a file; value names or describes the sampler. An unknown
// effect or parameter is ignored without a message, and an empty texture unbinds the slot.
void ScriptInterpreter::SetTexture(UString* effect, UString* name, UString* value, UString* texture,
                                   UString* type)
{
    if (mSkip)
        return;
    if (type && mDevice && Objects::Intern(type->Text()) != mDevice->ClassName())
        return;
    EffectInstance* instance = InstanceOf(FindEffectVariable(effect));
    const int index = instance ? IndexOfInternalName(instance->Parameters(), name) : -1;
    if (index < 0)
        return;
    Devices::ParameterValues values = instance->Values();
    if (IsEmpty(texture))
    {
        values.AsTexture(index, nullptr);
        return;
    }

    Devices::ASamplerState* sampler = nullptr;
    if (value)
    {
        // An existing variable wins over a description. AcquireAndAddSamplerState stores a
        // described sampler in a variable named after the description, so the next call with the
        // same text ends here.
        if (AParameter* samplerVariable = FindParam(value))
            sampler = samplerVariable->AsSampler();
        else
        {
            AParameter* added = nullptr;
            AcquireAndAddSamplerState(sampler, value, added);
        }
    }

    KString path;
    AParameter* source = FindParam(texture);
    if (source && source->Type() == AParameter::eString)
    {
        // The variable's content becomes the path, and clearing source sends it through the same
        // loading branch as a literal path. The image folder is not applied to it.
        path = source->AsString();
        source = nullptr;
    }
    else if (!source)
    {
        Devices::AFragment* current = CurrentFragment();
        if (current && current->ResourceFolderMode() == 1 && current->ImageFolder())
        {
            // Only the part after the last slash or backslash is kept and appended to the image
            // folder: "a/b/wood.png" becomes the folder text followed by "wood.png". No separator
            // is inserted, so the folder text has to end with one.
            const KString whole(texture);
            int start = 0;
            for (int i = 0; i < whole.Length(); ++i)
                if (whole[i] == u'/' || whole[i] == u'\\')
                    start = i + 1;
            path = KString(current->ImageFolder()) + whole.SubString(start, whole.Length() - start);
        }
        else
            path = KString(texture);
    }

    Devices::TextureInstance* bound = nullptr;
    if (!source)
    {
        // The loaded image is kept in a variable named after its path with dots turned into
        // underscores: "tex/a.b.png" becomes "tex/a_b_png". Each replacement keeps the length, so
        // the index stays valid. A later call with the same path finds that variable and does not
        // load again.
        KString variableName = path;
        for (int i = 0; i < variableName.Length(); ++i)
            if (variableName[i] == u'.')
                variableName = variableName.SubString(0, i) + u"_" +
                               variableName.SubString(i + 1, variableName.Length() - i - 1);
        UString* textureName = Objects::Intern(variableName);
        AParameter* textureVariable = FindParam(textureName);
        if (!textureVariable)
        {
            Devices::ARenderTexture* image = nullptr;
            // On failure the function returns before touching the slot, so the texture bound
            // earlier stays.
            if (Devices::AcquireTexture(image, mDevice, path.TextData(), 0, -1, 0, 1) != 0 || !image)
            {
                ReportError(eScriptErrorInvalidArgument, u"Fail to acquire the texture.");
                return;
            }
            // Images of our devices are two-dimensional textures.
            if (!image->GetInterface(Devices::ASimpleTexture::InterfaceID()))
            {
                Devices::Sys::Error(u"only supports 1d, 2d, 3d & cube map textures", nullptr);
                return;
            }
            Objects::AutoPtr<Devices::TextureInstance> made = new Devices::TextureInstance(image, sampler);
            textureVariable = made ? AddNewParam(textureName, AParameter::eTexture, false) : nullptr;
            if (!textureVariable)
                return;
            textureVariable->AsTexture(made.Get());
        }
        source = textureVariable;
    }

    // The range test depends on the texture types standing together in the enum, from eTexture1D
    // to eTextureCube.
    if (source->Type() >= AParameter::eTexture1D && source->Type() <= AParameter::eTextureCube)
    {
        bound = source->AsTexture();
        // The sampler belongs to the variable's shared texture instance, so it takes effect
        // wherever that instance is bound. Without a sampler argument, null is set here.
        if (bound)
            bound->SamplerState(sampler);
    }
    else
    {
        // Any other variable (a target) gets a texture instance of its own,
        // kept under the variable's name and the texture text and reused.
        UString* key = Objects::Intern(KString(source->Name()) + u"|" + KString(texture));
        // With a target "rt" named directly the key is "rt|rt". Keeping the instance in
        // mProperties avoids making a new one for each call, while the target and sampler are
        // refreshed below each time because the variable may hold another target by then.
        AParameter* attachment = mProperties[key];
        if (!attachment)
        {
            Objects::AutoPtr<AParameter> fresh = new AParameter(key, AParameter::eTexture);
            Objects::AutoPtr<Devices::TextureInstance> made = new Devices::TextureInstance();
            if (!fresh || !made || !mProperties.Add(fresh.Get()))
                return;
            fresh->AsTexture(made.Get());
            attachment = fresh.Get();
        }
        bound = attachment->AsTexture();
        if (!bound)
            return;
        Devices::ATarget* target = source->AsTarget();
        // A swap chain is not bound as a texture; the instance stays in the slot but with no
        // texture behind it.
        if (target && target->GetInterface(Devices::ASwapChain::InterfaceID()))
            target = nullptr;
        bound->TheTexture(target);
        bound->SamplerState(sampler);
    }
    values.AsTexture(index, bound);
}

// Turns a list such as "HIGH,SAMPLES=n" into macros. A value is first looked up as a variable and
// otherwise used as literal text: with an int variable n holding 4 this gives HIGH with an empty
// value and SAMPLES with "4". The strings are new copies that the caller must release with
// DeleteMacros.
void ScriptInterpreter::ParseShaderMacros(UString* macrolist,
                                          Objects::_ArrayList<Devices::ShaderMacro>& macros)
{
    if (IsEmpty(macrolist))
        return;
    const KString list(macrolist);
    const int count = list.GetTokenCount(u",");
    for (int i = 0; i < count; ++i)
    {
        KString name, value;
        ParseArgumentSettting(list.GetToken(i, u","), name, value);
        // Drops empty list items, and also names that came from a string variable without content.
        if (name.IsEmpty())
            continue;
        std::string text;
        bool keep = true;
        if (!value.IsEmpty())
        {
            if (AParameter* v = FindParam(Objects::Intern(value)))
            {
                switch (v->Type())
                {
                case AParameter::eBool:
                    // A bool switches the macro itself: true defines it with an empty value, false
                    // leaves it out, so shaders test it with #ifdef and not by value.
                    keep = v->AsBool();
                    break;
                case AParameter::eInt:
                case AParameter::eIntCode:
                    text = std::to_string(v->AsInt());
                    break;
                case AParameter::eFloat:
                {
                    KString f;
                    f.Append(v->AsFloat());
                    text = OS::Utf16ToUtf8(f.TextData());
                    break;
                }
                case AParameter::eString:
                    text = OS::Utf16ToUtf8(v->AsString());
                    break;
                case AParameter::eTarget:
                    // A target stands for its sample count, "4" for a target with four samples.
                    // With no target there is no count, and the macro is left out.
                    if (v->AsTarget())
                        text = std::to_string(v->AsTarget()->SampleCount());
                    else
                        keep = false;
                    break;
                default:
                    Error(u"param type unimplemented for setting on effects");
                    break;
                }
            }
            else
                text = OS::Utf16ToUtf8(value.TextData());
        }
        if (!keep)
            continue;
        Devices::ShaderMacro macro;
        macro.name = NarrowCopy(OS::Utf16ToUtf8(name.TextData()));
        macro.value = NarrowCopy(text);
        // The list takes over both strings only if Add succeeds. Otherwise they are freed here,
        // which also covers the case where just one copy was made, since delete[] accepts null.
        if (!macro.name || !macro.value || !macros.Add(macro))
        {
            delete[] macro.name;
            delete[] macro.value;
        }
    }
}

// Defines CLIPPING, with an empty value, as soon as at least one clipping plane of the context is
// enabled, so that effects can be compiled with clipping code. No context or no plane set means no
// macro.
void ScriptInterpreter::ApplySystemShaderMacros(Objects::_ArrayList<Devices::ShaderMacro>& macros)
{
    Objects::APlaneSetBase* planes = mContext ? mContext->ClippingPlanes() : nullptr;
    if (!planes)
        return;
    bool used = false;
    for (int i = 0; i < planes->Count(); ++i)
        used = used || planes->IsEnabled(i);
    if (!used)
        return;
    Devices::ShaderMacro macro;
    macro.name = NarrowCopy("CLIPPING");
    macro.value = NarrowCopy("");
    if (!macro.name || !macro.value || !macros.Add(macro))
    {
        delete[] macro.name;
        delete[] macro.value;
    }
}

// Splits one setting at an equals sign and trims both halves: " a = 1 " gives "a" and "1", and a
// text without the sign gives a name and an empty value. Shared by the macro list and the sampler
// settings.
void ScriptInterpreter::ParseArgumentSettting(const KString& text, KString& name, KString& value)
{
    const int equals = text.Find(u"=");
    if (equals < 0)
    {
        name = Trimmed(text);
        value = KString();
    }
    else
    {
        name = Trimmed(text.SubString(0, equals));
        value = Trimmed(text.SubString(equals + 1, text.Length() - equals - 1));
    }
    if (name.IsEmpty())
        return;
    // A name may be indirect: if it is a string variable, the variable's content replaces it, and
    // an unset or empty one yields an empty name. A variable of another type logs an error and the
    // name stays as written.
    if (AParameter* v = FindParam(Objects::Intern(name)))
    {
        if (v->Type() == AParameter::eString)
            name = v->IsSet() && v->AsString() && *v->AsString() ? KString(v->AsString()) : KString();
        else
            Error(u"param type unimplemented for argument setting");
    }
}

// Builds a variant of a known sampler from text such as "Base:sRGB,ms=0", where the part before
// the colon names the sampler to start from. Null results when there is no colon, the base is
// unknown or the clone fails.
Devices::ASamplerState* ScriptInterpreter::AcquireSamplerStateWithSettings(UString* description)
{
    if (!description)
        return nullptr;
    const KString text(description);
    const int colon = text.Find(u":");
    if (colon < 0)
        return nullptr;
    Devices::ASamplerState* base =
        Devices::AcquireSamplerState(mDevice, Objects::Intern(text.SubString(0, colon)));
    if (!base)
        return nullptr;
    // The settings are applied to a clone because the base is shared by whoever else acquired it
    // under its name.
    Objects::AutoPtr<Devices::ASamplerState> copy = base->Clone();
    if (!copy)
        return nullptr;
    copy->Name(description);
    const KString settings = text.SubString(colon + 1, text.Length() - colon - 1);
    const int count = settings.GetTokenCount(u",");
    for (int i = 0; i < count; ++i)
    {
        KString name, value;
        ParseArgumentSettting(settings.GetToken(i, u","), name, value);
        // A setting without a value, or with one that does not read as a boolean, counts as
        // switched on. Names other than the two below are ignored.
        bool on = true;
        if (!value.IsEmpty() && !ConvertBool(value.TextData(), &on))
            on = true;
        if (name == u"sRGB")
            copy->SRGB(on);
        else if (name == u"ms")
            copy->Multisampled(on);
    }
    return Devices::AcquireSamplerState(mDevice, copy.Get());
}

// Tries the description as a plain sampler name first and as a base with settings second. On
// failure both outputs are null; on success the sampler is also stored in a variable named after
// the description, so later lookups of the same text find it.
void ScriptInterpreter::AcquireAndAddSamplerState(Devices::ASamplerState*& sampler, UString* description,
                                                  AParameter*& variable)
{
    variable = nullptr;
    sampler = Devices::AcquireSamplerState(mDevice, description);
    if (!sampler)
        sampler = AcquireSamplerStateWithSettings(description);
    if (!sampler)
        return;
    variable = AddNewParam(description, AParameter::eSampler, false);
    // The variable can still be null when the sampler is valid, if it could not be added, so
    // callers should check the output they actually use.
    if (variable)
        variable->AsSampler(sampler);
}
} // namespace Graphics
} // namespace Vyx
