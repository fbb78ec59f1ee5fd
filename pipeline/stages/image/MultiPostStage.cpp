/*
 * Runs an image effect over up to six input textures and writes the result to one target.
 * Initialize declares the parameters and creates a draw context and one texture wrapper per input.
 * Each run takes the effect from the arguments, looks up where it wants its inputs, publishes and
 * binds the target, puts the input targets into the wrappers and draws a quad. The effect and the
 * input indices belong together: an index is meaningful only for the effect it was looked up in.
 */
#include "pipeline/stages/image/MultiPostStage.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"
#include "pipeline/stages/image/ImageQuad.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/EffectInstance.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/TextureInstance.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

namespace
{
Objects::UString* InputName(int input)
{
    // The position in this table is the input number and must match the semantics table below, so
    // that "Texture2" reaches "InputTexture2". The index is not checked, so callers keep it within
    // 0 to 5.
    static Objects::UString* const names[MultiPostStage::MAX_INPUTS] = {
        Objects::Intern(u"Texture0"), Objects::Intern(u"Texture1"), Objects::Intern(u"Texture2"),
        Objects::Intern(u"Texture3"), Objects::Intern(u"Texture4"), Objects::Intern(u"Texture5")};
    return names[input];
}

Objects::UString* InputSemantic(int input)
{
    static Objects::UString* const semantics[MultiPostStage::MAX_INPUTS] = {
        Objects::Intern(u"InputTexture0"), Objects::Intern(u"InputTexture1"),
        Objects::Intern(u"InputTexture2"), Objects::Intern(u"InputTexture3"),
        Objects::Intern(u"InputTexture4"), Objects::Intern(u"InputTexture5")};
    return semantics[input];
}
} // namespace

MultiPostStage::MultiPostStage(Devices::AVirtualDevice* device) : IStage(device) {}

MultiPostStage::~MultiPostStage()
{
    // The effect instance can outlive this stage, so the stage's textures are taken off it first.
    UnbindInputs();
}

bool MultiPostStage::Initialize(bool attach)
{
    mQuadStates.Initialization(Device());
    mContext = new (std::nothrow) Devices::ADrawContext(Device());
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"MultiPostStage");
    for (int i = 0; i < MAX_INPUTS; ++i)
        Declare(Arguments(), InputName(i), AParameter::eTarget);
    Declare(Arguments(), Names::Target(), AParameter::eTarget);
    Declare(Arguments(), Names::ImageEffectInstance(), AParameter::eEffectInstance);
    Declare(Properties(), Names::Target(), AParameter::eTarget);
    bool complete = mContext.Get() != nullptr;
    for (Objects::AutoPtr<Devices::TextureInstance>& input : mInputs)
    {
        // The wrappers start without a texture; SetTexture fills them in at each run, so none has
        // to be created while drawing.
        input = new (std::nothrow) Devices::TextureInstance(
            static_cast<Devices::ATarget*>(nullptr), Device() ? Device()->StockSamplerState() : nullptr);
        complete = complete && input.Get() != nullptr;
    }
    // One failed allocation among the context and the six wrappers fails the whole call, before
    // the stage is attached.
    if (!complete)
    {
        Devices::Sys::Error(u"Out of memory while initializing a multi-post stage.");
        return false;
    }
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void MultiPostStage::UnbindInputs()
{
    if (!mImageEffect)
        return;
    // An index of -1 marks an input that the effect does not declare, so nothing was bound there.
    for (int i = 0; i < MAX_INPUTS; ++i)
        if (mInputIndices[i] >= 0)
            mImageEffect->Values().AsTexture(mInputIndices[i], nullptr);
}

bool MultiPostStage::InterpretParameters()
{
    AParameter* p = Arguments()[Names::ImageEffectInstance()];
    Devices::EffectInstance* effect = p ? p->AsEffectInstance() : nullptr;
    if (effect != mImageEffect.Get())
    {
        // The previous effect does not keep sampling this stage's inputs.
        UnbindInputs();
        mImageEffect = effect;
    }
    // Looked up on every call, even for an unchanged effect. This must follow UnbindInputs, which
    // needs the indices of the old effect; with no effect they all become -1.
    for (int i = 0; i < MAX_INPUTS; ++i)
        mInputIndices[i] = ImageQuad::IndexOfSemantic(mImageEffect.Get(), InputSemantic(i));
    return mImageEffect.Get() != nullptr;
}

void MultiPostStage::SetTexture(int input, Devices::ATarget* target)
{
    if (input < 0 || input >= MAX_INPUTS || mInputIndices[input] < 0 || !mImageEffect || !mInputs[input])
        return;
    mInputs[input]->TheTexture(target);
    mImageEffect->Values().AsTexture(mInputIndices[input], mInputs[input].Get());
}

bool MultiPostStage::RunInternal(double, void*, bool)
{
    const bool haveEffect = InterpretParameters();
    AParameter* targetArgument = Arguments()[Names::Target()];
    Devices::ATarget* target = targetArgument ? targetArgument->AsTarget() : nullptr;
    // Published ahead of every early return, so the property follows the argument even when the
    // run fails.
    if (AParameter* published = Properties()[Names::Target()])
        published->AsTarget(target);
    if (!mContext)
        return false;
    ImageQuad::BindTarget(*mContext, target);
    if (OwnAborted(*this))
        return false;
    if (!haveEffect)
    {
        Devices::Sys::Warning(u"MultiPostStage: no \"Image Effect Instance\" is set; nothing is drawn.");
        return false;
    }
    for (int i = 0; i < MAX_INPUTS; ++i)
    {
        // Skips reading arguments the effect has no use for: one that declares only
        // "InputTexture0" and "InputTexture3" gets inputs 0 and 3.
        if (mInputIndices[i] < 0)
            continue;
        AParameter* input = Arguments()[InputName(i)];
        // A declared input without an argument is set to null, which keeps the texture of an
        // earlier run from staying bound.
        SetTexture(i, input ? input->AsTarget() : nullptr);
    }
    ImageQuad::Draw(*mContext, mQuadStates, mImageEffect.Get());
    return true;
}

bool MultiPostStage::GetIsAborted() const
{
    // The abort flag is kept in the draw context; without a context the stage reports that it is
    // not aborted.
    return mContext ? mContext->GetIsAborted() : false;
}

void MultiPostStage::SetIsAborted(bool b)
{
    if (mContext)
        mContext->SetIsAborted(b);
}
} // namespace Graphics
} // namespace Vyx
