// Target binding of scripts: colour, depth-stencil and unordered-access
// bindings pushed to the device at activation, the clears, the copies and the
// target dumps.

#include <cmath>
#include <cstring>

#include "platform/devices/VirtualDevice.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/ImageHandler.h"
#include "platform/devices/textures/SwapChain.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/geometry/SBox3.h"
#include "platform/objects/strings/UString.h"
#include "script/interpreter/ScriptInterpreter.h"
#include "script/interpreter/ScriptNames.h"

namespace Vyx
{
namespace Graphics
{
using Devices::AParameter;
using Devices::ATarget;
using Objects::KString;
using Objects::UString;

namespace
{
// Records which colour, depth-stencil and unordered-access targets a script chose, and sends them
// to the device only when they are needed. The setters just fill slots and counts that the
// interpreter keeps between commands; ActivateTargets turns these into one device binding,
// supplies a matching default depth-stencil target and fits viewport and scissor to the new size.
// The clears run ActivateTargets first, so they hit the targets chosen last. The copies work
// directly on the targets of two named variables and leave the slots alone. The target dumps save
// what the device has bound, which can differ from slots set since the last activation.
int gDumpCounter = 1;

// The first `count` characters of a name, with everything that could lead
// out of the dump folder or out of a file name replaced.
KString FileNamePart(const wchar* text, int count)
{
    KString part;
    // Null text gives an empty part, and the count limit keeps long names from growing the file
    // name.
    for (int i = 0; text && text[i] && i < count; ++i)
    {
        const wchar c = text[i];
        // The dot is replaced too, so the only extension is the one the caller adds afterwards:
        // "a/b.fx" becomes "a_b_fx".
        const bool unsafe = c == u'/' || c == u'\\' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
                            c == u'<' || c == u'>' || c == u'|' || c == u'.' || c < 32;
        part += unsafe ? u'_' : c;
    }
    return part;
}
} // namespace

// The chosen depth-stencil target lives inside an interpreter variable, not in a plain pointer
// like the colour slots. ActivateTargets may store another target there, so a result read before
// that call can be out of date after it.
ATarget* ScriptInterpreter::CurrentDepthStencil() const
{
    return mCurrentDepthStencil->AsTarget();
}

void ScriptInterpreter::SetTarget(int index, UString* name, int eye)
{
    if (mSkip)
        return;
    // Without a device only slot 0 is accepted. The extra test against 8 guards the size of
    // mTargets when the device reports more simultaneous targets than that.
    const int limit = mDevice ? mDevice->Caps().simultaneousTargets : 1;
    if (index < 0 || index >= limit || index >= 8)
    {
        ReportError(eScriptErrorBinding, u"SetTarget error.");
        return;
    }
    SetTargetImp(index, FindParam(name), eye);
}

// Takes a variable that is already resolved. It does not look at the skip state, a bad index is
// ignored without an error, and the pointer must really be an AParameter because the cast is
// unchecked.
void ScriptInterpreter::SetTargetLC(int index, void* variable)
{
    if (index < 0 || index >= 8)
        return;
    SetTargetImp(index, static_cast<AParameter*>(variable), 0);
}

void ScriptInterpreter::SetTargetImp(int index, AParameter* variable, int eye)
{
    // A null variable, or one that holds no target, empties the slot and is not an error. The slot
    // stores a plain pointer and takes no reference.
    ATarget* target = variable ? variable->AsTarget() : nullptr;
    mTargets[index] = target;
    // Choosing an eye matters only for targets that expose the swap chain interface. If the switch
    // fails, the error is reported but the target stays in its slot.
    if (target && eye != Devices::eStereoBoth)
        if (auto* chain =
                static_cast<Devices::ASwapChain*>(target->GetInterface(Devices::ASwapChain::InterfaceID())))
            if (!chain->StereoActiveBuffer(static_cast<Devices::EStereoActiveEye>(eye)))
                ReportError(eScriptErrorBinding, u"Set Active Stereo Buffer error");
    // The count is the highest slot set plus one, not the number of targets: setting only slot 2
    // gives 3, with slots 0 and 1 passed as null. Emptying a slot does not lower it; ClearTargets
    // does.
    if (mTargetCount < index + 1)
        mTargetCount = index + 1;
}

// Resets the colour slots and their count only; the depth-stencil choice and the unordered-access
// views stay. The device keeps its current binding until the next ActivateTargets.
void ScriptInterpreter::ClearTargets()
{
    for (ATarget*& t : mTargets)
        t = nullptr;
    mTargetCount = 0;
}

void ScriptInterpreter::SetDepthStencil(UString* name, bool useDefault)
{
    if (mSkip)
        return;
    SetDepthStencilImp(FindParam(name), useDefault);
}

void ScriptInterpreter::SetDepthStencilLC(void* variable, bool useDefault)
{
    SetDepthStencilImp(static_cast<AParameter*>(variable), useDefault);
}

void ScriptInterpreter::SetDepthStencilImp(AParameter* variable, bool useDefault)
{
    // A variable with a target wins: useDefault is then ignored and the remembered default setting
    // keeps its earlier value.
    if (variable && variable->AsTarget())
    {
        mCurrentDepthStencil->AsTarget(variable->AsTarget());
        return;
    }
    mUseDefaultDepthStencil = useDefault;
    // The default may still be null here. With mUseDefaultDepthStencil set, ActivateTargets then
    // creates one as soon as colour slot 0 has a target; with it clear, no depth-stencil target is
    // bound.
    mCurrentDepthStencil->AsTarget(useDefault ? mDefaultDepthStencil : nullptr);
}

void ScriptInterpreter::SetUnorderedAccessView(int index, UString* name)
{
    if (mSkip)
        return;
    if (index < 0 || index >= 8)
    {
        ReportError(eScriptErrorBinding, u"SetUnorderedAccessView error.");
        return;
    }
    // The name is compared by pointer, so this relies on equal names sharing one string object.
    if (name == ScriptNames::Null())
    {
        Objects::HoldIn(mUAVs[index], static_cast<Objects::ARefCounted*>(nullptr));
        // The count is worked out again from the top, because the emptied slot may have been the
        // last one in use. With slots 0 and 3 held, emptying 3 gives 1, while emptying 0 leaves 4.
        // A count of zero makes ActivateTargets use the binding call without views.
        mUAVCount = 0;
        for (int i = 7; i >= 0; --i)
            if (mUAVs[i])
            {
                mUAVCount = i + 1;
                break;
            }
        return;
    }
    AParameter* variable = FindParam(name);
    Objects::HoldIn(mUAVs[index], variable ? variable->AsCountedObject() : nullptr);
    if (mUAVCount < index + 1)
        mUAVCount = index + 1;
}

// Multisampling and size must agree for a depth-stencil target to be used with a colour target;
// format is not compared. ActivateTargets passes the depth target as a, so one that is no longer
// valid also counts as a mismatch and is replaced.
bool ScriptInterpreter::TargetsAreCompatible(ATarget* a, ATarget* b)
{
    return a && b && a->IsValid() && a->SampleCount() == b->SampleCount() && a->Quality() == b->Quality() &&
           a->Width() == b->Width() && a->Height() == b->Height();
}

void ScriptInterpreter::ActivateTargets()
{
    if (!mDevice)
        return;
    // 1. A default depth-stencil target that matches colour target 0.
    ATarget* depth = CurrentDepthStencil();
    ATarget* colour0 = mTargets[0];
    ATarget* acquired = nullptr;
    // Two cases need a new target: none is set but the default is wanted, or the one set does not
    // fit. For example, a 1024x1024 depth target with an 800x600 colour target is replaced by an
    // 800x600 one, even if the script chose it by name.
    const bool needed =
        (!depth && mUseDefaultDepthStencil) || (depth && colour0 && !TargetsAreCompatible(depth, colour0));
    if (needed)
    {
        // Format and paging must be read before the release below, since depth may be the very
        // default target that is about to be released.
        const Objects::EFormat format = depth ? depth->Format() : mDepthStencilFormat;
        const bool paging = depth ? depth->Paging() : false;
        if (mDefaultDepthStencil)
        {
            mDefaultDepthStencil->Release();
            mDefaultDepthStencil->ReleaseRef();
            mDefaultDepthStencil = nullptr;
        }
        // Only reached when no depth target was set: without colour target 0 there is no size to
        // give a default one.
        if (!colour0)
            mCurrentDepthStencil->AsTarget(nullptr);
        else
        {
            acquired = Devices::AcquireTarget(mDevice, colour0->Width(), colour0->Height(), format,
                                              colour0->SampleCount(), colour0->Quality(), 1, false, 0, false,
                                              false, paging);
            if (!acquired)
            {
                ReportError(eScriptErrorTarget, u"Failed to acquire target in ScriptInterpreter::Render.");
                return;
            }
            mCurrentDepthStencil->AsTarget(acquired);
            // This reference belongs to mDefaultDepthStencil and is given back by the ReleaseRef
            // above when the default is next replaced.
            acquired->AddRef();
            mDefaultDepthStencil = acquired;
        }
    }
    // Read again, because the block above may have changed the variable.
    ATarget* depthBound = CurrentDepthStencil();

    // 2. The size bound so far and the device's viewport.
    int oldWidth = 0, oldHeight = 0;
    // The old size and viewport must be taken before BindTargets, as the scaling in the last steps
    // compares them with the new size.
    if (!TargetSize(mDevice->BoundTarget(0), oldWidth, oldHeight))
        TargetSize(mDevice->RenderTarget(0), oldWidth, oldHeight);
    float viewport[4];
    mDevice->GetViewport(viewport);

    // 3. Bind.
    if (mUAVCount == 0)
        mDevice->BindTargets(mTargetCount, mTargets, depthBound, mSRGBWrite, true);
    else
    {
        const int initialCounts[8] = {};
        mDevice->BindTargets(mTargetCount, mTargets, depthBound, mUAVCount, mUAVs, initialCounts);
    }

    // 4. A fresh depth-stencil target starts cleared.
    if (acquired)
    {
        const float none[4] = {0, 0, 0, 0};
        mDevice->Clear(Devices::eClearDepth, none, 1.0f, 0);
    }

    // 5. The size now bound.
    int width = 0, height = 0;
    // Without a colour target in slot 0, as in a depth-only pass, the depth target gives the size.
    if (!TargetSize(mTargets[0], width, height))
        TargetSize(depth ? depth : depthBound, width, height);

    // 6. and 7. Viewports follow the bound size.
    if (mViewportBoxCount > 0)
    {
        Objects::Box3* boxes = new Objects::Box3[size_t(mViewportBoxCount)];
        if (boxes)
        {
            for (int i = 0; i < mViewportBoxCount; ++i)
            {
                boxes[i] = mViewportBoxes[i];
                // Relative boxes are fractions of the bound target in x and y: 0.5 to 1 on a width
                // of 800 becomes 400 to 800. Scaling a copy keeps the stored fractions usable for
                // the next target size; z is left as given.
                if (mViewportBoxesRelative)
                {
                    boxes[i].mMin.x *= float(width);
                    boxes[i].mMax.x *= float(width);
                    boxes[i].mMin.y *= float(height);
                    boxes[i].mMax.y *= float(height);
                }
            }
            mDevice->Viewports(mViewportBoxCount, boxes);
            delete[] boxes;
        }
    }
    else
    {
        mDevice->Viewports(0, nullptr);
        // An unknown old size leaves the viewport unscaled and avoids a division by zero.
        if (oldWidth > 0 && oldHeight > 0)
        {
            // Scaled as v * new / old, which is exact for a viewport that
            // covers the old target (v * (new / old) would round 81 * 11 / 81
            // to 10.99999).
            const float w = float(width), h = float(height), ow = float(oldWidth), oh = float(oldHeight);
            const float scaled[4] = {viewport[0] * w / ow, viewport[1] * h / oh, viewport[2] * w / ow,
                                     viewport[3] * h / oh};
            mDevice->Viewport(scaled);
        }
    }

    // 8. The scissor rectangle follows too.
    ApplyScissor(oldWidth, oldHeight, width, height);
}

// Combines the script's rectangle with the saved device rectangle, which is rescaled in place at
// each call. The old and new sizes must therefore be those of this very target change, or the
// saved rectangle drifts.
void ScriptInterpreter::ApplyScissor(int oldWidth, int oldHeight, int width, int height)
{
    const float tw = float(width), th = float(height);
    auto scriptRectangle = [&](float r[4])
    {
        // Kind 0 is resolved against the new size on each call, so 0.25 to 0.75 on a width of 800
        // gives 200 to 600. Other kinds are taken as pixels and do not follow the target.
        if (mScissorKind == 0)
        {
            r[0] = mScissor[0] * tw;
            r[1] = mScissor[1] * th;
            r[2] = mScissor[2] * tw;
            r[3] = mScissor[3] * th;
        }
        else
            std::memcpy(r, mScissor, sizeof(mScissor));
    };
    if (!mSavedScissorNonZero)
    {
        if (!mScissorChanged)
            return;
        float r[4];
        scriptRectangle(r);
        mDevice->Scissor(r);
        // With no device rectangle saved, the whole target becomes the saved one, so later calls
        // take the scaling path below.
        mSavedScissor[0] = mSavedScissor[1] = 0;
        mSavedScissor[2] = tw;
        mSavedScissor[3] = th;
        mSavedScissorNonZero = true;
        return;
    }
    if (oldWidth <= 0 || oldHeight <= 0)
        return;
    const float sx = tw / float(oldWidth), sy = th / float(oldHeight);
    mSavedScissor[0] *= sx;
    mSavedScissor[2] *= sx;
    mSavedScissor[1] *= sy;
    mSavedScissor[3] *= sy;
    // A very large ratio, such as going from a 1x1 target to a big one, magnifies float error.
    // Rounding to four decimals repairs it: 299.99997 becomes 300.
    if (sx > 1000 || sy > 1000)
        for (float& v : mSavedScissor)
            v = float(std::floor(double(v) * 10000.0 + 0.5) / 10000.0);
    float result[4] = {mSavedScissor[0], mSavedScissor[1], mSavedScissor[2], mSavedScissor[3]};
    if (mScissorChanged)
    {
        float r[4];
        scriptRectangle(r);
        const bool overlap = r[0] < mSavedScissor[2] && r[2] > mSavedScissor[0] && r[1] < mSavedScissor[3] &&
                             r[3] > mSavedScissor[1];
        if (overlap)
        {
            // The intersection of both rectangles: saved 0,0,400,300 and script 100,100,600,200
            // give 100,100,400,200. When they do not overlap, the saved rectangle is used alone.
            result[0] = r[0] > mSavedScissor[0] ? r[0] : mSavedScissor[0];
            result[1] = r[1] > mSavedScissor[1] ? r[1] : mSavedScissor[1];
            result[2] = r[2] < mSavedScissor[2] ? r[2] : mSavedScissor[2];
            result[3] = r[3] < mSavedScissor[3] ? r[3] : mSavedScissor[3];
        }
    }
    if (result[0] != 0 || result[1] != 0 || result[2] != tw || result[3] != th)
        mDevice->Scissor(result);
}

// The buffers a clear touches (the given flags, or those of the values given),
// with the targets bound; false when there is nothing to clear or no target.
bool ScriptInterpreter::PrepareClear(const float* color, const float* depth, const int* stencil,
                                     const int* clearFlag, int& flags)
{
    if (mSkip || !mDevice)
        return false;
    // A depth outside 0 to 1 cancels the whole command without an error, colour and stencil
    // included.
    if (depth && (*depth < 0.0f || *depth > 1.0f))
        return false;
    // Given flags take precedence over the values, even when they are 0, which means nothing is
    // cleared. Otherwise each value present adds its bit: depth and stencil without colour give 2
    // | 4 = 6.
    flags = clearFlag ? *clearFlag
                      : (color ? int(Devices::eClearColor) : 0) | (depth ? 2 : 0) | (stencil ? 4 : 0);
    if (flags == 0)
        return false;
    ActivateTargets();
    // A failed activation shows only in the error record. The flag is not reset here first, so an
    // error already standing also stops the clear.
    return !mError.mErrorFlag;
}

void ScriptInterpreter::Clear(const float* color, const float* depth, const int* stencil,
                              const int* clearFlag)
{
    int flags = 0;
    if (!PrepareClear(color, depth, stencil, clearFlag, flags))
        return;
    const float none[4] = {0, 0, 0, 0};
    // A buffer named by the flags but given no value is cleared to zero.
    mDevice->Clear(unsigned(flags), color ? color : none, depth ? *depth : 0.0f, stencil ? *stencil : 0);
}

void ScriptInterpreter::ClearRegion(const float* color, const float* depth, const int* stencil,
                                    const float* region, const int* clearFlag)
{
    int flags = 0;
    if (!PrepareClear(color, depth, stencil, clearFlag, flags))
        return;
    int width = 0, height = 0;
    // Measured after PrepareClear, because activation may have replaced the depth-stencil target.
    if (!TargetSize(mTargets[0], width, height))
        TargetSize(CurrentDepthStencil(), width, height);
    const float whole[4] = {0, 0, 1, 1};
    const float* r = region ? region : whole;
    // Rounds to the nearest pixel, so half of 101 gives 51. Regions that share a fraction get the
    // same pixel edge.
    auto pixel = [](int extent, float fraction) { return int(float(extent) * fraction + 0.5f); };
    const float none[4] = {0, 0, 0, 0};
    mDevice->ClearRegion(pixel(width, r[0]), pixel(height, r[1]), pixel(width, r[2]), pixel(height, r[3]),
                         unsigned(flags), color ? color : none, depth ? *depth : 0.0f,
                         stencil ? *stencil : 0);
}

// Takes a resolved colour variable, where null means all zeros. Unlike Clear, it does not consult
// the skip state, the depth range or the error record.
void ScriptInterpreter::ClearLC(void* colorVariable, float depth, int stencil, int flags)
{
    if (!mDevice)
        return;
    float color[4] = {0, 0, 0, 0};
    if (auto* p = static_cast<AParameter*>(colorVariable))
    {
        const vec4<float> c = p->AsFloat4();
        color[0] = c.x;
        color[1] = c.y;
        color[2] = c.z;
        color[3] = c.w;
    }
    ActivateTargets();
    mDevice->Clear(unsigned(flags), color, depth, stencil);
}

void ScriptInterpreter::ClearUnorderedAccessView(UString* name, const int* values)
{
    if (mSkip || !values || !name || name == ScriptNames::Null() || !mDevice)
        return;
    if (AParameter* variable = FindParam(name))
        mDevice->ClearUnorderedAccessView(variable->AsCountedObject(), values);
}

void ScriptInterpreter::CopyDepthStencil(UString* srcName, UString* destName)
{
    if (mSkip)
        return;
    if (!srcName || !destName)
    {
        ReportError(eScriptErrorInvalidArgument, u"Src or Dest target should not be NULL.");
        return;
    }
    AParameter* source = FindParam(srcName);
    AParameter* destination = FindParam(destName);
    // Both variables must be declared as targets and hold one; CopyTarget below asks only for the
    // latter.
    if (!source || !destination || source->Type() != AParameter::eTarget ||
        destination->Type() != AParameter::eTarget || !source->AsTarget() || !destination->AsTarget())
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    if (!mDevice)
        return;
    // The copy runs with the device's frame closed. The result is kept until the frame is open
    // again, so a failed copy still leaves the device inside a frame.
    mDevice->EndFrame();
    const bool copied = mDevice->CopyTarget(source->AsTarget(), destination->AsTarget());
    mDevice->BeginFrame(this);
    if (!copied)
        ReportError(eScriptErrorInvalidArgument, u"Failed to copy depth stencil target");
}

void ScriptInterpreter::CopyTarget(UString* name, UString* destName, UString* srcMin, UString* destMin,
                                   UString* size)
{
    if (mSkip)
        return;
    if (!name || !destName)
    {
        ReportError(eScriptErrorInvalidArgument, u"Src or Dest target should not be NULL.");
        return;
    }
    AParameter* sourceVariable = FindParam(name);
    AParameter* destinationVariable = FindParam(destName);
    ATarget* source = sourceVariable ? sourceVariable->AsTarget() : nullptr;
    ATarget* destination = destinationVariable ? destinationVariable->AsTarget() : nullptr;
    if (!source || !destination)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    if (!mDevice)
        return;
    // Without a size the whole target is copied and both corner arguments are ignored.
    if (!size)
    {
        if (!mDevice->CopyTarget(source, destination))
            ReportError(eScriptErrorInvalidArgument, u"Failed to copy target");
        return;
    }
    vec3<int> sMin{0, 0, 0}, extent{0, 0, 1}, dMin{0, 0, 0};
    // The destination corner is optional and stays at 0,0,0 when null or empty; the source corner
    // and the size must be readable.
    if (!GetInt3FromParameter(srcMin, sMin) || !GetInt3FromParameter(size, extent) ||
        (destMin && destMin->Length() > 0 && !GetInt3FromParameter(destMin, dMin)))
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid parameter.");
        return;
    }
    int smin[3] = {sMin.x, sMin.y, sMin.z}, ext[3] = {extent.x, extent.y, extent.z},
        dmin[3] = {dMin.x, dMin.y, dMin.z};
    const int sourceSize[3] = {source->Width(), source->Height(), source->Depth()};
    const int destinationSize[3] = {destination->Width(), destination->Height(), destination->Depth()};
    int smax[3];
    for (int a = 0; a < 3; ++a)
    {
        // Clips the box to both targets, moving both corners together so that pixels keep their
        // relation. The end is computed before the start is moved. With start -10, extent 50,
        // destination 0, source width 100 and destination width 30, the end is 40, the corners
        // become 0 and 10, and the end is cut to 20: source 0 to 20 lands on 10 to 30.
        smax[a] = smin[a] + ext[a];
        if (smin[a] < 0)
        {
            dmin[a] -= smin[a];
            smin[a] = 0;
        }
        if (smax[a] > sourceSize[a])
            smax[a] = sourceSize[a];
        if (dmin[a] < 0)
        {
            smin[a] -= dmin[a];
            dmin[a] = 0;
        }
        if (dmin[a] + (smax[a] - smin[a]) > destinationSize[a])
            smax[a] = smin[a] + destinationSize[a] - dmin[a];
        if (smax[a] <= smin[a])
            return; // nothing of the box is left on both targets
    }
    mDevice->CommandMode(Devices::eCommandModeReadBack);
    const int min2[2] = {smin[0], smin[1]}, max2[2] = {smax[0], smax[1]}, dst2[2] = {dmin[0], dmin[1]};
    if (!mDevice->CopyRegion(source, min2, max2, destination, dst2))
        ReportError(eScriptErrorInvalidArgument, u"Failed to copy target");
}

void ScriptInterpreter::DumpTargets(UString* label, bool)
{
    if (!mDevice || !Devices::Sys::ImageHandler())
        return;
    Devices::AFragment* current = CurrentFragment();
    for (int i = 0; i < mDevice->BoundTargetCount(); ++i)
    {
        ATarget* target = mDevice->BoundTarget(i);
        if (!target)
            continue;
        wchar head[64];
        // The slot number keeps the files of one dump apart, giving names such as
        // "DumpTarget001_T0_".
        OS::swprintf_s(head, u"DumpTarget%03d_T%d_", gDumpCounter, i);
        KString file(head);
        file += FileNamePart(current && current->Name() ? current->Name()->Text() : nullptr, 21);
        if (label)
        {
            const wchar* text = label->Text();
            // The leading "@" of a variable name is left out of the file name.
            if (text[0] == u'@')
                ++text;
            file += u"_";
            file += FileNamePart(text, 21);
        }
        file += u".png";
        Devices::Sys::ImageHandler()->SaveTarget(*mDevice, target, file.TextData());
    }
    // Advanced once per dump, not per target, so the files of one call share a number.
    ++gDumpCounter;
}
} // namespace Graphics
} // namespace Vyx
