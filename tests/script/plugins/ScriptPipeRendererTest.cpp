/*
 * Exercises the script renderer from both sides: directly, through its configuration text,
 * parameters, clones and Render, and through the interpreter, where script commands create
 * renderers and callbacks and draw quads and boxes. A comma-separated configuration becomes the
 * pipeline's list of agents, and Render needs that list, a world and a root state. On the script
 * side, commands are only queued by AddCommand and take effect in RenderFragment. Tests that then
 * look up the fragment's variables push it as the current fragment first and pop it at the end.
 */
#include "script/plugins/ScriptPipeRenderer.h"
#include "pipeline/agents/AAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawManager.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/math/SharedMatrix.h"
#include "script/plugins/AScriptCallback.h"
#include "tests/script/ScriptRenderTestSupport.h"

namespace ScriptTests
{
namespace
{
// Gives the class names in list order, so a comparison also checks the order of the agents. A
// renderer without an agent list gives an empty vector. Equal names do not mean shared agents;
// that takes a comparison of the pointers.
std::vector<std::string> AgentClasses(ScriptPipeRenderer& r)
{
    std::vector<std::string> names;
    ListOfAgents* agents = r.Pipeline().Agents();
    for (int i = 0; agents && i < agents->Count(); ++i)
        names.push_back(Utf8((*agents)[i]->ClassName()));
    return names;
}

// Counts its runs and keeps the texts it was given.
class CountingCallback : public AScriptCallback
{
public:
    VYX_CLONE_COPY(CountingCallback)
    bool Execute(ScriptInterpreter*, Objects::UString* a, Objects::UString* b, Objects::UString* c) override
    {
        ++runs;
        // Only the last run's arguments survive. They are kept as bare pointers and later compared
        // by address, which relies on equal texts sharing one string object.
        args = {a, b, c};
        return true;
    }
    int runs = 0;
    std::vector<Objects::UString*> args;
};
} // namespace

using ScriptPipeRendererTest = ScriptTest;

TEST_F(ScriptPipeRendererTest, AgentListsSkipUnknownNamesAndTrimBlanks)
{
    Objects::AutoPtr<ScriptPipeRenderer> r = new ScriptPipeRenderer(U(u"LODAgent,NoSuchAgent,DrawAgent"));
    EXPECT_EQ(AgentClasses(*r), (std::vector<std::string>{"LODAgent", "DrawAgent"}));
    r->Configuration(U(u"FrustumAgent, DrawAgent "));
    EXPECT_EQ(AgentClasses(*r), (std::vector<std::string>{"FrustumAgent", "DrawAgent"}))
        << "a blank after the comma does not lose the agent";

    r->Configuration(nullptr);
    EXPECT_EQ(r->Configuration(), nullptr);
    EXPECT_EQ(AgentClasses(*r).size(), 2u) << "a null configuration keeps the agents";
    // The clone gets its agents from the configuration, not from the original's list: with the
    // configuration now null it has none, while the original still has two.
    Objects::AutoPtr<ScriptPipeRenderer> copy = static_cast<ScriptPipeRenderer*>(r->Clone());
    EXPECT_TRUE(AgentClasses(*copy).empty());
}

TEST_F(ScriptPipeRendererTest, ParametersAndClones)
{
    Objects::AutoPtr<ScriptPipeRenderer> r = new ScriptPipeRenderer(U(u"LODAgent,DrawAgent"));
    AParameter* threaded = r->GetParameter(U(u"MultiThreaded"));
    ASSERT_NE(threaded, nullptr);
    EXPECT_FALSE(threaded->AsBool());
    EXPECT_EQ(Utf8(r->GetParameter(U(u"InputType"))->AsString()), "BaseData");
    EXPECT_TRUE(r->GetParameter(U(u"OccurrencePath"))->AsBool());
    EXPECT_EQ(r->GetParameter(U(u"NoSuchParameter")), nullptr);
    // Changed before cloning, so that the clone's false further down shows that parameter values
    // are not carried over, although the configuration is.
    threaded->AsBool(true);
    Objects::AutoPtr<ScriptPipeRenderer> copy = static_cast<ScriptPipeRenderer*>(r->Clone());
    EXPECT_EQ(AgentClasses(*copy), (std::vector<std::string>{"LODAgent", "DrawAgent"}));
    EXPECT_NE((*copy->Pipeline().Agents())[0], (*r->Pipeline().Agents())[0]) << "new agents";
    EXPECT_FALSE(copy->GetParameter(U(u"MultiThreaded"))->AsBool()) << "a copy starts from the defaults";
    EXPECT_EQ(copy->Name(), U(u"ScriptPipeRenderer"));
    // The clone was taken before this call and gets no Initialize of its own, yet it must report
    // itself initialized.
    EXPECT_TRUE(r->Initialize());
    EXPECT_TRUE(copy->IsInitialized());
}

TEST_F(ScriptPipeRendererTest, SettingParametersFromTextAndVariables)
{
    Objects::AutoPtr<ScriptPipeRenderer> r = new ScriptPipeRenderer(U(u"DrawAgent"));
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"number", u"float", u"1");
    f->AddCommand(u"Declare", u"states", u"string", u"A,B");
    ASSERT_TRUE(interpreter->RenderFragment(f));
    // The variables declared above are found by name only through the current fragment, so it has
    // to be pushed before SetParameter can resolve "number" and "states".
    interpreter->PushCurrentFragment(f);
    EXPECT_TRUE(r->SetParameter(interpreter, U(u"MultiThreaded"), U(u"true")));
    EXPECT_TRUE(r->GetParameter(U(u"MultiThreaded"))->AsBool());
    EXPECT_FALSE(r->SetParameter(interpreter, U(u"MultiThreaded"), U(u"number")))
        << "a variable of another type is not parsed as text";
    // The value names a string variable, so its content "A,B" is used and split at the comma into
    // two states. Taken as plain text, "states" would give one.
    EXPECT_TRUE(r->SetParameter(interpreter, U(u"StateList"), U(u"states")));
    EXPECT_EQ(r->GetParameter(U(u"StateList"))->AsUStringArray().size(), 2u);
    EXPECT_FALSE(r->SetParameter(interpreter, U(u"Nothing"), U(u"1")));
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptPipeRendererTest, RenderNeedsAWorldAnAgentListAndARootState)
{
    TwoTriangles scene(*device);
    Objects::AutoPtr<ScriptPipeRenderer> unconfigured = new ScriptPipeRenderer();
    EXPECT_FALSE(unconfigured->Render(*context, scene.world.Get()));
    Objects::AutoPtr<ScriptPipeRenderer> r =
        new ScriptPipeRenderer(U(u"RealizeBoxAgent,SwapAgent,DrawAgent"));
    EXPECT_FALSE(r->Render(*context, nullptr));
    device->ClearLog();
    EXPECT_TRUE(r->Render(*context, scene.world.Get()));
    EXPECT_EQ(Logged("DrawMesh ").size(), 2u);
    // The world and the agents are the same as in the successful call, so the unknown state name
    // alone makes this Render fail.
    r->GetParameter(U(u"StateList"))->AsUStringArray({U(u"NoSuchClientState")});
    EXPECT_FALSE(r->Render(*context, scene.world.Get()))
        << "no root state: nothing is traversed, and it says so";
}

TEST_F(ScriptPipeRendererTest, RenderersInScriptVariables)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"Declare", u"cfg", u"string", u"DrawAgent");
    f->AddCommand(u"SetRenderer", u"ScriptPipeRenderer", u"cfg");
    ASSERT_TRUE(interpreter->RenderFragment(f));
    interpreter->PushCurrentFragment(f);
    AParameter* variable = interpreter->FindParam(U(u"ScriptPipeRenderer"));
    ASSERT_NE(variable, nullptr);
    // A bare pointer that holds no reference. It serves only to compare addresses, as the renderer
    // may be gone once the variable receives another one.
    Objects::ARefCounted* first = variable->AsCountedObject();
    // "cfg" resolves to "DrawAgent", the text the renderer was made with. The next call passes a
    // list that is no variable's name, so it is used as it stands.
    interpreter->SetRenderer(U(u"ScriptPipeRenderer"), U(u"cfg"));
    EXPECT_EQ(variable->AsCountedObject(), first) << "the same configuration keeps the renderer";
    interpreter->SetRenderer(U(u"ScriptPipeRenderer"), U(u"LODAgent,DrawAgent"));
    EXPECT_NE(variable->AsCountedObject(), first)
        << "a new configuration makes a new one in the same variable";
    EXPECT_EQ(interpreter->CurrentRenderer(), variable->AsCountedObject());

    interpreter->SetRenderParameter(U(u"ScriptPipeRenderer"), U(u"MultiThreaded"), U(u"true"));
    // Starts as false, so the true read at the end can only have come from the renderer's
    // parameter.
    interpreter->Declare(U(u"mt"), U(u"bool"), U(u"false"));
    interpreter->GetRenderParameter(U(u"ScriptPipeRenderer"), U(u"MultiThreaded"), U(u"mt"));
    EXPECT_TRUE(f->Locals()[U(u"mt")]->AsBool());

    // "can" was never declared: the call creates it. Only its type is checked, because the answer
    // itself depends on the device.
    interpreter->GetCapability(U(u"TargetsDifferentFormat"), U(u"can"));
    ASSERT_NE(f->Locals()[U(u"can")], nullptr);
    EXPECT_EQ(f->Locals()[U(u"can")]->Type(), AParameter::eBool);
    interpreter->GetCapability(U(u"Teleport"), U(u"can"));
    EXPECT_EQ(Utf8(interpreter->LastError().Message()), "Invalid capability name: Teleport");
    interpreter->PopCurrentFragment();
}

TEST_F(ScriptPipeRendererTest, CallbacksAreMadeOnceAndRunWithTheirArguments)
{
    // The callback must be registered before the commands run, since they find it by this name. It
    // is removed at the end so that later tests do not meet it in the shared factory.
    Objects::ObjModel::Factory()->AddObject(U(u"TestCountingCallback"), new CountingCallback());
    ScriptFragment* f = Script();
    f->AddCommand(u"Call", u"TestCountingCallback", u"a", nullptr, u"c");
    f->AddCommand(u"Call", u"TestCountingCallback", u"x");
    // An unknown callback does not stop the fragment: RenderFragment still succeeds, and no
    // variable is made for the name.
    f->AddCommand(u"Call", u"NoSuchCallback", u"x");
    ASSERT_TRUE(interpreter->RenderFragment(f));
    interpreter->PushCurrentFragment(f);
    // The interpreter keeps the callback in a variable with the callback's name, as a counted
    // object, so the interface has to be asked for before the cast.
    auto* callback = static_cast<CountingCallback*>(interpreter->FindParam(U(u"TestCountingCallback"))
                                                        ->AsCountedObject()
                                                        ->GetInterface(AScriptCallback::InterfaceID()));
    ASSERT_NE(callback, nullptr);
    EXPECT_EQ(callback->runs, 2) << "the same object runs both commands";
    EXPECT_EQ(callback->args, (std::vector<Objects::UString*>{U(u"x"), nullptr, nullptr}));
    EXPECT_EQ(interpreter->FindParam(U(u"NoSuchCallback")), nullptr);
    interpreter->PopCurrentFragment();
    Objects::ObjModel::Factory()->RemoveObject(U(u"TestCountingCallback"));
}

TEST_F(ScriptPipeRendererTest, QuadsAndBoxesNeedABoundTargetAndAnEffect)
{
    ScriptFragment* f = Script();
    f->AddCommand(u"SetEffect", u"fx", BlitEffectPath().c_str());
    // Runs while no target is bound and must draw nothing. The two draws expected below are the
    // later quad and the box.
    f->AddCommand(u"Render", u"quad");
    f->AddCommand(u"AcquireTarget", u"::t", u"R8G8B8A8_UNORM", u"16,16");
    f->AddCommand(u"SetTarget", u"0", u"::t");
    f->AddCommand(u"SetState", u"s", u"FillNoCullScissor");
    f->AddCommand(u"SetState", u"b", u"BlendOver");
    f->AddCommand(u"Render", u"QUAD");
    f->AddCommand(u"Render", u"box", u"0,0,0", u"2,2,2");
    device->ClearLog();
    // Read before the run, because the draw manager is shared and its count need not start at
    // zero.
    const int boxes = Devices::Sys::mDrawManager->BoxCount();
    ASSERT_TRUE(interpreter->RenderFragment(f)) << Utf8(interpreter->LastError().Message());
    const std::vector<std::string> log = device->Log();
    EXPECT_EQ(Logged("BeginDraw").size(), 2u) << "no draw before a target is bound";
    // While the scissor is on, the quad draws with the scissored states and gives the old ones back.
    const std::vector<std::string> order = {
        "BeginDraw",      "SetBlendState off", "SetRasterizerState cull 1", "SetDepthStencilState notest",
        "DrawMesh 4 4 6", "SetBlendState on"};
    size_t at = 0;
    // Matches the expected lines as a subsequence: others may come between them, but the order
    // must hold. The position moves on only when a line starts with the text awaited, so it ends
    // at the first one missing, or at 6 when all were found. The size check comes first because
    // the log goes on after the last match.
    for (const std::string& line : log)
        if (at < order.size() && line.rfind(order[at], 0) == 0)
            ++at;
    EXPECT_EQ(at, order.size()) << "missing " << (at < order.size() ? order[at] : "");
    EXPECT_EQ(Devices::Sys::mDrawManager->BoxCount(), boxes + 1) << "the box is drawn once";
}
} // namespace ScriptTests
