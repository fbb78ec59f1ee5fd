/*
 * Draws a scene in two passes, an opaque one and then a transparent one, both children of this
 * stage. Between them it carries the transparency list from a property of the opaque pass to an
 * argument of the transparent pass. Draw3dShadowsStage builds on this and calls
 * RunOpaqueAndTransparent after its shadow pass.
 */
#include "pipeline/stages/draw/Draw3dStage.h"

#include <new>

#include "pipeline/stages/base/StageNames.h"
#include "pipeline/stages/draw/OpaqueStage.h"
#include "pipeline/stages/draw/TransparentStage.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
namespace Names = StageNames;

Draw3dStage::Draw3dStage(Devices::AVirtualDevice* device) : AParentStage(device) {}

Draw3dStage::~Draw3dStage()
{
    // The transparent pass goes first; it may hold the opaque pass's list.
    mTransparent = nullptr;
    mOpaque = nullptr;
}

bool Draw3dStage::Initialize(bool attach)
{
    mOpaque = new (std::nothrow) OpaqueStage(Device());
    mTransparent = new (std::nothrow) TransparentStage(Device());
    // One pass is of no use without the other, so if either allocation fails both are dropped, and
    // RunOpaqueAndTransparent returns at once.
    if (!mOpaque || !mTransparent)
    {
        mTransparent = nullptr;
        mOpaque = nullptr;
        Devices::Sys::Error(u"Out of memory while creating the passes of a 3D stage.");
        return false;
    }
    mOpaque->Initialize(false);
    mTransparent->Initialize(false);
    // Puts the passes into the child list, so both must exist by now. The call is virtual and also
    // reaches the additions of a derived stage.
    InitializeParameterSets();
    if (attach)
        Attach(nullptr, nullptr, nullptr, nullptr);
    return true;
}

void Draw3dStage::InitializeParameterSets()
{
    AParentStage::InitializeParameterSets();
    if (StageList* children = Children())
    {
        children->Add(mOpaque.Get());
        children->Add(mTransparent.Get());
    }
    if (AParameter* p = Declare(Properties(), Names::StageName(), AParameter::eString))
        p->AsString(u"Draw3dStage");
}

void Draw3dStage::ExcludeFromChild(bool arguments, IStage* child, Objects::ListOfPUStrings& names)
{
    // The list is an argument of the transparent pass and a property of the opaque one. Each keeps
    // its own, because RunOpaqueAndTransparent copies from the one to the other.
    const bool keeps = arguments ? child == static_cast<IStage*>(mTransparent.Get())
                                 : child == static_cast<IStage*>(mOpaque.Get());
    if (keeps)
        names.Add(Names::TransparencyList());
}

// Only the opaque pass takes the switch. Before Initialize there is no such pass: the call is lost
// and the getter returns false.
void Draw3dStage::MultiThreaded(bool on)
{
    if (mOpaque)
        mOpaque->MultiThreaded(on);
}

bool Draw3dStage::MultiThreaded()
{
    return mOpaque ? mOpaque->MultiThreaded() : false;
}

void Draw3dStage::EnableOccurrencePath(bool on)
{
    if (mOpaque)
        mOpaque->EnableOccurrencePath(on);
}

bool Draw3dStage::EnableOccurrencePath()
{
    return mOpaque ? mOpaque->EnableOccurrencePath() : false;
}

bool Draw3dStage::RunInternal(double time, void* data, bool run)
{
    RunOpaqueAndTransparent(time, data, run);
    return true;
}

void Draw3dStage::RunOpaqueAndTransparent(double time, void* data, bool run)
{
    if (!mOpaque || !mTransparent)
        return;
    RunChildStage(mOpaque.Get(), time, data, run);

    // Fetched after the opaque pass has run, so that the transparent pass gets the list of this
    // run and not of the one before.
    AParameter* from = mOpaque->Properties()[Names::TransparencyList()];
    AParameter* to = mTransparent->Arguments()[Names::TransparencyList()];
    if (from && to)
        to->AsCountedObject(from->AsCountedObject());
    // The colour is the parent's through the sharing of Attach; a stage
    // initialized without Attach has none, and the pass keeps its own.
    AParameter* colour = Arguments()[Names::ExtraColorAndAlpha()];
    AParameter* childColour = mTransparent->Arguments()[Names::ExtraColorAndAlpha()];
    // Equal pointers mean that the child already shares the parent's parameter, and there is
    // nothing to copy.
    if (colour && childColour && colour != childColour)
    {
        const vec4<float> c = colour->AsFloat4();
        childColour->AsFloat4(c.x, c.y, c.z, c.w);
    }

    RunChildStage(mTransparent.Get(), time, data, run);
    // The transparent pass has had its chance to see the new list, so the flag is lowered until
    // the next hand-over.
    if (to)
        to->IsDirty(false);
}
} // namespace Graphics
} // namespace Vyx
