#pragma once

#include "foundation/Export.h"
#include "foundation/NetObjectCount.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/objects/model/ClassIdentity.h"

namespace Vyx
{
namespace Devices
{
class AParameter;
}
namespace Graphics
{
class APipeline;
class ListOfAgents;
class ScriptInterpreter;

// The renderer through which scripts draw worlds: a pipeline of traversal
// agents built from a comma-separated list of agent class names (its
// configuration), with the parameters "MultiThreaded", "StateList" (client
// states of the root traversal state), "InputType" (which realized data the
// agents use) and "OccurrencePath". Rendering copies them into the pipeline
// and a fresh root state, then runs the pipeline over the world.
class VYX_GRAPHICS_API ScriptPipeRenderer : public Devices::ARenderer,
                                            public Objects::NetObjectCountImpl<ScriptPipeRenderer>
{
    VYX_NET_OBJECT_COUNT(ScriptPipeRenderer);

public:
    ScriptPipeRenderer();
    explicit ScriptPipeRenderer(Objects::UString* configuration);
    // A copy has the source's name and agent classes (new agents), and fresh
    // parameters at their defaults.
    ScriptPipeRenderer(const ScriptPipeRenderer& other);
    ScriptPipeRenderer& operator=(const ScriptPipeRenderer&) = delete;
    ~ScriptPipeRenderer() override;

    VYX_CLASS_IDENTITY(ScriptPipeRenderer, u"ScriptPipeRenderer", ARenderer)
    VYX_CLONE_COPY(ScriptPipeRenderer)

    int CurObjectCount() override { return NetObjectCount(); }
    bool Initialize() override;
    bool IsInitialized() override;
    // Stores the text (null too); a text builds a new agent list of the
    // agents the class factory knows, names trimmed of blanks.
    void Configuration(Objects::UString* configuration) override;
    Objects::UString* Configuration() override { return mConfiguration; }
    // False without a world, without a configured agent list or when no
    // root traversal state can be made for the "StateList" client states.
    bool Render(Devices::ADrawContext& context, Objects::IWorld* world) override;
    // The renderer's own parameter, else the first agent input or output of that name.
    Devices::AParameter* GetParameter(Objects::UString* name) override;
    // Sets a parameter from a variable, or from a text (a variable's name or a literal).
    bool SetParameter(ScriptInterpreter* interpreter, Objects::UString* name, Devices::AParameter* value,
                      bool);
    bool SetParameter(ScriptInterpreter* interpreter, Objects::UString* name, Objects::UString* text);

    APipeline& Pipeline() { return *mPipeline; }
    ListOfAgents* Agents() const { return mAgents; }

private:
    void Init();

    Objects::UString* mConfiguration = nullptr;
    APipeline* mPipeline = nullptr;
    Devices::AParameter* mMultiThreaded = nullptr;
    Devices::AParameter* mStateList = nullptr;
    Devices::AParameter* mInputType = nullptr;
    Devices::AParameter* mOccurrencePath = nullptr;
    ListOfAgents* mAgents = nullptr;
};
} // namespace Graphics
} // namespace Vyx
