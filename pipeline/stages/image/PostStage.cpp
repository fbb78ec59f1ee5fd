/*
 * Draws a full-screen image pass in which an effect samples one target and writes another.
 * Initialize must come first, since it declares the arguments and makes the context and input
 * texture that a run needs. Each run takes on the current effect through InterpretParameters,
 * publishes and binds the target, points the input texture at the source and draws. The effect
 * keeps that input texture between runs, so UnbindInput takes it off when the effect changes or
 * the stage is destroyed.
 */
#include "pipeline/stages/image/PostStage.h"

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

PostStage::PostStage(Devices::AVirtualDevice* device) : IStage(device) {}

PostStage::~PostStage()
{
    UnbindInput();
}

bool PostStage::Initialize(bool attach)
{
    mQuadStates.Initialization(Device());
    mContext = new (std::nothrow) Devices::ADrawContext(Device());
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"PostStage");
    Declare(Arguments(), Names::Texture(), AParameter::eTarget);
    Declare(Arguments(), Names::Target(), AParameter::eTarget);
    Declare(Arguments(), Names::ImageEffectInstance(), AParameter::eEffectInstance);
    Declare(Properties(), Names::Target(), AParameter::eTarget);
    // Made without a target; RunInternal points it at the current "Texture" before drawing.
    // Without a device it gets no sampler state.
    mInput = new (std::nothrow) Devices::TextureInstance(static_cast<Devices::ATarget*>(nullptr),
                                                         Device() ? Device()->StockSamplerState() : nullptr);
    if (!mContext || !mInput)
    {
        Devices::Sys::Error(u"Out of memory while initializing a post stage.");
        return false;
    }
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

// mInputIndex belongs to the effect in mImageEffect, so this must run before either of them is
// replaced. A negative index means there is no input parameter to clear.
void PostStage::UnbindInput()
{
    if (mImageEffect && mInputIndex >= 0)
        mImageEffect->Values().AsTexture(mInputIndex, nullptr);
}

bool PostStage::InterpretParameters()
{
    AParameter* p = Arguments()[Names::ImageEffectInstance()];
    Devices::EffectInstance* effect = p ? p->AsEffectInstance() : nullptr;
    if (effect != mImageEffect.Get())
    {
        // The previous effect does not keep sampling this stage's input.
        UnbindInput();
        mImageEffect = effect;
    }
    mInputIndex = ImageQuad::IndexOfSemantic(mImageEffect.Get(), Names::InputTexture());
    return mImageEffect.Get() != nullptr;
}

bool PostStage::RunInternal(double, void*, bool)
{
    const bool haveEffect = InterpretParameters();
    AParameter* targetArgument = Arguments()[Names::Target()];
    AParameter* textureArgument = Arguments()[Names::Texture()];
    Devices::ATarget* target = targetArgument ? targetArgument->AsTarget() : nullptr;
    Devices::ATarget* texture = textureArgument ? textureArgument->AsTarget() : nullptr;
    // Published before the checks below, so a reader of the property sees this run's target even
    // when the run then returns false.
    if (AParameter* published = Properties()[Names::Target()])
        published->AsTarget(target);
    if (!mContext)
        return false;
    ImageQuad::BindTarget(*mContext, target);
    if (OwnAborted(*this))
        return false;
    if (!haveEffect)
    {
        Devices::Sys::Warning(u"PostStage: no \"Image Effect Instance\" is set; nothing is drawn.");
        return false;
    }
    // An effect without an input parameter is still drawn, just without "Texture".
    if (mInputIndex >= 0 && mInput)
    {
        mInput->TheTexture(texture);
        mImageEffect->Values().AsTexture(mInputIndex, mInput.Get());
    }
    ImageQuad::Draw(*mContext, mQuadStates, mImageEffect.Get());
    return true;
}

bool PostStage::GetIsAborted() const
{
    return mContext ? mContext->GetIsAborted() : false;
}

void PostStage::SetIsAborted(bool b)
{
    if (mContext)
        mContext->SetIsAborted(b);
}

// Answers for the effect taken on by the last InterpretParameters; one set as an argument since
// then does not count until the next call.
vec2<int> PostStage::MarginSize(const vec2<int>& size)
{
    return mImageEffect ? mImageEffect->MarginSize(size) : vec2<int>{0, 0};
}
} // namespace Graphics
} // namespace Vyx
