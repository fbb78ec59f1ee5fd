#pragma once

#include "foundation/Export.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/ParameterSet.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/model/ClassIdentity.h"
#include "platform/os/OS.h"
#include "script/commands/SScriptCommandIterator.h"
#include "script/commands/SScriptCommands.h"
#include "script/commands/ScriptCommandTable.h"
#include "script/fragments/AScriptProcFragment.h"

namespace Vyx
{
namespace Devices
{
class InParameter;
}
namespace Graphics
{
class ScriptInterpreter;

// A fragment whose work is a script: a list of commands that the interpreter
// runs one by one on its draw context. It takes part in fragment graphs like
// any fragment, with inputs and outputs, and is stored as XML. Besides its
// commands it carries a table of command handlers, its own local script
// variables (kept between runs), and the lists that share fragment inputs
// with effect and renderer parameters.
class VYX_GRAPHICS_API ScriptFragment : public AScriptProcFragment
{
public:
    static constexpr int kFragmentGraphType = 6;
    static constexpr int kScriptFragmentType = 16;
    static constexpr int kProceduralFragmentType = 17;

    // One fragment input shared with a parameter of an effect or a renderer.
    struct ParameterConnection
    {
        Objects::UString* name = nullptr;      // the fragment input
        Objects::UString* parameter = nullptr; // the receiving parameter
        Objects::UString* target = nullptr;    // the effect or renderer variable
    };
    using ParameterConnections = Objects::_ArrayList<ParameterConnection>;

    using CommandHandler = void (*)(SScriptCommand* command, ScriptInterpreter* interpreter);

    explicit ScriptFragment(CreationType creation = eCreatedInCode);
    // A copy has the commands, connections and handlers, and no local variables.
    ScriptFragment(const ScriptFragment& other);
    // Assignment copies the local variables too.
    ScriptFragment& operator=(const ScriptFragment& other);
    ~ScriptFragment() override;

    VYX_CLASS_IDENTITY(ScriptFragment, u"ScriptFragment", AScriptProcFragment)
    VYX_CLONE_COPY(ScriptFragment)
    // The super-class name is the class name too.
    Objects::UString* SuperClass() override { return InterfaceID(); }

    // --- Commands -----------------------------------------------------------
    void AddCommand(const wchar* name, const wchar* arg0 = nullptr, const wchar* arg1 = nullptr,
                    const wchar* arg2 = nullptr, const wchar* arg3 = nullptr, const wchar* arg4 = nullptr,
                    const wchar* arg5 = nullptr)
    {
        mCommands.InsertCommand(-1, name, arg0, arg1, arg2, arg3, arg4, arg5);
    }
    void InsertCommand(int position, const wchar* name, const wchar* arg0 = nullptr,
                       const wchar* arg1 = nullptr, const wchar* arg2 = nullptr, const wchar* arg3 = nullptr,
                       const wchar* arg4 = nullptr, const wchar* arg5 = nullptr)
    {
        mCommands.InsertCommand(position, name, arg0, arg1, arg2, arg3, arg4, arg5);
    }
    bool RemoveCommand(const wchar* name);
    bool RemoveCommand(Objects::UString* name) { return mCommands.RemoveCommand(name); }
    void ClearCommands() { mCommands.Clear(); }
    int CommandCount() const { return mCommands.CommandCount(); }
    SScriptCommand& Command(int index) { return mCommands.Command(index); }
    SScriptCommandIterator GetScriptCommandIterator() const { return mCommands.GetIterator(); }
    SScriptCommands& Commands() { return mCommands; }
    const SScriptCommands& Commands() const { return mCommands; }

    // --- Parameter sharing --------------------------------------------------
    // Appends a connection (a null parameter name means the input's name).
    void AddEffectInstanceParameter(const wchar* name, const wchar* parameter, const wchar* effect);
    void AddRenderParameter(const wchar* name, const wchar* parameter, const wchar* renderer);
    // Adds the input to the fragment's inputs first, then a connection named after it.
    void AddEffectInstanceParameter(Devices::InParameter* input, const wchar* parameter, const wchar* effect);
    void AddRenderParameter(Devices::InParameter* input, const wchar* parameter, const wchar* renderer);
    ParameterConnections* EffectInstanceParameterConnections() { return &mEffectConnections; }
    ParameterConnections* RendererParameterConnections() { return &mRendererConnections; }

    // The inputs "world", "camera", "drawAgents", "imposterEffect",
    // "imposterMesh", "DrawImposterForCell", "multiThreaded", "occurrencePath".
    void AddStdPipelineParameters();
    // The inputs "final", "finalDesc", "viewport" and the output "output".
    void AddStdTargetParameters();

    // The fragment's own script variables.
    Devices::AParameterSet& Locals() { return mLocals; }

    // --- Running ------------------------------------------------------------
    // Runs the commands in list order on the interpreter; false when a command
    // failed (the interpreter's error record tells which), the draw context
    // was aborted, or a record is broken. Whatever the outcome, the fragment
    // is popped from the interpreter again and the scissor it changed is
    // restored.
    bool Render(ScriptInterpreter* interpreter);
    bool Run(void* context) override;
    bool Initialize() override { return true; }
    bool IsInitialized() const override { return true; }

    // --- XML and resources --------------------------------------------------
    void ToXML(Objects::StringBuilderA& out) const override;
    bool FromXML(Objects::StringBuilderA& text) override;
    void OutputShareParameter(Objects::StringBuilderA& out) const;
    Devices::ResourceFileIterator* GetResourceFiles() override;

protected:
    // The command handlers, one per command (the brackets have none).
    static void OnNop(SScriptCommand*, ScriptInterpreter*);
    static void OnBeginFrame(SScriptCommand*, ScriptInterpreter*);
    static void OnEndFrame(SScriptCommand*, ScriptInterpreter*);
    static void OnAcquireBuffer(SScriptCommand*, ScriptInterpreter*);
    static void OnAcquireTarget(SScriptCommand*, ScriptInterpreter*);
    static void OnAssignTarget(SScriptCommand*, ScriptInterpreter*);
    static void OnReleaseGlobalTargets(SScriptCommand*, ScriptInterpreter*);
    static void OnReleaseLocalTarget(SScriptCommand*, ScriptInterpreter*);
    static void OnReleaseAll(SScriptCommand*, ScriptInterpreter*);
    static void OnRestoreOverrideEffect(SScriptCommand*, ScriptInterpreter*);
    static void OnIf(SScriptCommand*, ScriptInterpreter*);
    static void OnIfNot(SScriptCommand*, ScriptInterpreter*);
    static void OnElse(SScriptCommand*, ScriptInterpreter*);
    static void OnEndIf(SScriptCommand*, ScriptInterpreter*);
    static void OnSetState(SScriptCommand*, ScriptInterpreter*);
    static void OnSetStateCommand(SScriptCommand*, ScriptInterpreter*);
    static void OnDeclare(SScriptCommand*, ScriptInterpreter*);
    static void OnSetTarget(SScriptCommand*, ScriptInterpreter*);
    static void OnSetDepthStencil(SScriptCommand*, ScriptInterpreter*);
    static void OnSetUnorderedAccessView(SScriptCommand*, ScriptInterpreter*);
    static void OnSetCamera(SScriptCommand*, ScriptInterpreter*);
    static void OnSetViewport(SScriptCommand*, ScriptInterpreter*);
    static void OnSetScissorRect(SScriptCommand*, ScriptInterpreter*);
    static void OnSetDrawMethod(SScriptCommand*, ScriptInterpreter*);
    static void OnSetEffect(SScriptCommand*, ScriptInterpreter*);
    static void OnSetFragmentEffect(SScriptCommand*, ScriptInterpreter*);
    static void OnSetEffectParameter(SScriptCommand*, ScriptInterpreter*);
    static void OnSetParameter(SScriptCommand*, ScriptInterpreter*);
    static void OnSetTexture(SScriptCommand*, ScriptInterpreter*);
    static void OnSetRenderer(SScriptCommand*, ScriptInterpreter*);
    static void OnSetRenderParameter(SScriptCommand*, ScriptInterpreter*);
    static void OnGetRenderParameter(SScriptCommand*, ScriptInterpreter*);
    static void OnCall(SScriptCommand*, ScriptInterpreter*);
    static void OnEvaluateParameter(SScriptCommand*, ScriptInterpreter*);
    static void OnAddClippingPlane(SScriptCommand*, ScriptInterpreter*);
    static void OnRestoreClippingPlane(SScriptCommand*, ScriptInterpreter*);
    static void OnEnableSRGBWrite(SScriptCommand*, ScriptInterpreter*);
    static void OnClear(SScriptCommand*, ScriptInterpreter*);
    static void OnClearRegion(SScriptCommand*, ScriptInterpreter*);
    static void OnCopyDepthStencil(SScriptCommand*, ScriptInterpreter*);
    static void OnCopyTarget(SScriptCommand*, ScriptInterpreter*);
    static void OnRender(SScriptCommand*, ScriptInterpreter*);
    static void OnGetCapability(SScriptCommand*, ScriptInterpreter*);
    static void OnClearUnorderedAccessView(SScriptCommand*, ScriptInterpreter*);

private:
    static constexpr int kHandlerCount = eCommandClearUnorderedAccessView + 1;
    void FillHandlers();
    void CopyConnections(const ScriptFragment& other);
    // Restores the scissor the run changed and pops the fragment.
    void EndRun(ScriptInterpreter* interpreter);
    bool ReadXML(Objects::StringBuilderA& text);
    void WriteXML(Objects::StringBuilderA& out) const;
    Devices::ResourceFileIterator* ScanResourceFiles();

    ParameterConnections mEffectConnections;
    ParameterConnections mRendererConnections;
    SScriptCommands mCommands;
    CommandHandler mHandlers[kHandlerCount];
    Devices::AParameterSet mLocals;
};
} // namespace Graphics
} // namespace Vyx
