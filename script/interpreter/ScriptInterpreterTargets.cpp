// Targets and buffers of scripts: acquisition by description, sharing,
// release of global and local targets, and the bookkeeping of local targets.

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/devices/FormatConvertor.h"
#include "platform/devices/VirtualDevice.h"
#include "platform/devices/buffers/StructuredBuffer.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/effects/Renderer.h"
#include "platform/devices/fragments/AFragmentParameter.h"
#include "platform/devices/fragments/Fragment.h"
#include "platform/devices/fragments/FragmentGraph.h"
#include "platform/devices/system/DevCacheManager.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/RenderTexture.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/Target.h"
#include "platform/devices/textures/TextureInstance.h"
#include "platform/objects/strings/UString.h"
#include "script/fragments/ScriptFragment.h"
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
// A target side given as a number: whole pixels towards zero, false when the
// number is not finite or no int holds it.
bool TargetSide(double value, int& side)
{
    // The bounds lie one past the int range and both are exact as doubles, so anything that
    // truncates into an int passes: 2147483647.9 gives 2147483647, 2147483648.0 is refused. The
    // test must come before the cast, because casting a NaN or an out-of-range double to int is
    // undefined.
    if (!std::isfinite(value) || value <= double(INT_MIN) - 1.0 || value >= double(INT_MAX) + 1.0)
        return false;
    side = static_cast<int>(value);
    return true;
}

// A missing string and a string of no characters count as the same here, so callers need no null
// test of their own.
bool IsEmpty(const UString* text)
{
    return !text || text->Length() == 0;
}

bool Begins(const UString* text, wchar c)
{
    return text && text->Length() > 0 && text->Text()[0] == c;
}

bool Has(const UString* text, wchar c)
{
    if (!text)
        return false;
    for (const wchar* t = text->Text(); *t; ++t)
        if (*t == c)
            return true;
    return false;
}

bool IsTextureType(int type)
{
    // Relies on the texture types standing next to each other in the enumeration, from eTexture1D
    // to eTextureCube. A type inserted between them would count as a texture too.
    return type >= AParameter::eTexture1D && type <= AParameter::eTextureCube;
}

bool IsDepthStencilFormat(int format)
{
    return format == Objects::EFORMAT_D24_UNORM_S8_UINT || format == Objects::EFORMAT_D32_FLOAT_S8X24_UINT ||
           format == Objects::EFORMAT_D32_FLOAT || format == Objects::EFORMAT_D16_UNORM ||
           format == Objects::EFORMAT_D24_UNORM_X8_UINT;
}

// The size of a texture variable's image.
bool TextureSize(AParameter* p, int& width, int& height)
{
    Devices::TextureInstance* texture = p->AsTexture();
    if (!texture)
        return false;
    // The image's own size wins, and the texture's target is asked only when there is no simple
    // image. When neither exists the result is false and width and height keep what the caller put
    // in them.
    if (Devices::ARenderTexture* image = texture->TheTexture())
        if (auto* simple = static_cast<Devices::ASimpleTexture*>(
                image->GetInterface(Devices::ASimpleTexture::InterfaceID())))
        {
            width = simple->Width();
            height = simple->Height();
            return true;
        }
    if (ATarget* target = texture->Target())
    {
        width = target->Width();
        height = target->Height();
        return true;
    }
    return false;
}

int AccessOf(const UString* text)
{
    // The spelling must match exactly, case included. A missing flag and an unknown word both give
    // 0, and no error is reported.
    if (!text)
        return 0;
    const wchar* t = text->Text();
    const struct
    {
        const wchar* name;
        int value;
    } names[] = {{u"ReadOnly", 1},
                 {u"WriteOnly", 2},
                 {u"ReadWrite", 3},
                 {u"WriteDiscard", 4},
                 {u"WriteNoOverwrite", 5}};
    for (const auto& n : names)
        if (OS::wcscmp(t, n.name) == 0)
            return n.value;
    return 0;
}
} // namespace

// Works out format, size, samples and paging in that order, each from a variable if the text names
// one and otherwise from the text itself. It then keeps the target the variable already holds if
// it fits, or releases it and acquires another. Local targets are recorded in mLocalTargets so
// that the release methods below can find them.
void ScriptInterpreter::AcquireTarget(UString* name, UString* format, UString* size, UString* relSize,
                                      UString* msaa, UString* paging)
{
    // While mSkip is set the command has no effect at all, so even bad arguments go unreported.
    if (mSkip)
        return;
    if (!name)
    {
        ReportError(eScriptErrorInvalidArgument, u"Target name should not be NULL.");
        return;
    }
    // FindParam reads a leading "@" as a port of the current fragment, and DoesMatch reads "*" as
    // a wildcard. A target under such a name could not be addressed plainly later, so both are
    // refused.
    if (IsEmpty(name) || Begins(name, u'@') || Has(name, u'*'))
    {
        ReportError(eScriptErrorInvalidArgument, KString(u"Invalid target name:") + KString(name));
        return;
    }

    // The format, and the target it was taken from (its size, samples and
    // paging stand in for those not given).
    int fmt = Objects::EFORMAT_UNKNOWN;
    // A variable of this name wins over a format of the same spelling. The text is converted as a
    // format name only when no variable is found.
    AParameter* formatVariable = format ? FindParam(format) : nullptr;
    ATarget* formatTarget = nullptr;
    bool formatIsTargetVariable = false;
    if (formatVariable)
    {
        // An eIntCode variable carries the format number itself. The "format" property that
        // FindPropertyOfParam computes is of this type, so a script can write the name of another
        // target followed by ".format".
        if (formatVariable->Type() == AParameter::eIntCode)
            fmt = formatVariable->AsInt();
        else if (formatVariable->Type() == AParameter::eTarget)
        {
            // Kept apart from formatTarget because a target variable may still be empty. In that
            // case formatTarget is null, yet the variable still decides the defaults: B8G8R8A8
            // here and 512 x 512 below.
            formatIsTargetVariable = true;
            formatTarget = formatVariable->AsTarget();
            fmt = formatTarget ? formatTarget->Format() : Objects::EFORMAT_B8G8R8A8_UNORM;
        }
    }
    else if (format)
        fmt = Devices::AFormatConvertor::StringToFormat(format->Text());

    int width = 0, height = 0;
    // An explicit size comes first, then the size of the target named as the format. With neither,
    // both sides stay 0.
    if (size)
    {
        if (AParameter* v = FindParam(size))
        {
            const int type = v->Type();
            if (type == AParameter::eFloat2)
            {
                // The "size" property of a target or texture arrives here as a float2. TargetSide
                // drops the fraction, so 640.9 becomes 640, and it refuses values no int can hold.
                const vec2<float> s = v->AsFloat2();
                if (!TargetSide(s.x, width) || !TargetSide(s.y, height))
                {
                    Devices::Sys::Error(u"(AcquireTarget: Invalid size)", nullptr);
                    return;
                }
            }
            else if (type == AParameter::eTarget)
            {
                ATarget* t = v->AsTarget();
                width = t ? t->Width() : 512;
                height = t ? t->Height() : 512;
            }
            else if (IsTextureType(type))
                TextureSize(v, width, height);
            else if (type == AParameter::eInt)
                width = height = v->AsInt();
            else if (type == AParameter::eInt2 && v->Value())
            {
                // The two ints are copied out of the variable's raw storage, since no typed read
                // of a pair of ints is used here. The null test on Value() in the condition above
                // is what permits the copy.
                int wh[2];
                std::memcpy(wh, v->Value(), sizeof(wh));
                width = wh[0];
                height = wh[1];
            }
        }
        else
        {
            // No variable has this name, so the text itself must be a list of two whole numbers,
            // such as "1280,720". A text that does not convert ends the command before anything
            // held is released.
            int wh[2] = {0, 0};
            if (!ConvertIntCSL(size->Text(), 2, wh))
            {
                Devices::Sys::Error(u"(AcquireTarget: Invalid size)", nullptr);
                return;
            }
            width = wh[0];
            height = wh[1];
        }
    }
    else if (formatIsTargetVariable)
    {
        width = formatTarget ? formatTarget->Width() : 512;
        height = formatTarget ? formatTarget->Height() : 512;
    }

    // The factors scale the size found above, whichever way it was found. With 1280 x 720 and
    // factors 0.5 and 0.25 the target becomes 640 x 180.
    if (relSize)
    {
        float factors[2] = {1.0f, 1.0f};
        AParameter* v = FindParam(relSize);
        if (v && v->Type() == AParameter::eFloat2)
        {
            const vec2<float> f = v->AsFloat2();
            factors[0] = f.x;
            factors[1] = f.y;
        }
        else if (v || !ConvertFloatCSL(relSize->Text(), 2, factors))
        {
            // A variable of any other kind gives no factors either.
            Devices::Sys::Error(u"(AcquireTarget: Invalid size)", nullptr);
            return;
        }
        int w = 0, h = 0;
        // The product is taken in double, which holds any int exactly, and is range-checked before
        // it becomes an int again.
        if (!TargetSide(double(width) * factors[0], w) || !TargetSide(double(height) * factors[1], h))
        {
            Devices::Sys::Error(u"(AcquireTarget: Invalid size)", nullptr);
            return;
        }
        // A scaled side never drops below one pixel: 3 * 0.25 is 0.75, which truncates to 0 and is
        // raised to 1. Negative factors end at 1 as well.
        width = w > 1 ? w : 1;
        height = h > 1 ? h : 1;
    }

    int samples = 1, quality = 0;
    if (msaa)
    {
        AParameter* v = FindParam(msaa);
        // A target variable that holds a target gives both its sample count and its quality. A
        // plain number, such as the "NumMSAASamples" property, gives only the count and leaves
        // quality at 0.
        if (v && v->Type() == AParameter::eTarget && v->AsTarget())
        {
            samples = v->AsTarget()->SampleCount();
            quality = v->AsTarget()->Quality();
        }
        else if (v && v->Type() == AParameter::eIntCode)
            samples = v->AsInt();
        else
        {
            // What remains is read as a boolean. True is refused because it names no sample count;
            // false, or a text that is no boolean, keeps the single sample set above.
            bool on = false;
            if (ConvertBool(msaa->Text(), &on) && on)
            {
                ReportError(eScriptErrorUnsupported, u"Only turning off MSAA is supported.");
                return;
            }
        }
    }
    else if (formatTarget)
    {
        samples = formatTarget->SampleCount();
        quality = formatTarget->Quality();
    }

    bool page = false;
    // Paging follows a target variable, then a bool variable, then the text as a boolean, and is
    // off when none of these apply. Without the argument it follows the target given as the
    // format.
    if (paging)
    {
        AParameter* v = FindParam(paging);
        if (v && v->Type() == AParameter::eTarget && v->AsTarget())
            page = v->AsTarget()->Paging();
        else if (v && v->Type() == AParameter::eBool)
            page = v->AsBool();
        else if (!ConvertBool(paging->Text(), &page))
            page = false;
    }
    else if (formatTarget)
        page = formatTarget->Paging();

    // The device may answer with another format than the one asked for. This has to happen before
    // the comparison with the held target below, so that like is compared with like and the
    // acquisition uses the same format.
    if (mDevice)
        fmt = mDevice->Caps().GetCompatibleFormat(Objects::EFormat(fmt), IsDepthStencilFormat(fmt) ? 2 : 1, 1,
                                                  0);

    AParameter* variable = FindParam(name);
    if (variable && variable->Type() != AParameter::eTarget)
    {
        ReportError(eScriptErrorTarget, u"Failed to acquire target.");
        return;
    }
    if (variable)
    {
        // Asking again for the same target is cheap: a valid one that agrees in size, format,
        // samples and quality stays in place and nothing is acquired. Paging is not part of the
        // comparison.
        ATarget* held = variable->AsTarget();
        if (held && held->IsValid() && held->Width() == width && held->Height() == height &&
            held->Format() == fmt && held->SampleCount() == samples && held->Quality() == quality)
            return;
        // ReleaseTargetOf decides whether the old target goes back to the device or is only let go
        // of, because the variable may hold one shared through AssignTarget.
        if (held)
            ReleaseTargetOf(variable);
    }

    ATarget* target = Devices::AcquireTarget(mDevice, width, height, Objects::EFormat(fmt), samples, quality,
                                             1, false, 0, false, false, page);
    // The variable is made only after the target exists, so a failed acquisition leaves no new
    // empty variable behind.
    if (!variable && target)
        variable = AddNewParam(name, AParameter::eTarget, true);
    if (!target || !variable)
    {
        // The target was acquired but no variable could be made for it, for instance a local name
        // without a current script fragment. Nothing else would give it back.
        if (target)
            target->Release();
        ReportError(eScriptErrorTarget, u"Failed to acquire target.");
        return;
    }
    variable->AsTarget(target);
    // Globals need no record, because they are found through mGlobals when they are released.
    if (IsGlobalParameter(name))
        return;
    for (int i = 0; i < mLocalTargets.Count(); ++i)
        if (mLocalTargets[i]->mVariable == variable)
            return; // already recorded: one record per variable
    auto* record = new TargetRefCount(variable);
    if (record && !mLocalTargets.Add(record))
    {
        delete record;
        record = nullptr;
    }
    if (!record)
        return;
    // The record holds its own reference to the variable, which ReleaseLocalTarget gives back.
    // Without it the record could point to a destroyed variable once the fragment's locals are
    // cleared.
    variable->AddRef();
}

// Gives back the target a variable holds and leaves the variable empty: the
// interpreter's own targets (globals and recorded locals) go back to the
// device; a shared one is only let go of.
void ScriptInterpreter::ReleaseTargetOf(AParameter* variable)
{
    ATarget* held = variable ? variable->AsTarget() : nullptr;
    if (!held)
        return;
    bool owned = IsGlobalParameter(variable->Name());
    // A local counts as owned only if AcquireTarget recorded it; one filled by AssignTarget has no
    // record. The record is left in place here, so AcquireTarget can put a new target into the
    // same variable without recording it twice.
    for (int i = 0; i < mLocalTargets.Count() && !owned; ++i)
        owned = mLocalTargets[i]->mVariable == variable;
    if (owned)
        held->Release();
    // Emptied in both cases, after the release, so the variable does not keep pointing to a target
    // it has given up.
    variable->AsTarget(nullptr);
}

// Lets a local variable share the target of a global or of a fragment port. If the source is
// missing or empty, the local gets a target of its own through AcquireTarget, described by the
// remaining arguments.
void ScriptInterpreter::AssignTarget(UString* destName, UString* srcName, UString* format, UString* size,
                                     UString* relSize, UString* msaa)
{
    if (mSkip)
        return;
    // The destination has to be local because ReleaseTargetOf and ReleaseGlobalTarget treat
    // whatever a global holds as its own. A shared target in a global would be released on behalf
    // of its real owner.
    if (!destName || IsGlobalParameter(destName))
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid destTargetName.");
        return;
    }
    if (!srcName || !(Begins(srcName, u'@') || IsGlobalParameter(srcName)))
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid srcTargetName.");
        return;
    }
    AParameter* source = FindParam(srcName);
    if (source && source->Type() != AParameter::eTarget)
    {
        ReportError(eScriptErrorInvalidArgument, u"Invalid source target type.");
        return;
    }
    // An empty source is not an error. It leads past this block to the acquisition at the end,
    // whereas a source of another type was already refused above.
    if (source && source->AsTarget())
    {
        AParameter* destination = FindParam(destName);
        if (!destination)
        {
            Devices::AParameterSet* locals = Locals();
            auto* owned = static_cast<Devices::AFragmentParameter*>(
                source->GetInterface(Devices::AFragmentParameter::InterfaceID()));
            // Built here and not through AddNewParam, because the new variable takes over the
            // parent of the source, while AddNewParam would use the current fragment. The local
            // set must hold its own reference, as destination is used after fresh has gone.
            Objects::AutoPtr<AParameter> fresh = new Devices::AFragmentParameter(
                owned ? owned->Parent() : nullptr, destName, AParameter::eTarget);
            if (!locals || !fresh || !locals->Add(fresh.Get()))
            {
                ReportError(eScriptErrorInvalidArgument, u"Invalid destTargetName.");
                return;
            }
            destination = fresh.Get();
        }
        if (destination->Type() != AParameter::eTarget)
        {
            ReportError(eScriptErrorInvalidArgument, u"Invalid destTargetName.");
            return;
        }
        // The target is shared without an entry in mLocalTargets. That missing record is how
        // ReleaseTargetOf later knows to let go of it and not release it.
        destination->AsTarget(source->AsTarget());
        return;
    }
    // No paging text is passed, so paging follows the target named as the format, or is off.
    AcquireTarget(destName, format, size, relSize, msaa, nullptr);
}

// Makes sure a buffer variable holds at least width * height * value elements of size bytes. The
// width and height come from the viewport or from a box variable. Unlike AcquireTarget it creates
// no variable: the name must already belong to one of a buffer type.
void ScriptInterpreter::AcquireBuffer(UString* name, UString* relSize, int size, int value,
                                      UString* accessFlag)
{
    if (mSkip)
        return;
    auto fail = [&] { ReportError(eScriptErrorBuffer, u"Failed to acquire buffer."); };

    int64_t width = 0, height = 0;
    // Compared as a pointer, so only the very string object that ScriptNames::Null() returns
    // selects the viewport. Without a context the viewport counts as 0 x 0.
    if (relSize == ScriptNames::Null())
    {
        const vec2<int> s = mContext ? mContext->ViewportSize() : vec2<int>{0, 0};
        width = s.x;
        height = s.y;
    }
    else
    {
        AParameter* box = FindParam(relSize);
        // The box needs storage for four floats. An unknown name and a variable that is too small
        // fail alike.
        if (!box || !box->Value() || box->ValueSize() < 4 * sizeof(float))
        {
            fail();
            return;
        }
        float b[4];
        std::memcpy(b, box->Value(), sizeof(b));
        // The box is read as two corners. With 10, 20, 110, 70 the result is 100 x 50. Each corner
        // is truncated before the subtraction, so 0.9 to 2.1 spans 0 to 2 and gives 2.
        width = int64_t(b[2]) - int64_t(b[0]);
        height = int64_t(b[3]) - int64_t(b[1]);
    }
    // Sizes in 64 bits; an inverted box or negative sizes give no buffer.
    if (width < 0 || height < 0 || size < 0 || value < 0)
    {
        fail();
        return;
    }
    const int64_t count = width * height * int64_t(value);
    // The count has to fit the int that Acquire takes. Dividing the limit by size tests the
    // product without forming it, and the test for size above 0 avoids a division by zero.
    if (count > INT_MAX || (size > 0 && count > INT64_MAX / size))
    {
        fail();
        return;
    }
    // For 1920 x 1080 with value 1 and size 16 the count is 2073600 and the total 33177600 bytes.
    const int64_t total = count * int64_t(size);

    AParameter* variable = FindParam(name);
    if (!variable || !variable->IsBufferType())
    {
        fail();
        return;
    }
    // A buffer that is already large enough in bytes is kept, so repeated calls with equal or
    // smaller sizes acquire nothing. Only the byte size is compared, not the element size or the
    // access flag.
    if (Objects::ARefCounted* held = variable->AsCountedObject())
        if (auto* buffer = static_cast<Devices::AStructuredBuffer*>(
                held->GetInterface(Devices::AStructuredBuffer::InterfaceID())))
            if (int64_t(buffer->SizeInMemory()) >= total)
                return;
    // Tested only now, so a variable whose buffer already suffices succeeds even without a device.
    if (!mDevice)
    {
        fail();
        return;
    }
    const int usage = variable->Type() == AParameter::eBuffer2 ? 0x210 : 0x110;
    Objects::ARefCounted* buffer = mDevice->Caches().Buffers().Acquire(
        nullptr, int(count), size_t(total), nullptr, usage, AccessOf(accessFlag), 4, true);
    if (!buffer)
    {
        fail();
        return;
    }
    variable->AsCountedObject(buffer);
}

// Without a value this releases the targets of all globals, otherwise those whose names match one
// of the comma-separated patterns. DoesMatch does the comparison and ReleaseGlobalTarget the
// release.
void ScriptInterpreter::ReleaseGlobalTargets(UString* value)
{
    if (mSkip)
        return;
    if (IsEmpty(value))
    {
        // Runs backwards because ReleaseGlobalTarget usually removes the entry from mGlobals.
        // Counting down keeps the indices still to be visited unchanged.
        for (int i = mGlobals.Count() - 1; i >= 0; --i)
            if (mGlobals[i]->Type() == AParameter::eTarget)
                ReleaseGlobalTarget(i);
        return;
    }
    const KString patterns(value);
    const int count = patterns.GetTokenCount(u",");
    for (int k = 0; k < count; ++k)
    {
        const KString pattern = patterns.GetToken(k, u",");
        bool matched = false;
        for (int i = mGlobals.Count() - 1; i >= 0; --i)
        {
            AParameter* p = mGlobals[i];
            if (p->Type() != AParameter::eTarget)
                continue;
            // A fresh copy of the name for each test, because DoesMatch cuts the text down while
            // it compares.
            KString text(p->Name());
            if (DoesMatch(text, pattern))
            {
                ReleaseGlobalTarget(i);
                matched = true;
            }
        }
        // Only a plain name that matched nothing is worth a warning; a wildcard may match nothing.
        // A name already taken by an earlier pattern also warns: in "::a*,::ab" the first pattern
        // can remove ::ab before the second looks for it.
        if (!matched && pattern.Find(u"*") < 0)
            Devices::Sys::Warning((KString(u"The following target is not released: ") + pattern).TextData(),
                                  nullptr);
    }
}

void ScriptInterpreter::ReleaseGlobalTarget(int index)
{
    AParameter* p = mGlobals[index];
    if (!p)
        return;
    ATarget* target = p->AsTarget();
    // The current depth stencil variable stays in mGlobals and is only emptied, since
    // mCurrentDepthStencil goes on pointing to it.
    if (p == mCurrentDepthStencil)
    {
        if (target)
            target->Release();
        // The default depth stencil has a second holder in mDefaultDepthStencil. That reference is
        // dropped and the pointer cleared too, so it cannot outlive the released target.
        if (target && target == mDefaultDepthStencil)
        {
            mDefaultDepthStencil->ReleaseRef();
            mDefaultDepthStencil = nullptr;
        }
        p->AsTarget(nullptr);
        return;
    }
    if (target)
        target->Release();
    // Comes last, because removing the entry may drop the last reference to the variable.
    mGlobals.RemoveAt(index);
}

// Matches a name against a pattern in which "*" stands for any run of characters. It looks for the
// pieces between the stars from left to right and cuts the text after each hit. With "::Blur*Half"
// and "::BlurDownHalf", "::Blur" is found at 0, leaving "DownHalf", then "Half" at 4, leaving
// nothing: a match.
bool ScriptInterpreter::DoesMatch(KString& text, const KString& pattern)
{
    // Without a star only the identical name matches. Beyond this point the pattern has at least
    // one character, so reading its first and last is allowed.
    if (pattern.Find(u"*") < 0)
        return text == pattern;
    const int count = pattern.GetTokenCount(u"*");
    bool any = false;
    bool first = true;
    KString last;
    for (int i = 0; i < count; ++i)
    {
        const KString token = pattern.GetToken(i, u"*");
        if (token.IsEmpty())
            continue;
        any = true;
        const int at = text.Find(token.TextData());
        if (at < 0)
            return false;
        // Without a leading star the first piece must stand at the very start. "Shadow*" does not
        // match "::Shadow1", where the piece is found at 2.
        if (first && pattern[0] != u'*' && at != 0)
            return false;
        first = false;
        text = text.SubString(at + token.Length(), text.Length() - at - token.Length());
        last = token;
    }
    // No piece at all means the pattern was made of stars only, which matches any name.
    if (!any)
        return true;
    if (pattern[pattern.Length() - 1] == u'*')
        return true;
    // Without a trailing star the name must end with the last piece. For "a*b" and "axbyb" the
    // search stops at the first b and leaves "yb", so the end is tested as well, and that matches.
    return text.IsEmpty() || text.EndsWith(last.TextData());
}

void ScriptInterpreter::ReleaseLocalTarget(UString* name)
{
    if (mSkip)
        return;
    if (IsEmpty(name))
    {
        ReleaseLocalTargets();
        return;
    }
    // Names are compared as pointers, which relies on them being interned. The loop goes on after
    // a hit, because variables of the same name can belong to different fragments and have a
    // record each.
    for (int i = mLocalTargets.Count() - 1; i >= 0; --i)
        if (mLocalTargets[i]->mVariable->Name() == name)
            ReleaseLocalTarget(i);
}

void ScriptInterpreter::ReleaseLocalTarget(int index)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= mLocalTargets.Count())
        return;
    TargetRefCount* record = mLocalTargets[index];
    AParameter* variable = record->mVariable;
    // The order matters: the target is released while the variable still holds it, the variable is
    // emptied, and only then is the record's reference given back, which may destroy the variable.
    if (ATarget* target = variable->AsTarget())
        target->Release();
    variable->AsTarget(nullptr);
    variable->ReleaseRef();
    delete record;
    mLocalTargets.RemoveAt(index);
}

void ScriptInterpreter::ReleaseLocalTargets()
{
    for (int i = mLocalTargets.Count() - 1; i >= 0; --i)
        ReleaseLocalTarget(i);
}

// Adds delta to the use count of the record whose variable holds this target and returns the new
// count. The result -999 means that no recorded local holds it, as with globals.
int ScriptInterpreter::ChangeLocalTargetCount(ATarget* target, int delta)
{
    for (int i = mLocalTargets.Count() - 1; i >= 0; --i)
        if (mLocalTargets[i]->mVariable->AsTarget() == target)
            return mLocalTargets[i]->mUseCount += delta;
    return -999;
}

void ScriptInterpreter::ReleaseUnreferencedLocalTargets()
{
    for (int i = mLocalTargets.Count() - 1; i >= 0; --i)
        if (mLocalTargets[i]->mUseCount == 0)
            ReleaseLocalTarget(i);
}

void ScriptInterpreter::ReleaseVariablesAndTargets()
{
    // The global targets go back to the device before their variables go.
    for (int i = mGlobals.Count() - 1; i >= 0; --i)
        if (mGlobals[i]->Type() == AParameter::eTarget)
            ReleaseGlobalTarget(i);
    // Also drops the current depth stencil variable, which ReleaseGlobalTarget leaves in the set.
    // ReleaseAll has to add it again for this reason.
    mGlobals.Clear();
    // The computed values of dotted names go too; FindPropertyOfParam makes them again when asked.
    mProperties.Clear();
    ReleaseLocalTargets();
}

// Returns the interpreter to its starting state: targets and variables first, then the locals of
// the script fragments, then the renderer, and finally the built-in variables. The recorded
// targets must be released before the locals are cleared, because they are reached through those
// variables.
void ScriptInterpreter::ReleaseAll()
{
    if (mSkip)
        return;
    ReleaseVariablesAndTargets();

    if (ScriptFragment* script =
            CurrentFragment()
                ? static_cast<ScriptFragment*>(CurrentFragment()->GetInterface(ScriptFragment::InterfaceID()))
                : nullptr)
    {
        // Climbs to the outermost graph, so that the locals of the other script fragments listed
        // there are cleared too, not just those of the current one. A script without a graph
        // clears only its own.
        Devices::FragmentGraph* graph = script->Parent();
        while (graph && graph->Parent())
            graph = graph->Parent();
        if (graph)
        {
            for (int i = 0; i < graph->FragmentCount(); ++i)
                if (Devices::AFragment* f = graph->Fragment(i))
                    if (auto* s =
                            static_cast<ScriptFragment*>(f->GetInterface(ScriptFragment::InterfaceID())))
                        s->Locals().Clear();
        }
        else
            script->Locals().Clear();
    }
    Objects::HoldIn(mRenderer, static_cast<Devices::ARenderer*>(nullptr));

    // The variables every script relies on are made again.
    mGlobals.Add(mCurrentDepthStencil);
    InitializeAll();
}
} // namespace Graphics
} // namespace Vyx
