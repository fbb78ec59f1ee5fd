// The Render command (a screen quad, a box, a world, a node or a traversal-
// state list), renderers, renderer parameters, capabilities and plug-ins.

#include "core/nodes/ARenderNode.h"
#include "core/worlds/AWorld.h"
#include "pipeline/lists/TraversalStateList.h"
#include "pipeline/traversal/DrawContextPool.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/states/RenderState.h"
#include "platform/devices/states/RenderStateCache.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/ImmediateDrawHandler.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/geometry/Box3.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptNames.h"
#include "script/plugins/AScriptCallback.h"
#include "script/plugins/AScriptDrawMethod.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Objects::UString;

namespace
{
// A null text matches no word, which lets optional arguments be passed in unchecked.
bool SameNoCase(const UString* text, const wchar* word)
{
    return text && OS::wcsicmp(text->Text(), word) == 0;
}

// Asks the object held by the variable for the renderer interface. A missing variable and an empty
// one both give null, so callers need a single test.
Devices::ARenderer* RendererOf(AParameter* variable)
{
    Objects::ARefCounted* object = variable ? variable->AsCountedObject() : nullptr;
    return object ? static_cast<Devices::ARenderer*>(object->GetInterface(Devices::ARenderer::InterfaceID()))
                  : nullptr;
}

// The same query for a free choice of interface. Null passes through, so the result of PlugIn can
// be handed in directly.
template <class T> T* As(Objects::ARefCounted* object)
{
    return object ? static_cast<T*>(object->GetInterface(T::InterfaceID())) : nullptr;
}

// Draws what the immediate handler has gathered for this context; without an installed handler
// there is nothing to do.
void FlushImmediate(Devices::ADrawContext& context)
{
    if (Devices::Sys::mImmediateDrawHandler)
        Devices::Sys::mImmediateDrawHandler->Flush(context, 0);
}
} // namespace

// Picks the drawing path from the name: the words "quad" and "box" in any case, otherwise a
// variable. The two words come first, so a variable called "box" cannot be drawn through this
// command. For a box, the second and third arguments carry the centre and the size instead of the
// flags they are named after.
void ScriptInterpreter::Render(UString* name, UString* useDefault, UString* isTransparentPass)
{
    if (mSkip || !name || mTargetCount == 0 || !mDevice || !mContext)
        return;
    if (SameNoCase(name, u"quad"))
        RenderQuad(useDefault);
    else if (SameNoCase(name, u"box"))
        RenderBox(useDefault, isTransparentPass);
    else
    {
        ActivateTargets();
        // Worlds, nodes and state lists are drawn with the renderer chosen by SetRenderer. Without
        // one the command ends here, after the targets were activated but before the dump.
        if (!mRenderer)
            return;
        RenderVariable(name, isTransparentPass);
    }
    // Dumps after the draw so that the targets hold its result.
    if (Objects::ObjModel::mDumpFragmentTargets)
        DumpTargets(name, Objects::ObjModel::mDumpFTrescale);
}

void ScriptInterpreter::RenderQuad(UString* useDefault)
{
    ActivateTargets();
    // Default states apply unless the script says otherwise. An argument that cannot be read as a
    // bool cancels the quad before BeginDraw, so no EndDraw is owed.
    bool defaults = true;
    if (useDefault && !GetBoolFromParameter(useDefault, defaults))
        return;
    mDevice->BeginDraw();
    try
    {
        if (Devices::EffectInstance* effect = mEffect.Get())
        {
            bool pushed = false;
            if (defaults && mDevice->ScissorEnabled())
            {
                // The default states would turn the scissor test off: the
                // scissored full-screen states stand in for them.
                defaults = false;
                // Remembers that states were pushed, because defaults has just been changed and
                // can no longer tell.
                pushed = true;
                mDevice->PushBlendState();
                mDevice->PushRasterizerState();
                mDevice->PushDepthStencilState();
                Devices::RenderStateCache& cache = mDevice->Caches().RenderStates();
                // Names missing from the cache are passed over, leaving the device's current state
                // of that kind in place.
                for (const wchar* stateName : {u"BlendOff", u"FillNoCullScissor", u"ZOff"})
                    if (Devices::ABaseRenderState* state = cache.Acquire(Objects::Intern(stateName)))
                        state->Activate(*mDevice);
            }
            if (Devices::Sys::mDrawManager)
                Devices::Sys::mDrawManager->DrawScreenQuad(*mContext, true, effect, 0.0f, defaults);
            if (pushed)
            {
                // Popped in the reverse order of the pushes above.
                mDevice->PopDepthStencilState();
                mDevice->PopRasterizerState();
                mDevice->PopBlendState();
            }
        }
    }
    catch (...)
    {
        // Exceptions end here as a reported error, so control still reaches EndDraw and BeginDraw
        // keeps its partner.
        Objects::ObjModel::Error(u"script quad render failed", nullptr, nullptr, nullptr, 0);
    }
    mDevice->EndDraw(false);
}

void ScriptInterpreter::RenderBox(UString* centreText, UString* sizeText)
{
    vec3<float> centre{0, 0, 0}, size{0, 0, 0};
    // Both vectors must be readable; otherwise nothing is begun or drawn.
    if (!GetFloat3FromParameter(centreText, centre) || !GetFloat3FromParameter(sizeText, size))
        return;
    // Turns centre and full size into two corners by going half the size each way: centre 1 with
    // size 4 spans -1 to 3 on that axis.
    const Objects::Box3 box({centre.x - size.x / 2, centre.y - size.y / 2, centre.z - size.z / 2},
                            {centre.x + size.x / 2, centre.y + size.y / 2, centre.z + size.z / 2});
    mDevice->BeginDraw();
    try
    {
        // The effect comes from Effect(). Without it, or without a draw manager, BeginDraw and
        // EndDraw enclose nothing.
        if (mEffect && Devices::Sys::mDrawManager)
            Devices::Sys::mDrawManager->DrawBox(*mContext, box, true, false, mEffect.Get());
    }
    catch (...)
    {
        Objects::ObjModel::Error(u"script quad render failed", nullptr, nullptr, nullptr, 0);
    }
    mDevice->EndDraw(false);
}

void ScriptInterpreter::RenderVariable(UString* name, UString* isTransparentPass)
{
    // Passes the script-wide LOD strategy to the renderer before drawing. An empty global is
    // ignored, so the renderer keeps its own strategy. mRenderer must be set here; Render checks
    // that before calling.
    if (AParameter* lod = mRenderer->GetParameter(ScriptNames::LODStrategy()))
        if (AParameter* global = mGlobals[ScriptNames::LODStrategyGlobal()])
            if (global->AsCountedObject())
                lod->AsCountedObject(global->AsCountedObject());
    mDevice->BeginDraw();
    try
    {
        // The variable's type decides who draws: a world goes straight to the renderer, a counted
        // object is asked which interface it has. An unknown name or another type draws nothing
        // and reports nothing.
        AParameter* variable = FindParam(name);
        if (variable && variable->Type() == AParameter::eWorld && variable->AsWorld())
            mRenderer->Render(*mContext, variable->AsWorld());
        else if (variable && variable->Type() == AParameter::eCountedObject)
        {
            Objects::ARefCounted* object = variable->AsCountedObject();
            if (ARenderNode* node = As<ARenderNode>(object))
            {
                // The renderer takes a world, not a single node, so the node is put into a
                // temporary list world made by the factory.
                Objects::IClone* clone = Objects::ObjModel::Factory()->Create(Objects::Intern(u"RenderList"));
                auto* list = clone ? dynamic_cast<AWorld*>(clone) : nullptr;
                if (list)
                {
                    // Holds the list for the length of the draw, so it is also let go when Render
                    // throws.
                    Objects::AutoPtr<AWorld> hold = list;
                    list->Add(node);
                    mRenderer->Render(*mContext, list);
                }
                else
                    delete clone;
            }
            else if (TraversalStateList* states = As<TraversalStateList>(object))
            {
                // A missing flag does not match "true" and so means the opaque pass.
                if (SameNoCase(isTransparentPass, u"true"))
                {
                    mContext->IsTransparentPass(true);
                    states->Draw(*mContext);
                    // Flushed while the flag is still set, so the gathered immediate draws also
                    // belong to the transparent pass.
                    FlushImmediate(*mContext);
                    mContext->IsTransparentPass(false);
                }
                else
                {
                    // The renderer's own parameter chooses between parallel and plain drawing. The
                    // transparent pass above does not look at it and draws on this one context.
                    AParameter* threaded = mRenderer->GetParameter(ScriptNames::MultiThreaded());
                    if (threaded && threaded->AsBool())
                    {
                        // Marks the main context as drawing for as long as the pool made from it
                        // exists.
                        mContext->IsDrawing(true);
                        {
                            // The inner braces matter: they destroy the pool before the drawing
                            // mark is cleared.
                            DrawContextPool pool(*mContext);
                            states->ParallelDraw(pool);
                        }
                        mContext->IsDrawing(false);
                    }
                    else
                        states->Draw(*mContext);
                    // Runs after either opaque path, and after the pool is gone, so the handler
                    // works on the main context alone.
                    FlushImmediate(*mContext);
                }
            }
        }
    }
    catch (...)
    {
        Objects::ObjModel::Error(u"script world render failed", nullptr, nullptr, nullptr, 0);
    }
    mDevice->EndDraw(false);
}

void ScriptInterpreter::SetRenderer(UString* name, UString* config)
{
    if (mSkip)
        return;
    // Drops the old renderer first, so whichever way this method fails, mRenderer is null and
    // Render draws no variable with a stale one.
    Objects::HoldIn(mRenderer, static_cast<Devices::ARenderer*>(nullptr));
    UString* configuration = ResolveConfiguration(config);
    AParameter* variable = FindParam(name);
    if (variable)
    {
        Devices::ARenderer* existing = RendererOf(variable);
        // The renderer already in the variable is reused when no configuration is asked for or
        // when it was made with the same one. Configurations are compared by pointer. In the other
        // cases a new renderer replaces it below.
        if (existing && (!configuration || variable->ActivationContext() == configuration))
        {
            Objects::HoldIn(mRenderer, existing);
        }
    }
    else
    {
        variable = AddNewParam(name, AParameter::eRenderer, false);
        if (!variable)
            return;
    }
    if (!mRenderer)
    {
        // If this fails, a variable added above stays behind empty. The next call finds it, gets
        // no renderer from it and tries to acquire again.
        Devices::ARenderer* renderer = AcquireRenderer(name);
        if (!renderer)
            return;
        Objects::HoldIn(mRenderer, renderer);
        renderer->Configuration(configuration);
        variable->AsCountedObject(renderer);
        // Records the configuration the renderer was made with; the reuse test above compares
        // against it on the next call.
        variable->ActivationContext(configuration);
    }

    // Fragment inputs shared with the renderer's parameters.
    ScriptFragment* script =
        CurrentFragment()
            ? static_cast<ScriptFragment*>(CurrentFragment()->GetInterface(ScriptFragment::InterfaceID()))
            : nullptr;
    // Connections exist only on script fragments, so the renderer is already complete for other
    // fragments.
    if (!script)
        return;
    ScriptFragment::ParameterConnections* connections = script->RendererParameterConnections();
    for (int i = 0; i < connections->Count(); ++i)
    {
        const ScriptFragment::ParameterConnection c = (*connections)[i];
        // A connection with a target applies only to that renderer, matched by pointer. A null or
        // empty target applies to whichever renderer is being set.
        if (c.target != name && c.target && c.target->Length() > 0)
            continue;
        AParameter* input = script->FindInputFromName(c.name);
        // Unset inputs are skipped so that they do not overwrite the renderer's own values.
        if (!input || !input->IsSet())
            continue;
        AParameter* parameter = mRenderer->GetParameter(c.parameter);
        if (!parameter)
            break;
        // The null text makes the input parameter the source of the value.
        SetParameter(parameter, nullptr, input);
    }
}

// Works on the renderer held by the named variable, which need not be the current one. An unknown
// renderer or parameter is passed over without an error.
void ScriptInterpreter::SetRenderParameter(UString* renderer, UString* name, UString* value)
{
    if (mSkip)
        return;
    if (Devices::ARenderer* r = RendererOf(FindParam(renderer)))
        if (AParameter* parameter = r->GetParameter(name))
            SetParameter(parameter, value);
}

void ScriptInterpreter::GetRenderParameter(UString* renderer, UString* name, UString* value)
{
    if (mSkip)
        return;
    // The same lookup as in SetRenderParameter, with the value travelling from the renderer's
    // parameter to the script.
    if (Devices::ARenderer* r = RendererOf(FindParam(renderer)))
        if (AParameter* parameter = r->GetParameter(name))
            GetParameterValue(parameter, value);
}

void ScriptInterpreter::GetCapability(UString* capabilityName, UString* variableName)
{
    if (mSkip)
        return;
    if (!capabilityName || !variableName)
    {
        ReportError(eScriptErrorInvalidArgument,
                    u"capabilityName or variableName target should not be NULL.");
        return;
    }
    // One capability is known, and its name must match in case as well. Others are reported, so a
    // misspelt name does not read as false.
    if (OS::wcscmp(capabilityName->Text(), u"TargetsDifferentFormat") != 0)
    {
        ReportError(eScriptErrorInvalidArgument,
                    Objects::KString(u"Invalid capability name: ") + Objects::KString(capabilityName));
        return;
    }
    // Creates the variable on first use, but an existing one must already be a bool: its type is
    // not changed.
    AParameter* variable = FindParam(variableName);
    if (!variable)
        variable = AddNewParam(variableName, AParameter::eBool, false);
    if (!variable || variable->Type() != AParameter::eBool)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    // Without a device the answer is false.
    variable->AsBool(mDevice && mDevice->Caps().targetsDifferentFormat);
}

// Finds or creates the object behind a plug-in name. The first use asks the factory and stores the
// object in a variable of that name; later uses return it from there, so a plug-in keeps its state
// between calls.
Objects::ARefCounted* ScriptInterpreter::PlugIn(UString* name)
{
    if (!name)
        return nullptr;
    // An existing variable settles the matter even when it holds no object: the result is then
    // null and the factory is not asked.
    if (AParameter* variable = FindParam(name))
        return variable->AsCountedObject();
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(name);
    if (!clone)
        return nullptr;
    auto* counted = dynamic_cast<Objects::ARefCounted*>(clone);
    if (!counted)
    {
        // An object without reference counting cannot be stored in the variable, so it is deleted
        // here.
        delete clone;
        return nullptr;
    }
    // Covers the early return below: when no variable can be added, the new object is let go with
    // this holder.
    Objects::AutoPtr<Objects::ARefCounted> hold = counted;
    AParameter* variable = AddNewParam(name, AParameter::eCountedObject, false);
    if (!variable)
        return nullptr;
    variable->AsCountedObject(counted);
    return counted;
}

void ScriptInterpreter::Call(UString* name, UString* arg0, UString* arg1, UString* arg2)
{
    if (mSkip)
        return;
    // A name that gives no callback is passed over silently, whereas SetDrawMethod reports the
    // same case.
    if (auto* callback = As<AScriptCallback>(PlugIn(name)))
        callback->Execute(this, arg0, arg1, arg2);
}

void ScriptInterpreter::SetDrawMethod(UString* name)
{
    if (mSkip)
        return;
    auto* method = As<AScriptDrawMethod>(PlugIn(name));
    if (!method)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    // Without a context the plug-in is still created and kept in its variable, but no draw method
    // is overridden.
    if (mContext)
        mContext->OverrideDrawMethod(method->DrawFunction());
}
} // namespace Graphics
} // namespace Vyx
