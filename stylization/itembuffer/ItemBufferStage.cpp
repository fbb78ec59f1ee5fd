/*
 * Finds the visible parts of a world's line segments by drawing an id image and marching the
 * segments through it in repeated passes. The id drawing yields the segment count, which sizes
 * three textures and three targets with at least one texel per segment; each pass then writes part
 * starts and ends that a traversal reads back into one chain per segment. A last traversal with
 * the swap agent follows a good run. All the numbering traversals must use the same camera, input
 * type and culling agents, or a texel would belong to a different segment in each.
 */
#include "stylization/itembuffer/ItemBufferStage.h"

#include <cmath>
#include <new>

#include "core/states/TraversalState.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/stages/base/StageArguments.h"
#include "pipeline/stages/base/StageNames.h"
#include "platform/devices/Parameter.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/textures/MappableRaster.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/factory/ClassFactory.h"
#include "platform/objects/model/ObjModel.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/library/ScriptFragmentHelper.h"
#include "stylization/itembuffer/LineBufferAgent.h"

namespace Vyx::Graphics
{
using Devices::AParameter;
using Devices::ATarget;
namespace Names = StageNames;

namespace
{
Objects::UString* Name(const wchar* text)
{
    return Objects::Intern(text);
}

// Each generated function interns its text on the first call and returns the same pointer from
// then on.
#define VYX_IB_NAME(Function, text)                                                                          \
    Objects::UString* Function()                                                                             \
    {                                                                                                        \
        static Objects::UString* const name = Objects::Intern(text);                                         \
        return name;                                                                                         \
    }
VYX_IB_NAME(LineInputTypeName, u"lineInputType")
VYX_IB_NAME(ItemBufferName, u"ItemBuffer")
VYX_IB_NAME(DepthStencilInputName, u"depthstencil")
VYX_IB_NAME(SegmentCountName, u"segmentCount")
VYX_IB_NAME(StartName, u"start")
VYX_IB_NAME(EndName, u"end")
VYX_IB_NAME(ColName, u"col")
VYX_IB_NAME(PartStartName, u"vbufstart")
VYX_IB_NAME(PartEndName, u"vbufend")
VYX_IB_NAME(PassNumName, u"passNum")
VYX_IB_NAME(RenderFragmentName, u"VE_ItemBufferRender")
VYX_IB_NAME(GeomFragmentName, u"VE_ItemBufferGeomRender")
#undef VYX_IB_NAME

// Two four-channel 8-bit colour formats: byte 0 first, and red and blue exchanged.
constexpr Objects::EFormat kColourFormat = Objects::EFORMAT_R8G8B8A8_UNORM;
constexpr Objects::EFormat kSwappedColourFormat = Objects::EFORMAT_B8G8R8A8_UNORM;
// Usages of the capability query: colour target, sampled texture.
constexpr int kUsageTarget = 1;
constexpr int kUsageSampled = 8;
// The read-back targets are mapped by the processor.
constexpr int kCpuReadAccess = 1;

// The fragment's input of that name, or null.
AParameter* InputOf(Devices::AFragment* fragment, Objects::UString* name)
{
    if (!fragment)
        return nullptr;
    const int index = fragment->Inputs().IndexOfName(name);
    return index >= 0 ? fragment->Input(index) : nullptr;
}

void BindTarget(Devices::AFragment* fragment, Objects::UString* name, ATarget* target)
{
    if (AParameter* p = InputOf(fragment, name))
    {
        p->AsTarget(target);
        p->MarkSet();
    }
}

void BindTexture(Devices::AFragment* fragment, Objects::UString* name, Devices::TextureInstance* texture)
{
    if (AParameter* p = InputOf(fragment, name))
    {
        p->AsTexture(texture);
        p->MarkSet();
    }
}

// The result is strictly above x: 5 gives 8, but 8 gives 16, so callers test IsPowerOfTwo first. x
// must be positive for the logarithm.
int NextPowerOfTwoAbove(int x)
{
    return 1 << (int(std::floor(std::log2(double(x)))) + 1);
}

// x & (x - 1) clears the lowest set bit, which leaves zero only for a single bit: 8 & 7 is 0,
// while 6 & 5 is 4. Zero itself is ruled out by the first test.
bool IsPowerOfTwo(int x)
{
    return x > 0 && (x & (x - 1)) == 0;
}

// The root traversal state of every item-buffer traversal, kept for the
// process's life.
TraversalState* RootState()
{
    // The static is initialised once, so a null from a failed first creation would be kept too;
    // PassState checks for it.
    static TraversalState* const root =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    return root;
}

// An agent list of the culling agents and then `last`, made by name; the
// agent of that name in `made` (null when the factory cannot make it).
ListOfAgents* CullingAgentsAnd(const wchar* last, AAgent** made)
{
    // When the list itself cannot be allocated, *made is left untouched, so callers set it to null
    // beforehand.
    auto* list = new (std::nothrow) ListOfAgents();
    if (!list)
        return nullptr;
    // These are the agents, in the same order, that the render fragment's script names before its
    // line-id agent. The traversals thereby meet the same lines as the drawing did, which the
    // segment numbers depend on.
    for (const wchar* name : {u"RealizeBoxAgent", u"FrustumAgent", u"SwapAgent", u"LinesOnlyAgent"})
        list->AddAgent(Name(name));
    *made = nullptr;
    list->AddAgent(Name(last), made);
    return list;
}
} // namespace

ItemBufferStage::ItemBufferStage(Devices::AVirtualDevice* device, ScriptInterpreter& interpreter)
    : IStage(device), mInterpreter(&interpreter)
{
    // The three texture instances live as long as the stage; each run only exchanges the textures
    // inside them.
    mStartTexture = new (std::nothrow) Devices::TextureInstance();
    mEndTexture = new (std::nothrow) Devices::TextureInstance();
    mColourTexture = new (std::nothrow) Devices::TextureInstance();
    ConstructFragments();
}

ItemBufferStage::~ItemBufferStage()
{
    ReleaseTargets();
    // The list holds plain pointers to the chains, so the stage has to free them itself. An entry
    // may be null, for a segment that never received a part.
    for (int i = 0; i < mVisibleParts.Count(); ++i)
        IBVisiblePart::FreeChain(mVisibleParts[i]);
}

// Only empty slots are filled, so a repeated call keeps the fragments already acquired and tries
// again for one that was not found.
void ItemBufferStage::ConstructFragments()
{
    auto obtain = [](Objects::AutoPtr<Devices::AFragment>& slot, Objects::UString* name)
    {
        if (!slot)
            slot = Utilities::ScriptFragmentHelper::AcquireFragment(name);
    };
    obtain(mRenderFragment, RenderFragmentName());
    obtain(mGeomFragment, GeomFragmentName());
}

bool ItemBufferStage::Initialize(bool attach)
{
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"ItemBufferStage");
    Declare(Arguments(), Names::Camera(), AParameter::eCamera);
    Declare(Arguments(), LineInputTypeName(), AParameter::eString);
    Declare(Arguments(), Names::World(), AParameter::eWorld);
    Declare(Arguments(), Names::Target(), AParameter::eTarget);
    Declare(Arguments(), Names::DepthStencil(), AParameter::eTarget);
    Declare(Properties(), Name(u"IBWorld"), AParameter::eWorld);
    Declare(Properties(), Name(u"IBCamera"), AParameter::eCamera);
    Declare(Properties(), Name(u"IBDBGColor"), AParameter::eTexture);
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

// The abort flag is kept in the interpreter's draw context, not in the stage; without a context
// the stage reports that it is not aborted and setting the flag does nothing.
bool ItemBufferStage::GetIsAborted() const
{
    Devices::ADrawContext* dc = mInterpreter ? mInterpreter->DrawContext() : nullptr;
    return dc && dc->GetIsAborted();
}

void ItemBufferStage::SetIsAborted(bool b)
{
    if (Devices::ADrawContext* dc = mInterpreter ? mInterpreter->DrawContext() : nullptr)
        dc->SetIsAborted(b);
}

bool ItemBufferStage::HoldsTargets() const
{
    return mItemBufferTarget || mPartStartTarget || mPingPong[0] || mPingPong[1];
}

// Up to maxWidth texels go into a single row, more into a square, with sides rounded up to powers
// of two. With both limits at 4096, 5 texels give 8 x 1; 5000 give a root of about 70.7, hence 71,
// hence 128 x 128. The outputs may already be written when the result is false.
bool ItemBufferStage::TextureLayout(int texels, int maxWidth, int maxHeight, int& width, int& height)
{
    if (texels <= 0)
        return false;
    if (texels <= maxWidth)
    {
        width = IsPowerOfTwo(texels) ? texels : NextPowerOfTwoAbove(texels);
        height = 1;
    }
    else
    {
        const int s = int(std::ceil(std::sqrt(float(texels))));
        width = height = IsPowerOfTwo(s) ? s : NextPowerOfTwoAbove(s);
    }
    // Rounding up can pass the limit even when the texel count did not: with a limit of 3000, 2500
    // texels round to a width of 4096 and are refused. The area test also covers rounding in the
    // float square root.
    return width <= maxWidth && height <= maxHeight && width * height >= texels;
}

bool ItemBufferStage::RunInternal(double, void*, bool)
{
    // Reset before the first exit, so that a run that fails early does not report the passes of
    // the one before.
    mPassesRun = 0;
    Devices::AVirtualDevice* device = Device();
    // Execute and the functions below it use the device and the draw context without testing them
    // again.
    if (!device || device->FeatureLevel() < RequiredFeatureLevel() || !mInterpreter ||
        !mInterpreter->DrawContext())
        return false;
    const bool ok = Execute();
    // Targets go back on every exit; the output traversal follows a good run only.
    ReleaseTargets();
    if (!ok)
        return false;
    auto* agents = new (std::nothrow) ListOfAgents();
    if (!agents)
        return false;
    // Here the swap agent takes the place of the collecting agents: the chains were already turned
    // into vertices by the passes, and no targets are needed any more.
    for (const wchar* name : {u"RealizeBoxAgent", u"FrustumAgent", u"VE_ItemBufferSwapAgent"})
        agents->AddAgent(Name(name));
    mPipeline.Agents(agents);
    ActivateCamera();
    TraversalState* root =
        TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr));
    if (!root)
        return false;
    mPipeline.Run(*mInterpreter->DrawContext(), root, mWorld);
    return true;
}

void ItemBufferStage::ActivateCamera()
{
    if (mCamera && mInterpreter && mInterpreter->DrawContext())
        mCamera->Activate(*mInterpreter->DrawContext());
}

// The order is fixed by what each step needs: the id image first, since its drawing supplies the
// segment count, then the textures sized by that count, then the passes that read both. False at
// any step leaves the targets for RunInternal to release.
bool ItemBufferStage::Execute()
{
    Devices::AVirtualDevice* device = Device();
    mCamera = StageArguments::ArgumentCamera(*this);
    AParameter* worldArgument = Arguments()[Names::World()];
    mWorld = worldArgument ? worldArgument->AsWorld() : nullptr;
    AParameter* targetArgument = Arguments()[Names::Target()];
    mTarget = targetArgument ? targetArgument->AsTarget() : nullptr;
    AParameter* depthArgument = Arguments()[Names::DepthStencil()];
    ATarget* depthStencil = depthArgument ? depthArgument->AsTarget() : nullptr;
    AParameter* inputArgument = Arguments()[LineInputTypeName()];
    const wchar* inputText = inputArgument ? inputArgument->AsString() : nullptr;
    // Without a type the lines are read from the nodes' plain data.
    mInputType = Objects::Intern(inputText && *inputText ? inputText : u"BaseData");
    if (!mTarget || !mWorld || !mRenderFragment || !mGeomFragment)
        return false;

    const Objects::EFormat idFormat = device->Caps().GetCompatibleFormat(kSwappedColourFormat, kUsageTarget, 1, 0);
    // The id image has the size of the output target, so one id pixel stands for one output pixel.
    ATarget* itemBuffer =
        Devices::AcquireTarget(device, mTarget->Width(), mTarget->Height(), idFormat, 1, 0, 1, false, 0);
    if (mItemBufferTarget)
        mItemBufferTarget->Release();
    // The slot takes the new target even when it is null, so that it does not keep pointing at the
    // one just released.
    mItemBufferTarget = itemBuffer;
    if (!mItemBufferTarget)
        return false;

    SetIBParameters(depthStencil);
    AParameter* count = mRenderFragment->Output(SegmentCountName());
    if (!count || count->Type() != AParameter::eInt)
        return false;
    // The fragment's own result is checked, and a count it did not set this
    // run (left at -1) is not taken for one: an earlier run's would be stale.
    count->AsInt(-1);
    mInterpreter->SetupRender(mRenderFragment.Get(), mCamera, mWorld, mTarget);
    if (!mInterpreter->RenderFrame(mRenderFragment.Get()))
        return false;
    const int segmentCount = count->AsInt();
    if (segmentCount < 0 || !GenerateSegmentTexture(mWorld, segmentCount))
        return false;

    // Binds what stays the same over the passes, along with the start texture of pass 0; the loop
    // rebinds the start from pass 1 on and the end target in each pass.
    SetIBGeomParameters();
    mDone = false;
    AParameter* passNum = InputOf(mGeomFragment.Get(), PassNumName());
    // The loop ends as soon as the agent reports all segments finished. Using up the passes is not
    // a failure: the run still returns true with what was collected.
    for (int p = 0; p < kMaxPasses && !mDone; ++p)
    {
        if (passNum)
        {
            passNum->AsInt(p);
            // Marks the value as set and changed together, keeping the other flags, so that the
            // new pass number is not taken for an old one.
            passNum->Flags(passNum->Flags() | AParameter::kFlagSetAndChanged);
        }
        if (p > 0)
        {
            // Pass p continues from the part ends that pass p - 1 wrote. Pass 0 writes target 1,
            // pass 1 reads target 1 and writes target 0, pass 2 reads target 0 again; a pass
            // therefore never samples the target it draws into.
            mStartTexture->TheTexture(mPingPong[p % 2]);
            BindTexture(mGeomFragment.Get(), StartName(), mStartTexture.Get());
        }
        BindTarget(mGeomFragment.Get(), PartEndName(), mPingPong[(p + 1) % 2]);
        mInterpreter->SetupRender(mGeomFragment.Get(), mCamera, mWorld, mTarget);
        if (!mInterpreter->RenderFrame(mGeomFragment.Get()))
            return false;
        mPassesRun = p + 1;
        // The results must be read before the next pass, which clears and overwrites the
        // part-start target.
        if (!ProcessPass(mWorld, p))
            return false;
    }
    return true;
}

void ItemBufferStage::SetIBParameters(ATarget* depthStencil)
{
    Devices::AFragment* f = mRenderFragment.Get();
    BindTarget(f, ItemBufferName(), mItemBufferTarget);
    BindTarget(f, DepthStencilInputName(), depthStencil);
    if (AParameter* p = InputOf(f, LineInputTypeName()))
    {
        p->AsString(mInputType->Text());
        p->MarkSet();
    }
}

// Each traversal gets a new state below the shared root. It carries the run's input type, the same
// one the render fragment was given, so that the agents read the lines that were drawn.
TraversalState* ItemBufferStage::PassState()
{
    TraversalState* root = RootState();
    TraversalState* state = root ? TraversalState::NewTraversalState(root) : nullptr;
    if (state)
        state->InputType(mInputType);
    return state;
}

// Sizes everything that is indexed by segment, fills the start, end and colour arrays by a
// traversal of the world, uploads them as textures and acquires the targets of the same size. Must
// follow the id drawing and come before SetIBGeomParameters, which binds what is made here.
bool ItemBufferStage::GenerateSegmentTexture(Objects::IWorld* world, int segmentCount)
{
    Devices::AVirtualDevice* device = Device();
    // The one extra entry keeps a world without segments valid: a count of 0 gives 1 texel,
    // whereas TextureLayout refuses 0.
    const int n = segmentCount + 1;
    const int maxSide = device->Caps().maxTextureSize;
    const int maxWidth = maxSide < kMaxTextureSide ? maxSide : kMaxTextureSide;
    // The chains of the previous run are freed before Clear drops the only pointers to them.
    for (int i = 0; i < mVisibleParts.Count(); ++i)
        IBVisiblePart::FreeChain(mVisibleParts[i]);
    mVisibleParts.Clear();
    if (!mVisibleParts.SetCapacity(n))
        return false;
    mVisibleParts.SetCount(n);
    // Null means that the segment has no part yet.
    for (int i = 0; i < n; ++i)
        mVisibleParts[i] = nullptr;

    int width = 0, height = 0;
    if (!TextureLayout(n, maxWidth, maxWidth, width, height))
        return false;
    mTextureWidth = width;
    mTextureHeight = height;
    // Counts the padding of the layout as well, because the upload reads width * height elements
    // from each array.
    const int texels = width * height;

    AAgent* made = nullptr;
    ListOfAgents* agents = CullingAgentsAnd(u"VE_LineBufferAgent", &made);
    auto* lineBuffer =
        made ? static_cast<LineBufferAgent*>(made->GetInterface(LineBufferAgent::InterfaceID())) : nullptr;
    if (!agents || !lineBuffer || !mStartPoints.SetCapacity(texels) || !mEndPoints.SetCapacity(texels) ||
        !mColours.SetCapacity(texels))
    {
        // The list has not been given to the pipeline yet, so it is deleted here; a null list is
        // harmless to delete.
        delete agents;
        return false;
    }
    mStartPoints.SetCount(texels);
    mEndPoints.SetCount(texels);
    mColours.SetCount(texels);
    // The agent receives raw pointers into the arrays, so they must have their final size by now
    // and must not grow until the traversal is over.
    lineBuffer->SetBuffers(texels, mStartPoints.Data(), mEndPoints.Data(), mColours.Data());
    mPipeline.Agents(agents);
    // The numbering must see the view the id image was drawn with.
    ActivateCamera();
    TraversalState* state = PassState();
    if (!state)
        return false;
    mPipeline.Run(*mInterpreter->DrawContext(), state, world);
    // More segments than the layout holds: their texels would be lost.
    if (lineBuffer->Overflowed())
        return false;

    auto upload = [&](Devices::TextureInstance& instance, Objects::EFormat format, const void* data)
    {
        Objects::AutoPtr<Devices::ASimpleTexture> texture =
            new (std::nothrow) Devices::ASimpleTexture(width, height, format, data);
        if (!texture || !texture->IsValid())
            return false;
        instance.TheTexture(texture.Get());
        return true;
    };
    if (!upload(*mStartTexture, Objects::EFORMAT_R32G32_FLOAT, mStartPoints.Data()))
        return false;
    // A segment is found by its texel position, so a texture created with other dimensions than
    // asked for would shift the segments.
    if (mStartTexture->TheTexture()->SurfaceWidth() != width || mStartTexture->TheTexture()->SurfaceHeight() != height)
        return false;
    if (!upload(*mEndTexture, Objects::EFORMAT_R32G32_FLOAT, mEndPoints.Data()))
        return false;
    const Objects::EFormat colourFormat = device->Caps().GetCompatibleFormat(kColourFormat, kUsageSampled, 1, 0);
    // Only these two byte orders can be produced from the collected colours; any other format
    // would make the comparison with the id image meaningless.
    if (colourFormat != kColourFormat && colourFormat != kSwappedColourFormat)
        return false;
    if (colourFormat == kSwappedColourFormat)
        for (int i = 0; i < texels; ++i)
        {
            const uint32_t c = mColours[i];
            // Keeps bytes 1 and 3 and exchanges bytes 0 and 2: 0xAABBCCDD becomes 0xAADDCCBB.
            mColours[i] = (c & 0xff00ff00u) | ((c & 0xffu) << 16) | ((c >> 16) & 0xffu);
        }
    if (!upload(*mColourTexture, colourFormat, mColours.Data()))
        return false;

    // Acquires a target of the segment textures' size that the processor can read, and puts it in
    // the slot after releasing the earlier occupant. The slot is overwritten on failure too, so it
    // holds either a live target or null.
    auto acquire = [&](ATarget*& slot)
    {
        ATarget* t = Devices::AcquireTarget(device, width, height, Objects::EFORMAT_R32G32B32A32_FLOAT, 1, 0, 1,
                                            false, kCpuReadAccess);
        if (slot)
            slot->Release();
        slot = t;
        return t != nullptr;
    };
    if (!acquire(mPingPong[0]) || !acquire(mPingPong[1]))
        return false;
    return acquire(mPartStartTarget);
}

void ItemBufferStage::SetIBGeomParameters()
{
    Devices::AFragment* f = mGeomFragment.Get();
    BindTexture(f, StartName(), mStartTexture.Get());
    BindTexture(f, EndName(), mEndTexture.Get());
    BindTexture(f, ColName(), mColourTexture.Get());
    BindTarget(f, PartStartName(), mPartStartTarget);
    BindTarget(f, ItemBufferName(), mItemBufferTarget);
}

// Reads one pass back: a traversal with the item buffer agent walks the segments in their
// numbering order and adds each one's new part to mVisibleParts. Called directly after the pass
// was rendered, with the same pass index.
bool ItemBufferStage::ProcessPass(Objects::IWorld* world, int pass)
{
    Devices::AVirtualDevice* device = Device();
    Objects::AutoPtr<Devices::IMappableRaster> startView = Devices::IMappableRaster::Create(*device, mPartStartTarget);
    // The index is the one Execute bound as the end target for this pass: 1 for pass 0, 0 for pass
    // 1.
    Objects::AutoPtr<Devices::IMappableRaster> endView =
        Devices::IMappableRaster::Create(*device, mPingPong[(pass + 1) % 2]);
    if (!startView || !endView)
        return false;
    AAgent* made = nullptr;
    ListOfAgents* agents = CullingAgentsAnd(u"VE_ItemBufferAgent", &made);
    auto* agent = made ? static_cast<ItemBufferAgent*>(made->GetInterface(ItemBufferAgent::InterfaceID())) : nullptr;
    if (!agents || !agent)
    {
        delete agents;
        return false;
    }
    const float w = float(mItemBufferTarget->Width()), h = float(mItemBufferTarget->Height());
    // The agent gets plain pointers, so the views held by this function and the chain list have to
    // stay alive throughout the traversal.
    agent->SetBuffers(startView.Get(), endView.Get(), mPartStartTarget->Width(), w / h, pass, &mVisibleParts);
    // Four pixels along the longer side of the id image, as a fraction of that side: 1280 x 720
    // gives 4 / 1280 = 0.003125.
    agent->SetStepLength(4.0f / (w > h ? w : h));
    ActivateCamera();
    mPipeline.Agents(agents);
    TraversalState* state = PassState();
    if (!state)
        return false;
    mPipeline.Run(*mInterpreter->DrawContext(), state, world);
    // A segment beyond the texels sized for this run: its parts cannot be trusted.
    if (agent->Overflowed())
        return false;
    // Ends the loop in Execute when true.
    mDone = agent->IsDone();
    return true;
}

// Clearing each slot makes a second call harmless, which matters because both RunInternal and the
// destructor call this.
void ItemBufferStage::ReleaseTargets()
{
    for (ATarget** slot : {&mItemBufferTarget, &mPartStartTarget, &mPingPong[0], &mPingPong[1]})
        if (*slot)
        {
            (*slot)->Release();
            *slot = nullptr;
        }
}
} // namespace Vyx::Graphics
