// Render states of scripts: named states set at once, and state-setter
// variables edited one setting at a time, committed and restored.

#include "platform/devices/StructWrapper.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/states/StateChangeConverter.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptStateSetter.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::StateChangeConverter;
using Objects::UString;

namespace
{
// Asks the variable's object for the render state interface. Null covers a missing variable, an
// empty one and an object of another kind.
Devices::ABaseRenderState* StateOf(AParameter* variable)
{
    Objects::ARefCounted* object = variable ? variable->AsCountedObject() : nullptr;
    return object ? static_cast<Devices::ABaseRenderState*>(
                        object->GetInterface(Devices::ABaseRenderState::InterfaceID()))
                  : nullptr;
}

// Key of the variable that collects front face stencil edits. It is interned on first use, and the
// edit and commit branches both get it here, so they agree on the same pointer.
UString* FrontFaceName()
{
    static UString* const name = Objects::Intern(u"StateChange_Stencil_FrontFace");
    return name;
}

// The matching key for the back face; the two faces are collected apart and may differ.
UString* BackFaceName()
{
    static UString* const name = Objects::Intern(u"StateChange_Stencil_BackFace");
    return name;
}

// Numbers must match what StringToStateChangeOp returns, since its result is switched on directly.
// They run from 1 to 36 without gaps, so inserting or moving an entry shifts the ones after it.
// SetStateCommand also relies on the run from eSetBlendEnable (16) to eAlphaBlendOperation (23)
// holding just the settings made per render target.
enum EStateChange : int
{
    eFillMode = 1,
    eCullMode,
    eColorInterpolationEnable,
    eDepthBias,
    eDepthBiasBits,
    eDepthBiasClamp,
    eSlopeScaledDepthBias,
    eDepthClipEnable,
    eScissorEnable,
    eMultisampleEnable,
    eAntialiasedLineEnable,
    ePointSize,
    eBlendFactor,
    eAlphaToCoverageEnable,
    eIndependentBlendEnable,
    eSetBlendEnable,
    eSetWriteMask,
    eSourceBlend,
    eDestinationBlend,
    eBlendOperation,
    eAlphaSourceBlend,
    eAlphaDestinationBlend,
    eAlphaBlendOperation,
    eMultiSampleMask,
    eDepthEnable,
    eDepthWriteEnable,
    eDepthFunction,
    eStencilEnable,
    eStencilReadMask,
    eStencilWriteMask,
    eReferenceStencil,
    eStencilFrontFace,
    eStencilBackFace,
    eAlphaTestEnable,
    eAlphaTestFunction,
    eAlphaTestReference,
};
} // namespace

// Sets a named state on the device at once. The name is tried as a variable first, then as a state
// to acquire; an acquired state is stored in a variable of that name, so the next call finds it
// there. The first argument is not used.
void ScriptInterpreter::SetState(UString*, UString* value)
{
    if (mSkip || !value || !mDevice)
        return;
    AParameter* variable = FindParam(value);
    if (!variable)
    {
        Devices::ABaseRenderState* state = Devices::AcquireRenderState(mDevice, value);
        // An unknown state name ends the command without an error and without leaving a variable
        // behind.
        if (!state)
            return;
        variable = AddNewParam(value, AParameter::eCountedObject, false);
        if (!variable)
            return;
        variable->AsCountedObject(state);
    }
    // Read back through the variable so that found and newly added ones share the same path. A
    // variable holding something else ends the command.
    Devices::ABaseRenderState* state = StateOf(variable);
    if (!state)
        return;
    // The kind selects which part of the state object is read. States of a single kind go to the
    // device, a complete one activates itself on the draw context, and a kind outside these cases
    // is reported.
    switch (state->DeviceStateType())
    {
    case Devices::eStateRasterizer:
        mDevice->SetRasterizerState(state->RasterizerState());
        break;
    case Devices::eStateDepthStencil:
        mDevice->SetDepthStencilState(state->DepthStencilState());
        break;
    case Devices::eStateBlend:
        mDevice->SetBlendState(state->BlendState());
        break;
    case Devices::eStateAll:
        if (mContext)
            state->Activate(*mContext, false);
        break;
    default:
        Devices::Sys::Error(u"bad state type in set state", nullptr);
        break;
    }
}

// Runs one command on a state-setter variable. SetStateParameter and SetRenderState gather changes
// in the setter, CommitNewState applies them and RestorePreviousState undoes them. Stencil face
// edits take a detour: they collect in variables of their own and reach the setter only at the
// commit.
void ScriptInterpreter::SetStateCommand(UString* commandName, UString* name, UString* parameter,
                                        UString* value, UString* index)
{
    if (mSkip)
        return;
    // Commands are matched by pointer, not by text, so commandName has to be an interned string.
    // The statics intern each name once.
    static UString* const commit = Objects::Intern(u"CommitNewState");
    static UString* const setParameter = Objects::Intern(u"SetStateParameter");
    static UString* const setRenderState = Objects::Intern(u"SetRenderState");
    static UString* const restore = Objects::Intern(u"RestorePreviousState");
    // Tested before the setter is looked up, so commands dropped here raise no error for a bad
    // variable name.
    if (mStateSetterCommitted)
    {
        // The setter still holds its states: only the commit clears the skip.
        if (commandName == commit)
            mStateSetterCommitted = false;
        return;
    }
    AParameter* variable = FindParam(name);
    ScriptStateSetter* setter = ScriptStateSetter::Of(variable);
    // An unknown variable and one that holds no state setter are reported alike.
    if (!variable || !setter)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }

    if (commandName == setParameter)
    {
        // A missing parameter, and a missing value below, end the command quietly with the setter
        // unchanged.
        if (!parameter)
            return;
        UString* op = nullptr;
        // The parameter argument gives the setting's name, which is then turned into one of the
        // EStateChange numbers.
        GetStringFromParameter(parameter, op);
        const int change = StateChangeConverter::StringToStateChangeOp(op ? op->Text() : nullptr);
        if (!value)
            return;
        // The render-target index of the blend settings: 0 when none is given.
        int target = 0;
        // Only the per-target settings, 16 to 23, read index as a number. The stencil faces use
        // the same argument for a field name, so it must not be parsed for them. An index that
        // cannot be read cancels the command instead of falling back to target 0.
        if (change >= eSetBlendEnable && change <= eAlphaBlendOperation && index &&
            !GetIntFromParameter(index, target))
            return;
        // Scratch values for the readers below. They start without a value, so a setter may use
        // one only after its reader has returned true.
        bool b;
        float f;
        int i;
        unsigned u;
        unsigned char c;
        UString* s = nullptr;
        // Reads the value as a name and converts it to an enum number. 0 stands for no usable
        // name: the callers test for it and leave the setting as it was.
        auto named = [&](int (*convert)(const wchar*)) -> int
        {
            GetStringFromParameter(value, s);
            return s ? convert(s->Text()) : 0;
        };
        switch (change)
        {
        // Pattern of the named settings: the result of named is tested and cast in one step, so a
        // cast never sees 0.
        case eFillMode:
            if (int v = named(&StateChangeConverter::StringToFillMode))
                setter->FillMode(static_cast<Devices::EFillMode>(v));
            break;
        case eCullMode:
            if (int v = named(&StateChangeConverter::StringToCullMode))
                setter->CullMode(static_cast<Devices::ECull>(v));
            break;
        case eColorInterpolationEnable:
            // Our devices always interpolate colours: the value is checked, nothing changes.
            GetBoolFromParameter(value, b);
            break;
        case eDepthBias:
            // Pattern of the plain settings: the setter is touched only when the value could be
            // read, so an unreadable one keeps the earlier setting.
            if (GetFloatFromParameter(value, f))
                setter->DepthBias(f);
            break;
        case eDepthBiasBits:
            // Integer depth bias, in the units of the floating one.
            if (GetIntFromParameter(value, i))
                setter->DepthBias(float(i));
            break;
        case eDepthBiasClamp:
            if (GetFloatFromParameter(value, f))
                setter->DepthBiasClamp(f);
            break;
        case eSlopeScaledDepthBias:
            if (GetFloatFromParameter(value, f))
                setter->SlopeScaledDepthBias(f);
            break;
        case eDepthClipEnable:
            if (GetBoolFromParameter(value, b))
                setter->DepthClipEnable(b);
            break;
        case eScissorEnable:
            if (GetBoolFromParameter(value, b))
                setter->ScissorEnable(b);
            break;
        case eMultisampleEnable:
            if (GetBoolFromParameter(value, b))
                setter->MultisampleEnable(b);
            break;
        case eAntialiasedLineEnable:
            if (GetBoolFromParameter(value, b))
                setter->AntialiasedLineEnable(b);
            break;
        case ePointSize:
            if (GetFloatFromParameter(value, f))
                setter->PointSize(f);
            break;
        case eBlendFactor:
        {
            // The setter takes an array, so the components are copied out in x, y, z, w order.
            vec4<float> v{0, 0, 0, 0};
            if (GetFloat4FromParameter(value, v))
            {
                const float rgba[4] = {v.x, v.y, v.z, v.w};
                setter->BlendFactor(rgba);
            }
            break;
        }
        case eAlphaToCoverageEnable:
            if (GetBoolFromParameter(value, b))
                setter->AlphaToCoverageEnable(b);
            break;
        case eIndependentBlendEnable:
            if (GetBoolFromParameter(value, b))
                setter->IndependentBlendEnable(b);
            break;
        case eSetBlendEnable:
            // target was read above; without an index the command acts on render target 0.
            if (GetBoolFromParameter(value, b))
                setter->SetBlendEnable(target, b);
            break;
        case eSetWriteMask:
            if (int v = named(&StateChangeConverter::StringToColorWriteEnable))
                setter->SetWriteMask(target, v);
            break;
        case eSourceBlend:
            if (int v = named(&StateChangeConverter::StringToBlend))
                setter->SourceBlend(target, static_cast<Devices::EBlend>(v));
            break;
        case eDestinationBlend:
            if (int v = named(&StateChangeConverter::StringToBlend))
                setter->DestinationBlend(target, static_cast<Devices::EBlend>(v));
            break;
        case eBlendOperation:
            if (int v = named(&StateChangeConverter::StringToBlendOperation))
                setter->BlendOperation(target, static_cast<Devices::EBlendOperation>(v));
            break;
        case eAlphaSourceBlend:
            // Colour and alpha factors share one converter, as they draw on the same set of blend
            // names. The two blend operations below and above share theirs in the same way.
            if (int v = named(&StateChangeConverter::StringToBlend))
                setter->AlphaSourceBlend(target, static_cast<Devices::EBlend>(v));
            break;
        case eAlphaDestinationBlend:
            if (int v = named(&StateChangeConverter::StringToBlend))
                setter->AlphaDestinationBlend(target, static_cast<Devices::EBlend>(v));
            break;
        case eAlphaBlendOperation:
            if (int v = named(&StateChangeConverter::StringToBlendOperation))
                setter->AlphaBlendOperation(target, static_cast<Devices::EBlendOperation>(v));
            break;
        case eMultiSampleMask:
            if (GetUIntFromParameter(value, u))
                setter->MultiSampleMask(u);
            break;
        case eDepthEnable:
            // The depth and plain stencil settings go straight into the setter. Only the two
            // stencil faces further down wait for the commit.
            if (GetBoolFromParameter(value, b))
                setter->DepthEnable(b);
            break;
        case eDepthWriteEnable:
            if (GetBoolFromParameter(value, b))
                setter->DepthWriteEnable(b);
            break;
        case eDepthFunction:
            if (int v = named(&StateChangeConverter::StringToCompare))
                setter->DepthFunction(static_cast<Devices::ECompare>(v));
            break;
        case eStencilEnable:
            if (GetBoolFromParameter(value, b))
                setter->StencilEnable(b);
            break;
        case eStencilReadMask:
            // The stencil masks are read as a single byte, unlike the reference value, which is
            // read as an int.
            if (GetUCharFromParameter(value, c))
                setter->StencilReadMask(c);
            break;
        case eStencilWriteMask:
            if (GetUCharFromParameter(value, c))
                setter->StencilWriteMask(c);
            break;
        case eReferenceStencil:
            if (GetIntFromParameter(value, i))
                setter->ReferenceStencil(i);
            break;
        // Both faces share this code. Each command changes one field, named by index, in a struct
        // that lives in a variable between commands.
        case eStencilFrontFace:
        case eStencilBackFace:
        {
            static UString* const fail = Objects::Intern(u"Fail");
            static UString* const depthFail = Objects::Intern(u"DepthFail");
            static UString* const pass = Objects::Intern(u"Pass");
            static UString* const func = Objects::Intern(u"Func");
            UString* faceName = change == eStencilFrontFace ? FrontFaceName() : BackFaceName();
            // Finds the struct left by an earlier edit of this face, so edits for Fail, Pass and
            // Func add up instead of replacing each other.
            AParameter* face = FindParam(faceName);
            if (!face)
            {
                face = AddNewParam(faceName, AParameter::eNoValue, true);
                // These values only fill the struct at creation; the face's current device state
                // overwrites them below.
                auto* op = new Devices::_SStencilOperation{Devices::eStencilKeep, Devices::eStencilKeep,
                                                          Devices::eStencilKeep, Devices::eCompareAlways};
                Objects::AutoPtr<Devices::StructWrapper<Devices::_SStencilOperation>> wrapper =
                    op ? new Devices::StructWrapper<Devices::_SStencilOperation>(op, true, 0) : nullptr;
                if (!wrapper)
                {
                    delete op;
                    return;
                }
                // Seeds the struct from the device, so fields the script never mentions keep their
                // present values when the whole face is committed.
                const Devices::ADepthStencilState& current = mDevice->DepthStencilState();
                *op = change == eStencilFrontFace ? current.front : current.back;
                if (face)
                    face->AsStruct(wrapper.Get());
            }
            // Fetched from the variable again so that a new struct and an existing one are edited
            // by the same code. If the variable could not be added, face is null and the command
            // ends below.
            auto* wrapper =
                face ? static_cast<Devices::StructWrapper<Devices::_SStencilOperation>*>(face->AsStruct())
                     : nullptr;
            if (!wrapper || !wrapper->Value())
                return;
            Devices::_SStencilOperation* op = wrapper->Value();
            // The field names are matched by pointer against the interned names above. Three of
            // them take a stencil operation and Func takes a comparison; other names, or none,
            // change nothing.
            if (index == fail || index == depthFail || index == pass)
            {
                // The conditional picks the field itself, not a copy, so the assignment writes
                // into the struct. With index DepthFail, for instance, only op->depthFail changes.
                if (int v = named(&StateChangeConverter::StringToStencilOperation))
                    (index == fail ? op->fail : index == depthFail ? op->depthFail : op->pass) =
                        static_cast<Devices::EStencilOperation>(v);
            }
            else if (index == func)
            {
                if (int v = named(&StateChangeConverter::StringToCompare))
                    op->func = static_cast<Devices::ECompare>(v);
            }
            break;
        }
        case eAlphaTestEnable:
            if (GetBoolFromParameter(value, b))
                setter->AlphaTestEnabled(b);
            break;
        case eAlphaTestFunction:
            if (int v = named(&StateChangeConverter::StringToCompare))
                setter->AlphaTestFunction(static_cast<Devices::ECompare>(v));
            break;
        case eAlphaTestReference:
            if (GetFloatFromParameter(value, f))
                setter->AlphaTestReference(f);
            break;
        default:
            // Reached when the setting name matched no case; it is reported and the setter stays
            // unchanged.
            Devices::Sys::Error(u"bad state parameter command", nullptr);
            break;
        }
        return;
    }
    // Loads a whole named state into the setter instead of a single setting. Nothing reaches the
    // device until the commit.
    if (commandName == setRenderState)
    {
        if (!parameter || !mDevice)
            return;
        UString* stateName = nullptr;
        GetStringFromParameter(parameter, stateName);
        Devices::ABaseRenderState* state = mDevice->Caches().RenderStates().Acquire(stateName);
        if (!state)
            return;
        // The kinds are tested as bits, not compared, so a state object covering several kinds
        // hands over each of its parts.
        const Devices::EDeviceStateType kinds = state->DeviceStateType();
        if (kinds & Devices::eStateRasterizer)
            setter->SetRasterizeState(state->RasterizerState());
        if (kinds & Devices::eStateDepthStencil)
            setter->SetDepthStencilState(state->DepthStencilState(), true);
        if (kinds & Devices::eStateBlend)
            setter->SetBlendState(state->BlendState());
        return;
    }
    if (commandName == commit)
    {
        // Moves the collected stencil faces into the setter. This has to come before
        // CommitNewStates, or the edits would miss this commit.
        for (UString* faceName : {FrontFaceName(), BackFaceName()})
        {
            Devices::AParameterSet* locals = Locals();
            // Looks in the local parameters only, since the variable is also removed from that set
            // below. No entry means that the script did not edit this face.
            AParameter* face = locals ? (*locals)[faceName] : nullptr;
            if (!face)
                continue;
            auto* wrapper =
                static_cast<Devices::StructWrapper<Devices::_SStencilOperation>*>(face->AsStruct());
            if (wrapper && wrapper->Value())
            {
                // The pointer comparison tells which face this round handles, as both names come
                // from the same two functions.
                if (faceName == FrontFaceName())
                    setter->StencilFrontFaceOp(*wrapper->Value());
                else
                    setter->StencilBackFaceOp(*wrapper->Value());
            }
            // Removing the variable ends the collection: the next edit of this face finds nothing
            // and starts again from the device's state, not from values already committed.
            locals->RemoveAt(locals->IndexOfName(faceName));
        }
        setter->CommitNewStates();
        mStateSetterCommitted = false;
        return;
    }
    // Last command in the chain; a name matching none of the four does nothing.
    if (commandName == restore)
        setter->RestorePreviousState();
}
} // namespace Graphics
} // namespace Vyx
