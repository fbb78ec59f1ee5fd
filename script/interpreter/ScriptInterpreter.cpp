// The interpreter's life, its frame and fragment entry points, the fragment
// stack, the conditional skip state and the error record.

#include "script/interpreter/ScriptInterpreter.h"

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/spatial/IWorld.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
#include "script/interpreter/ScriptNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AFragment;
using Devices::AParameter;
using Objects::UString;

// Runs fragments on a device and keeps what they share: global parameters, the fragment stack, the
// conditional state and the last error. A frame call fills the scene inputs, opens a device frame,
// dispatches on the fragment's type and then releases the local targets. Device states are kept
// twice, around a whole run and around each pushed fragment, so that a script's changes don't leak
// out. If, IfNot, Else and EndIf work on one skip flag and two depths, and the frame calls leave
// the device alone while that flag is set.
ScriptInterpreter::ScriptInterpreter(Devices::ADrawContext* context, Objects::EFormat depthStencilFormat)
    : mContext(context), mDepthStencilFormat(depthStencilFormat)
{
    mDevice = context ? context->VirtualDevice() : nullptr;
    if (mDevice)
        mDevice->AddRef();
    mCurrentDepthStencil = new AParameter(ScriptNames::CurrentDepthStencil(), AParameter::eTarget);
    // The interpreter's own reference, given back in the destructor after the variables are
    // released, so the pointer stays valid until then.
    mCurrentDepthStencil->AddRef();
    mGlobals.Add(mCurrentDepthStencil);
    InitializeAll();
}

ScriptInterpreter::~ScriptInterpreter()
{
    // Variables and targets go first, while the device is still held; the device's reference is
    // given back last.
    ReleaseVariablesAndTargets();
    Objects::HoldIn(mRenderer, static_cast<Devices::ARenderer*>(nullptr));
    delete[] mViewportBoxes;
    mViewportBoxes = nullptr;
    if (mDefaultDepthStencil)
    {
        mDefaultDepthStencil->Release();
        mDefaultDepthStencil->ReleaseRef();
        mDefaultDepthStencil = nullptr;
    }
    mEffect = nullptr;
    mSavedOverride = nullptr;
    mCurrentDepthStencil->ReleaseRef();
    for (Objects::ARefCounted*& uav : mUAVs)
        Objects::HoldIn(uav, static_cast<Objects::ARefCounted*>(nullptr));
    if (mDevice)
        mDevice->ReleaseRef();
}

// Creates a renderer by class name. The result is null for a null name, an unknown class or a
// class that is no renderer. No reference is added here, so holding the object is up to the
// caller.
Devices::ARenderer* ScriptInterpreter::AcquireRenderer(UString* className)
{
    if (!className)
        return nullptr;
    Objects::IClone* clone = Objects::ObjModel::Factory()->Create(className);
    if (!clone)
        return nullptr;
    if (auto* renderer = dynamic_cast<Devices::ARenderer*>(clone))
        return renderer;
    // Not a renderer: nothing holds the clone, so it is given back here.
    if (auto* counted = dynamic_cast<Objects::ARefCounted*>(clone))
        counted->Delete();
    else
        delete clone;
    return nullptr;
}

// Fills the global parameters with the standard agent lists, which scripts name as in
// "::StdDrawAgents". The order of agents within a string is part of its value.
void ScriptInterpreter::InitializeAll()
{
    struct Standard
    {
        UString* name;
        AParameter::EType type;
        const wchar* value;
    };
    const Standard standard[] = {
        {ScriptNames::StdDrawAgents(), AParameter::eString,
         u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,TextureAgent,"
         u"TextAgent,"
         u"DrawAgent"},
        {Objects::Intern(u"::StdOpaqueAgents"), AParameter::eString,
         u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,TextureAgent,"
         u"TextAgent,"
         u"TransparencyAgent,DrawAgent"},
        {Objects::Intern(u"::StdShadowMapAgents"), AParameter::eString,
         u"DrawFilterAgent,ShadowCastingFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
         u"SwapAgent,"
         u"TextureAgent,TextAgent,DrawAgent"},
        {Objects::Intern(u"::StdVoxelizationShadowMapAgents"), AParameter::eString,
         u"DrawFilterAgent,ShadowCastingFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,"
         u"SwapAgent,"
         u"VoxelizationHistogramAgent,TextureAgent,DrawAgent"},
        {Objects::Intern(u"::StdVoxelizationAgents"), AParameter::eString,
         u"DrawFilterAgent,RealizeBoxAgent,LODAgent,ImposterAgent,SwapAgent,VoxelizationCullAgent,"
         u"TextureAgent,"
         u"TransparencyAgent,DrawAgent"},
        {Objects::Intern(u"::StdTranslucencyAgents"), AParameter::eString,
         u"DrawFilterAgent,RealizeBoxAgent,FrustumAgent,LODAgent,ImposterAgent,SwapAgent,TextureAgent,"
         u"TextAgent,"
         u"TranslucencyAgent,TransparencyAgent,DrawAgent"},
        {ScriptNames::LODStrategyGlobal(), AParameter::eCountedObject, nullptr},
    };
    // An entry without a value is still added as a parameter, but nothing is assigned to it.
    for (const Standard& s : standard)
    {
        AParameter* p = AddNewParam(s.name, s.type, false);
        if (!p)
            return; // already there: the sequence stops at that entry
        if (s.value)
            p->AsString(s.value);
    }
}

// Assigns the scene to those inputs the fragment has. A null argument leaves its input as it was:
// with only a target given, camera and world keep their earlier values.
void ScriptInterpreter::SetupRender(AFragment* fragment, Devices::IRenderCamera* camera,
                                    Objects::IWorld* world, Devices::ATarget* target)
{
    if (!fragment)
        return;
    // Looks the name up first, so an input the fragment doesn't declare gives null and is passed
    // over.
    auto input = [&](UString* name) -> AParameter*
    {
        const int i = fragment->Inputs().IndexOfName(name);
        return i >= 0 ? fragment->Input(i) : nullptr;
    };
    if (target)
    {
        if (AParameter* p = input(ScriptNames::Final()))
            p->AsTarget(target);
        if (AParameter* p = input(ScriptNames::FinalDesc()))
            p->AsTarget(target);
    }
    if (world)
        if (AParameter* p = input(ScriptNames::World()))
            p->AsWorld(world);
    if (camera)
        if (AParameter* p = input(ScriptNames::Camera()))
            p->AsCamera(camera);
}

bool ScriptInterpreter::RenderFrame(AFragment* fragment, Devices::IRenderCamera* camera,
                                    Objects::IWorld* world, Devices::ATarget* target)
{
    SetupRender(fragment, camera, world, target);
    return RenderFrame(fragment);
}

// Renders the fragment as a device frame of its own. An exception does not leave this method: it
// is logged and turned into a false result.
bool ScriptInterpreter::RenderFrame(AFragment* fragment)
{
    bool result = false;
    try
    {
        if (!mSkip && mDevice)
            mDevice->BeginFrame(fragment);
        result = RenderFragment(fragment);
    }
    catch (...)
    {
        // Clearing the flag lets the block below end the frame and release the targets even if the
        // exception came from inside a skipped block.
        mSkip = false;
        result = false;
        Objects::ObjModel::Error(u"script frame render failed", nullptr, nullptr, nullptr, 0);
    }
    if (!mSkip)
    {
        if (mDevice)
            mDevice->EndFrame();
        ReleaseLocalTargets();
    }
    return result;
}

bool ScriptInterpreter::RenderFragment(AFragment* fragment, Devices::IRenderCamera* camera,
                                       Objects::IWorld* world, Devices::ATarget* target)
{
    SetupRender(fragment, camera, world, target);
    return RenderFragment(fragment);
}

namespace
{
// The device's blend, depth-stencil and rasterizer states as a run found
// them, set again when the run ends: "SetState" and committed state setters
// change the device at once, and what a script leaves must not reach the
// passes drawn after it.
class DeviceStatesKept
{
public:
    explicit DeviceStatesKept(Devices::AVirtualDevice* device) : mDevice(device)
    {
        if (!mDevice)
            return;
        mBlend = mDevice->BlendState();
        mDepth = mDevice->DepthStencilState();
        mRaster = mDevice->RasterizerState();
    }
    ~DeviceStatesKept()
    {
        if (!mDevice)
            return;
        // Compares first, so a state the run left unchanged is not set again.
        if (!(mDevice->BlendState() == mBlend))
            mDevice->SetBlendState(mBlend);
        if (!(mDevice->DepthStencilState() == mDepth))
            mDevice->SetDepthStencilState(mDepth);
        if (!(mDevice->RasterizerState() == mRaster))
            mDevice->SetRasterizerState(mRaster);
    }
    // A copy would put the same states back a second time, at the end of its own life.
    DeviceStatesKept(const DeviceStatesKept&) = delete;
    DeviceStatesKept& operator=(const DeviceStatesKept&) = delete;

private:
    Devices::AVirtualDevice* mDevice;
    Devices::ABlendState mBlend;
    Devices::ADepthStencilState mDepth;
    Devices::ARasterizerState mRaster;
};
} // namespace

// Runs a fragment by its type without opening a frame. A graph or script that doesn't offer the
// expected interface falls back to its plain Run. The result is true only if the run succeeded and
// the error flag is clear afterwards.
bool ScriptInterpreter::RenderFragment(AFragment* fragment)
{
    if (!fragment)
        return false;
    // Restores in its destructor, so the states come back on the early return for a bad type and
    // on an exception as well.
    const DeviceStatesKept kept(mDevice);
    // Records the override effect that was active before the run; without a context there is none.
    mSavedOverride = mContext ? mContext->OverrideEffectInstance() : nullptr;
    bool ran = false;
    switch (fragment->FragmentType())
    {
    case ScriptFragment::kFragmentGraphType:
        if (auto* graph = static_cast<Devices::FragmentGraph*>(
                fragment->GetInterface(Devices::FragmentGraph::InterfaceID())))
            ran = graph->Interpret(this);
        else
            ran = fragment->Run(this);
        break;
    case ScriptFragment::kScriptFragmentType:
        if (auto* script =
                static_cast<ScriptFragment*>(fragment->GetInterface(ScriptFragment::InterfaceID())))
            ran = script->Render(this);
        else
            ran = fragment->Run(this);
        break;
    case ScriptFragment::kProceduralFragmentType:
        ran = fragment->Run(this);
        break;
    default:
        Objects::ObjModel::Error(u"bad scene fragment", nullptr, nullptr, nullptr, 0);
        return false;
    }
    ReleaseLocalTargets();
    return ran && !mError.mErrorFlag;
}

void ScriptInterpreter::BeginFrame()
{
    // The device gets no begin call while commands are skipped. EndFrame tests the same flag, so
    // the two calls pair up as long as the flag has the same value at both.
    if (!mSkip && mDevice)
        mDevice->BeginFrame(this);
}

void ScriptInterpreter::EndFrame()
{
    if (mSkip)
        return;
    if (mDevice)
        mDevice->EndFrame();
    ReleaseLocalTargets();
}

// Makes the fragment current and records the device states and scissor that its pop will put back.
void ScriptInterpreter::PushCurrentFragment(AFragment* fragment)
{
    mFragments.Push(fragment);
    // Counted after the push, so the depth is at least 1 and the fragment's slot is depth - 1: the
    // third nested fragment uses slot 2. The vector grows here and is not shrunk by a pop.
    const size_t depth = static_cast<size_t>(mFragments.Count());
    try
    {
        if (mSavedStates.size() < depth)
            mSavedStates.resize(depth);
    }
    catch (...)
    {
        // Out of memory: this fragment's states are not set again at its pop.
    }
    if (mDevice && depth > 0 && mSavedStates.size() >= depth)
        mSavedStates[depth - 1] = {mDevice->BlendState(), mDevice->DepthStencilState(),
                                   mDevice->RasterizerState(), true};
    // Starts the fragment with no scissor change noted; the pop restores the rectangle only if
    // this flag was set in between.
    mScissorChanged = false;
    if (mDevice)
        mDevice->GetScissor(mSavedScissor);
    // One non-zero number is enough: 0,0,640,480 counts as a rectangle to restore, while 0,0,0,0
    // does not.
    mSavedScissorNonZero =
        mSavedScissor[0] != 0 || mSavedScissor[1] != 0 || mSavedScissor[2] != 0 || mSavedScissor[3] != 0;
}

AFragment* ScriptInterpreter::PopCurrentFragment()
{
    // With an If still open, nothing is restored or popped, and the caller gets null. The
    // conditional state has to be closed or reset first.
    if (mIfDepth != 0)
        return nullptr;
    if (mScissorChanged && mSavedScissorNonZero && mDevice)
        mDevice->Scissor(mSavedScissor);
    if (mFragments.Count() == 0)
        return nullptr;
    const size_t depth = static_cast<size_t>(mFragments.Count());
    // The mark is missing when the push could not store the states; the fragment is then popped
    // without restoring them.
    if (mSavedStates.size() >= depth && mSavedStates[depth - 1].saved)
    {
        DeviceStates& saved = mSavedStates[depth - 1];
        if (mDevice && !(mDevice->BlendState() == saved.blend))
            mDevice->SetBlendState(saved.blend);
        if (mDevice && !(mDevice->DepthStencilState() == saved.depth))
            mDevice->SetDepthStencilState(saved.depth);
        if (mDevice && !(mDevice->RasterizerState() == saved.raster))
            mDevice->SetRasterizerState(saved.raster);
        // Marks the slot as used up, so that its old states can't be taken for those of a later
        // fragment at the same depth.
        saved.saved = false;
    }
    return mFragments.Pop();
}

AFragment* ScriptInterpreter::CurrentFragment() const
{
    return mFragments.Count() > 0 ? mFragments.Top() : nullptr;
}

// Records the failure without throwing or stopping anything. A second report replaces the first,
// and the fragment name and location are not touched here.
void ScriptInterpreter::ReportError(EScriptErrorID id, const Objects::KString& message)
{
    mError.mErrorFlag = true;
    mError.mID = id;
    mError.mMessage = message;
}

// The three values have to be reset together: a depth left above 0 would make PopCurrentFragment
// refuse, and an old start depth would make Else do nothing.
void ScriptInterpreter::ResetIgnoreFlag()
{
    mSkip = false;
    mIfDepth = 0;
    mSkipStartDepth = -1;
}

// Opens a block that runs if the named parameter is set, and for a bool if it is also true. The
// depth is counted even inside a skipped block, so that each EndIf finds its own If.
void ScriptInterpreter::If(UString* name)
{
    ++mIfDepth;
    if (!mSkip)
    {
        // Skipping is the starting assumption, so a name that is unknown or not set leaves the
        // block out.
        mSkip = true;
        AParameter* p = FindParam(name);
        if (p && p->IsSet())
            mSkip = p->Type() == AParameter::eBool ? !p->AsBool() : false;
    }
    else if (mSkipStartDepth == -1)
        mSkipStartDepth = mIfDepth;
}

// The reverse of If: an unknown or unset name runs the block, a bool runs it when false, and a set
// parameter of another type skips it.
void ScriptInterpreter::IfNot(UString* name)
{
    ++mIfDepth;
    if (!mSkip)
    {
        mSkip = false;
        AParameter* p = FindParam(name);
        if (p && p->IsSet())
            mSkip = p->Type() == AParameter::eBool ? p->AsBool() : true;
    }
    else if (mSkipStartDepth == -1)
        mSkipStartDepth = mIfDepth;
}

void ScriptInterpreter::Else()
{
    // Inside a block nested in a skipped one, Else must not switch drawing back on. With a false
    // outer If at depth 1 and an inner one at depth 2, the start depth is 2 and the inner Else
    // changes nothing.
    if (mSkipStartDepth == -1)
        mSkip = !mSkip;
}

// Closes the innermost block. In the same example the inner EndIf lowers the depth to 1, which is
// below 2, so the start depth returns to -1 while skipping goes on. The outer Else can then flip
// the flag, and the outer EndIf clears it at depth 0.
void ScriptInterpreter::EndIf()
{
    --mIfDepth;
    if (mSkipStartDepth == -1)
        mSkip = false;
    else if (mIfDepth < mSkipStartDepth)
        mSkipStartDepth = -1;
}
} // namespace Graphics
} // namespace Vyx
