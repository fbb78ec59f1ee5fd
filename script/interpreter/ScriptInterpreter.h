#pragma once

#include <unordered_map>
#include <vector>

#include "foundation/Export.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/devices/states/RenderStates.h"
#include "platform/objects/Formats.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/containers/Lists.h"
#include "platform/objects/containers/Stack.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/geometry/XPlane.h"
#include "platform/objects/geometry/XPlaneSet.h"
#include "platform/objects/math/Vector.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/KString.h"
#include "platform/os/OS.h"
#include "script/interpreter/ScriptError.h"
#include "script/interpreter/TargetRefCount.h"

namespace Vyx
{
namespace Objects
{
class IWorld;
}
namespace Devices
{
class ADrawContext;
class ARenderEffect;
class AVirtualDevice;
class AFragment;
class ATarget;
class EffectInstance;
class IRenderCamera;
class ARenderer;
class ASamplerState;
struct ShaderMacro;
} // namespace Devices
namespace Graphics
{
class ScriptPipeRenderer;
class ScriptFragment;

// The fragments an interpreter is running, innermost on top.
class VYX_GRAPHICS_API FragmentStack : public Objects::_Stack<Devices::AFragment*>
{
};

// The executor of fragments on one draw context. A host makes one per draw
// context, binds the scene inputs of a fragment (SetupRender) and renders a
// frame (RenderFrame) or a fragment inside an open frame (RenderFragment). A
// script fragment runs its commands through the operations below, one per
// command; the interpreter holds everything the commands share: variables,
// targets, the view state, the current effect and renderer, the If/Else skip
// state and the error record of the last command. One thread uses an
// interpreter at a time; it takes no locks.
class VYX_GRAPHICS_API ScriptInterpreter
{
public:
    ScriptInterpreter(Devices::ADrawContext* context, Objects::EFormat depthStencilFormat);
    virtual ~ScriptInterpreter();
    ScriptInterpreter(const ScriptInterpreter&) = delete;
    ScriptInterpreter& operator=(const ScriptInterpreter&) = delete;

    // Creates a renderer by class name through the class factory (null when
    // the factory knows no such class or it is no renderer).
    virtual Devices::ARenderer* AcquireRenderer(Objects::UString* className);

    Devices::ADrawContext* DrawContext() const { return mContext.Get(); }
    Devices::AVirtualDevice* VirtualDevice() const { return mDevice; }

    // --- Frames and fragments -------------------------------------------------
    void InitializeAll();
    // Binds "final" and "finalDesc" (target), "world" and "camera" inputs of
    // the fragment; null arguments and missing inputs are skipped.
    void SetupRender(Devices::AFragment* fragment, Devices::IRenderCamera* camera, Objects::IWorld* world,
                     Devices::ATarget* target);
    bool RenderFrame(Devices::AFragment* fragment);
    bool RenderFrame(Devices::AFragment* fragment, Devices::IRenderCamera* camera, Objects::IWorld* world,
                     Devices::ATarget* target);
    bool RenderFragment(Devices::AFragment* fragment);
    bool RenderFragment(Devices::AFragment* fragment, Devices::IRenderCamera* camera, Objects::IWorld* world,
                        Devices::ATarget* target);
    void BeginFrame();
    void EndFrame();

    void PushCurrentFragment(Devices::AFragment* fragment);
    // Null, popping nothing, while an If block is open.
    Devices::AFragment* PopCurrentFragment();
    Devices::AFragment* CurrentFragment() const;
    int FragmentDepth() const { return mFragments.Count(); }

    ScriptError& LastError() { return mError; }
    const ScriptError& LastError() const { return mError; }
    void ResetIgnoreFlag();
    bool IgnoreCommands() const { return mSkip; }

    // Conditional skip state (commands If, IfNot, Else, EndIf).
    void If(Objects::UString* name);
    void IfNot(Objects::UString* name);
    void Else();
    void EndIf();
    int IfDepth() const { return mIfDepth; }
    int SkipStartDepth() const { return mSkipStartDepth; }

    // --- Variables -----------------------------------------------------------
    Devices::AParameterSet& Globals() { return mGlobals; }
    static bool IsGlobalParameter(const Objects::UString* name);
    Devices::AParameter* FindParam(Objects::UString* name);
    Devices::AParameter* AddNewParam(Objects::UString* name, Devices::AParameter::EType type,
                                     bool allowExisting);
    void Declare(Objects::UString* name, Objects::UString* type, Objects::UString* value);
    void SetParameter(Objects::UString* name, Objects::UString* value);
    bool SetParameter(Devices::AParameter* target, Objects::UString* text);
    bool SetParameter(Devices::AParameter* target, Objects::UString* text, Devices::AParameter* source);
    bool SetParameterLC(Devices::AParameter* target, Devices::AParameter* source);
    bool GetParameterValue(Devices::AParameter* source, Objects::UString* name);
    void EvaluateParameter(Objects::UString* parameter, Objects::UString* forceEval);
    int IndexOfInternalName(const Devices::AParameterSet& set, Objects::UString* name) const;
    static bool ConvertDotName(const wchar* text, Objects::UString*& base, Objects::UString*& property);
    void AddCamera(Objects::UString* name, Devices::IRenderCamera* camera);
    void AddWorld(Objects::UString* name, Objects::IWorld* world);

    // --- Literal parsers ------------------------------------------------------
    // Stricter than the standard library's (no exponents, no hexadecimal,
    // spaces only before the first digit). Each answers false for text it
    // cannot read (null text included) and writes no message.
    static bool ConvertBool(const wchar* text, bool* value);
    static bool ConvertInt(const wchar* text, int* value);
    static bool ConvertUint(const wchar* text, unsigned* value);
    static bool ConvertFloat(const wchar* text, float* value);
    // Up to n comma-separated values; positions past the values found keep
    // what they held. A bad value fails at once (those before it are stored).
    static bool ConvertFloatCSL(const wchar* text, int n, float* values);
    static bool ConvertIntCSL(const wchar* text, int n, int* values);
    // Each comma-separated token, untrimmed and interned, appended to the list.
    static bool ConvertStringCSL(const wchar* text, Objects::ListOfPUStrings* list);

    // --- Targets and buffers --------------------------------------------------
    void AcquireTarget(Objects::UString* name, Objects::UString* format, Objects::UString* size,
                       Objects::UString* relSize, Objects::UString* msaa, Objects::UString* paging);
    void AssignTarget(Objects::UString* destName, Objects::UString* srcName, Objects::UString* format,
                      Objects::UString* size, Objects::UString* relSize, Objects::UString* msaa);
    void AcquireBuffer(Objects::UString* name, Objects::UString* relSize, int size, int value,
                       Objects::UString* accessFlag);
    void ReleaseGlobalTargets(Objects::UString* value);
    void ReleaseLocalTarget(Objects::UString* name);
    void ReleaseLocalTarget(int index);
    void ReleaseLocalTargets();
    int ChangeLocalTargetCount(Devices::ATarget* target, int delta);
    void ReleaseUnreferencedLocalTargets();
    void ReleaseAll();
    int LocalTargetCount() const { return mLocalTargets.Count(); }
    static bool DoesMatch(Objects::KString& text, const Objects::KString& pattern);

    // --- View state -----------------------------------------------------------
    void SetCamera(Objects::UString* name, int index);
    void SetViewport(const float* viewport);
    void SetViewports(const Objects::Box3* boxes, int count, bool relative);
    void SetScissorRect(const float* rectangle, int type);
    void AddClippingPlane(const vec4<double>& plane);
    void RestoreClippingPlane();
    bool EnableSRGBWrite() const { return mSRGBWrite; }
    void EnableSRGBWrite(bool enable);

    // --- Target binding, clears and copies ------------------------------------
    void SetTarget(int index, Objects::UString* name, int eye);
    void SetTargetLC(int index, void* variable);
    void ClearTargets();
    void SetDepthStencil(Objects::UString* name, bool useDefault);
    void SetDepthStencilLC(void* variable, bool useDefault);
    void SetUnorderedAccessView(int index, Objects::UString* name);
    static bool TargetsAreCompatible(Devices::ATarget* a, Devices::ATarget* b);
    void Clear(const float* color, const float* depth, const int* stencil, const int* clearFlag);
    void ClearRegion(const float* color, const float* depth, const int* stencil, const float* region,
                     const int* clearFlag);
    void ClearLC(void* colorVariable, float depth, int stencil, int flags);
    void ClearUnorderedAccessView(Objects::UString* name, const int* values);
    void CopyDepthStencil(Objects::UString* srcName, Objects::UString* destName);
    void CopyTarget(Objects::UString* name, Objects::UString* destName, Objects::UString* srcMin,
                    Objects::UString* destMin, Objects::UString* size);
    void DumpTargets(Objects::UString* label, bool flag);
    int BoundTargetCount() const { return mTargetCount; }
    Devices::ATarget* BoundTarget(int slot) const { return slot >= 0 && slot < 8 ? mTargets[slot] : nullptr; }
    int BoundUnorderedAccessViewCount() const { return mUAVCount; }

    // --- Effects --------------------------------------------------------------
    Devices::EffectInstance* Effect() const { return mEffect.Get(); }
    void Effect(Devices::EffectInstance* effect);
    void SetEffect(Objects::UString* name, Objects::UString* path, Objects::UString* technique,
                   Objects::UString* macrolist);
    void SetFragmentEffect(Objects::UString* name, Objects::UString* path, Objects::UString* macrolist);
    void RestoreOverrideEffect();
    void SetEffectParameter(Objects::UString* effect, Objects::UString* name, Objects::UString* value,
                            Objects::UString* type);
    void SetTexture(Objects::UString* effect, Objects::UString* name, Objects::UString* value,
                    Objects::UString* texture, Objects::UString* type);

    // --- Render states --------------------------------------------------------
    void SetState(Objects::UString* name, Objects::UString* value);
    void SetStateCommand(Objects::UString* commandName, Objects::UString* name, Objects::UString* parameter,
                         Objects::UString* value, Objects::UString* index);
    bool StateSetterCommitted() const { return mStateSetterCommitted; }

    // --- Render, renderers and plug-ins ---------------------------------------
    void Render(Objects::UString* name, Objects::UString* useDefault, Objects::UString* isTransparentPass);
    void SetRenderer(Objects::UString* name, Objects::UString* config);
    void SetRenderParameter(Objects::UString* renderer, Objects::UString* name, Objects::UString* value);
    void GetRenderParameter(Objects::UString* renderer, Objects::UString* name, Objects::UString* value);
    void GetCapability(Objects::UString* capabilityName, Objects::UString* variableName);
    void Call(Objects::UString* name, Objects::UString* arg0, Objects::UString* arg1, Objects::UString* arg2);
    void SetDrawMethod(Objects::UString* name);
    Devices::ARenderer* CurrentRenderer() const { return mRenderer; }

protected:
    friend class ScriptFragment;

    void ReportError(EScriptErrorID id, const Objects::KString& message);
    Devices::AParameterSet* Locals();

    // Typed readers: the operand as a variable, else as a literal.
    bool GetBoolFromParameter(Objects::UString* text, bool& value);
    bool GetIntFromParameter(Objects::UString* text, int& value);
    bool GetUIntFromParameter(Objects::UString* text, unsigned& value);
    bool GetUCharFromParameter(Objects::UString* text, unsigned char& value);
    bool GetFloatFromParameter(Objects::UString* text, float& value);
    bool GetFloat4FromParameter(Objects::UString* text, vec4<float>& value);
    bool GetFloat3FromParameter(Objects::UString* text, vec3<float>& value);
    bool GetInt3FromParameter(Objects::UString* text, vec3<int>& value);
    bool GetStringFromParameter(Objects::UString* text, Objects::UString*& value);

    Devices::AParameter* FindPropertyOfParam(Devices::AParameter* base, Objects::UString* property);
    void ReleaseGlobalTarget(int index);
    void ActivateTargets();
    void SetTargetImp(int index, Devices::AParameter* variable, int eye);
    void SetDepthStencilImp(Devices::AParameter* variable, bool useDefault);
    void SetEffectParameter(Objects::UString* effect, Objects::UString* name, Objects::UString* value,
                            Devices::AParameter* source, Objects::UString* type, bool reportMismatch);
    // The variable of an effect: as FindParam finds it, or for a dotted name
    // (effects are named by their file, "over.fx") the variable of that whole name.
    Devices::AParameter* FindEffectVariable(Objects::UString* name);
    // The same on a given effect instance (not null).
    void SetEffectParameterOn(Devices::EffectInstance* instance, Objects::UString* name,
                              Objects::UString* value, Devices::AParameter* source, bool reportMismatch);
    void ParseShaderMacros(Objects::UString* macrolist, Objects::_ArrayList<Devices::ShaderMacro>& macros);
    void ApplySystemShaderMacros(Objects::_ArrayList<Devices::ShaderMacro>& macros);
    void ParseArgumentSettting(const Objects::KString& text, Objects::KString& name, Objects::KString& value);
    Devices::ASamplerState* AcquireSamplerStateWithSettings(Objects::UString* description);
    void AcquireAndAddSamplerState(Devices::ASamplerState*& sampler, Objects::UString* description,
                                   Devices::AParameter*& variable);

private:
    // How a variable name reads: its scope, and for a dotted name its base
    // and property; worked out once per name.
    struct NameParts
    {
        bool global = false;
        bool fragmentPort = false;
        bool dotted = false;
        bool valid = true;
        Objects::UString* search = nullptr;
        Objects::UString* base = nullptr;
        Objects::UString* baseWithPrefix = nullptr;
        Objects::UString* property = nullptr;
    };
    const NameParts& PartsOf(Objects::UString* name);

    // The text of a string variable named by `text` when it begins with "@"
    // and names one, else `text`.
    Objects::UString* Indirect(Objects::UString* text);
    // A configuration text resolved through at most two string variables.
    Objects::UString* ResolveConfiguration(Objects::UString* text);
    Devices::ATarget* CurrentDepthStencil() const;
    void ApplyScissor(int oldWidth, int oldHeight, int width, int height);
    bool TargetSize(const Devices::ATarget* target, int& width, int& height) const;
    void ReleaseTargetOf(Devices::AParameter* variable);
    void ShareEffectParameters(Objects::UString* variableName, Devices::EffectInstance* instance);
    void ActivateEffect(Objects::UString* variableName, Devices::EffectInstance* instance);
    // The global and property variables and every target, globals first.
    void ReleaseVariablesAndTargets();
    bool PrepareClear(const float* color, const float* depth, const int* stencil, const int* clearFlag,
                      int& flags);
    void ActivateNewInstance(Objects::UString* variableName, Devices::AParameter* variable,
                             Devices::ARenderEffect* effect);
    void RenderQuad(Objects::UString* useDefault);
    void RenderBox(Objects::UString* centre, Objects::UString* size);
    void RenderVariable(Objects::UString* name, Objects::UString* isTransparentPass);
    Objects::ARefCounted* PlugIn(Objects::UString* name);
    void DeleteMacros(Objects::_ArrayList<Devices::ShaderMacro>& macros);

    Devices::AVirtualDevice* mDevice = nullptr;
    Objects::AutoPtr<Devices::ADrawContext> mContext;

    // Conditional skip.
    int mIfDepth = 0;
    int mSkipStartDepth = -1;
    bool mSkip = false;
    bool mStateSetterCommitted = false;

    // Scissor: the script's rectangle (left, top, right, bottom) and its kind
    // (0 fractions, 1 pixels); the device rectangle saved at the fragment push.
    bool mScissorChanged = false;
    float mScissor[4] = {0, 0, 1, 1};
    int mScissorKind = 0;
    float mSavedScissor[4] = {0, 0, 1, 1};
    bool mSavedScissorNonZero = false;

    // The device's blend, depth-stencil and rasterizer states at each
    // fragment push, one entry per fragment depth, set again at its pop:
    // "SetState" and committed state setters change the device at once, and
    // what a fragment leaves must not reach what is drawn after it.
    struct DeviceStates
    {
        Devices::ABlendState blend;
        Devices::ADepthStencilState depth;
        Devices::ARasterizerState raster;
        bool saved = false;
    };
    std::vector<DeviceStates> mSavedStates;

    // Viewport (fractions, an empty box until set) and the viewport boxes.
    float mViewport[4] = {2e30f, 2e30f, -2e30f, -2e30f};
    Objects::Box3* mViewportBoxes = nullptr;
    int mViewportBoxCount = 0;
    bool mViewportBoxesRelative = false;

    // The last AddClippingPlane: its slot (see AddClippingPlane) and the plane it replaced.
    Objects::XPlane<double> mSavedPlane;
    int mClippingSlot = -3;

    // Bindings.
    int mTargetCount = 0;
    Devices::ATarget* mTargets[8] = {};
    int mUAVCount = 0;
    Objects::ARefCounted* mUAVs[8] = {};
    Devices::AParameter* mCurrentDepthStencil = nullptr;
    bool mUseDefaultDepthStencil = true;
    Devices::ATarget* mDefaultDepthStencil = nullptr;
    bool mSRGBWrite = false;
    Objects::EFormat mDepthStencilFormat;

    Objects::AutoPtr<Devices::EffectInstance> mEffect;
    Objects::AutoPtr<Devices::EffectInstance> mSavedOverride;
    Devices::ARenderer* mRenderer = nullptr;

    Objects::_ArrayList<TargetRefCount*> mLocalTargets;
    Devices::AParameterSet mGlobals;
    Devices::AParameterSet mProperties;
    FragmentStack mFragments;
    ScriptError mError;
    std::unordered_map<const Objects::UString*, NameParts> mNameParts;
    NameParts mScratchParts;
};
} // namespace Graphics
} // namespace Vyx
