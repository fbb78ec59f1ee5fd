/*
 * Holds a piece of text together with its style changes, script items and metrics. The capacity
 * doubles as the ownership mark: non-zero means the run deletes its buffer, zero means it borrows
 * the characters. Changing the text marks existing metrics stale, while changing the style drops
 * them. To measure, GetTextStyleKey folds the style changes over a cached base style, and
 * CreateTextRunMetrics hands the resulting key to the services, which must have been registered
 * through SetMetricsServices first.
 */
#include "text/model/ATextRun.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/objects/model/ObjModel.h"
#include "text/model/ATextBlock.h"
#include "text/model/BlockStyle.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"
#include "text/styles/StyleChangeDescriptors.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{
namespace
{
// Guards gServices and is held only while the services are copied in or out, so the callbacks
// themselves run without the lock.
std::mutex gServicesMutex;
TextRunMetricsServices gServices;

// Null when the line, its block or the block's style is missing; the callers then use their own
// defaults.
const BlockStyle* StyleOfLine(const TextLine* line)
{
    if (!line || !line->ParentBlock())
        return nullptr;
    return line->ParentBlock()->Style();
}

void ReportError(const wchar* message)
{
    Objects::ObjModel::Error(message);
}

// A terminated copy of `count` characters, or null.
wchar* CopyCharacters(const wchar* text, uint32_t count, uint32_t capacity)
{
    // The extra element is for the terminator. With count 3 and capacity 8, nine characters are
    // allocated and the terminator lands at index 3, leaving the rest as spare room.
    wchar* buffer = new (std::nothrow) wchar[size_t(std::max(count, capacity)) + 1];
    if (!buffer)
        return nullptr;
    // An empty copy skips memcpy, so text may be null when count is 0.
    if (count > 0)
        std::memcpy(buffer, text, size_t(count) * sizeof(wchar));
    buffer[count] = 0;
    return buffer;
}
} // namespace

// Owned characters are duplicated, borrowed ones stay shared with the source. The parent line and
// the next run are not taken over. A constructor has no status to return, so failed allocations
// are reported and the copy simply holds less.
ATextRun::ATextRun(const ATextRun& other)
    : mStringLength(other.mStringLength), mStringCapacity(other.mStringCapacity), mTabCount(other.mTabCount),
      mBidiLevel(other.mBidiLevel)
{
    if (other.mStringCapacity != 0)
    {
        // Exactly StringLength characters: a run's text may hold a NUL.
        mTextStringStart = CopyCharacters(other.mTextStringStart, other.mStringLength, other.mStringCapacity);
        if (!mTextStringStart)
        {
            // Length and capacity are cleared along with the missing buffer, so nothing later
            // reads or frees a null pointer as text.
            ReportError(u"Error in ATextRun::ATextRun: out of memory.");
            mStringLength = 0;
            mStringCapacity = 0;
        }
    }
    else
        mTextStringStart = other.mTextStringStart;
    if (other.mStyleChanges)
    {
        if (CopyStyle(other) != kTextSuccess)
            ReportError(u"Error in ATextRun::ATextRun: out of memory.");
    }
    if (other.mSubTextRunList)
    {
        TextRunList* list = new (std::nothrow) TextRunList();
        if (list)
        {
            // The copy needs a list of its own, because a run calls ReleaseAll on its sub-run list
            // when it is destroyed.
            list->DeepClone(*other.mSubTextRunList);
            mSubTextRunList = list;
        }
        else
            ReportError(u"Error in ATextRun::ATextRun: out of memory.");
    }
    if (mTabCount != 0 && other.mTabInfo)
        mTabInfo = new (std::nothrow) Tabstop(*other.mTabInfo);
    if (other.mTextRunMetrics)
    {
        ATextRunMetrics* metrics = other.mTextRunMetrics->Clone();
        // Metrics refer back to their run, so the clone is pointed at this one.
        if (metrics)
            metrics->Run(this);
        mTextRunMetrics = metrics;
    }
    mScriptInfo = other.mScriptInfo;
}

// Takes a non-const source because an owned buffer moves out of it and leaves it empty. Borrowed
// characters are shared instead, and the source keeps its length. Unlike the copy constructor,
// this also takes over the parent line and the next run.
ATextRun& ATextRun::operator=(ATextRun& other)
{
    if (&other == this)
        return *this;
    // The old buffer has to go while its pointer and capacity are still known; both are
    // overwritten below.
    FreeOwnedBuffer();
    mStringLength = other.mStringLength;
    mStringCapacity = other.mStringCapacity;
    mTabCount = other.mTabCount;
    mParentLine = other.mParentLine;
    mTextStringStart = other.mTextStringStart;
    mNextTextRun = other.mNextTextRun;
    if (other.mStringCapacity != 0)
    {
        // The buffer moves: one owner only.
        other.mTextStringStart = nullptr;
        other.mStringLength = 0;
        other.mStringCapacity = 0;
        other.mTabCount = 0;
    }
    mStyleChanges = other.mStyleChanges;
    mSubTextRunList = other.mSubTextRunList;
    mTabInfo = other.mTabInfo;
    mTextRunMetrics = other.mTextRunMetrics;
    if (mTextRunMetrics)
        mTextRunMetrics->Run(this);
    mComplexScript = other.mComplexScript;
    mScriptInfo = other.mScriptInfo;
    mBidiLevel = other.mBidiLevel;
    return *this;
}

ATextRun::~ATextRun()
{
    FreeOwnedBuffer();
    // Goes through the setter rather than leaving it to the member, so that ReleaseAll runs on the
    // list.
    SubTextRunList(nullptr);
}

// Null only when the run itself cannot be allocated. A failure inside the copy constructor still
// yields a run, with the missing part reported.
ATextRun* ATextRun::Clone() const
{
    return new (std::nothrow) ATextRun(*this);
}

// The length is left alone, so whoever replaces the characters has to set it too.
void ATextRun::FreeOwnedBuffer()
{
    if (mStringCapacity != 0)
        delete[] mTextStringStart;
    mTextStringStart = nullptr;
    mStringCapacity = 0;
}

void ATextRun::MarkMetricsStale()
{
    // The metrics object stays attached; only its kStaleOnChange flags are switched off.
    if (mTextRunMetrics)
        mTextRunMetrics->SetFlags(ATextRunMetrics::kStaleOnChange, false);
}

void ATextRun::StringLength(uint32_t length)
{
    mStringLength = length;
    MarkMetricsStale();
}

void ATextRun::StringCapacity(uint32_t capacity)
{
    // Nothing is allocated here. A non-zero value makes the run the owner of its current buffer,
    // which will be released with delete[], so it must have come from new[]. Set the pointer
    // first: giving TextStringStart a different pointer resets the capacity to 0.
    mStringCapacity = capacity;
    MarkMetricsStale();
}

void ATextRun::TabCount(uint32_t count)
{
    // A run has at most one tab; a larger count is ignored and the metrics stay as they are.
    if (count > 1)
        return;
    mTabCount = count;
    MarkMetricsStale();
}

void ATextRun::TextStringStart(wchar* start)
{
    // Passing the current pointer again keeps the buffer and its ownership. A different pointer
    // frees an owned buffer and turns the run into a borrower.
    if (start != mTextStringStart)
        FreeOwnedBuffer();
    mTextStringStart = start;
    MarkMetricsStale();
}

Vyx_Text_Status ATextRun::SetText(const wchar* text, uint32_t count)
{
    // Copied before the old buffer is freed, so text may point into this run's own characters. If
    // the copy fails, the old text is dropped as well and the run ends up empty.
    wchar* buffer = CopyCharacters(text, count, count);
    FreeOwnedBuffer();
    MarkMetricsStale();
    if (!buffer)
    {
        mStringLength = 0;
        return kTextOutOfMemory;
    }
    mTextStringStart = buffer;
    mStringLength = count;
    // Even an empty text has a buffer for its terminator. Capacity 1 instead of 0 marks it as
    // owned, so it gets freed.
    mStringCapacity = count > 0 ? count : 1;
    return kTextSuccess;
}

void ATextRun::SubTextRunList(TextRunList* list)
{
    TextRunList* old = mSubTextRunList.Get();
    // Without this check, setting the same list again would release the very runs being kept.
    if (old == list)
        return;
    if (old)
        old->ReleaseAll();
    mSubTextRunList = list;
}

int32_t ATextRun::BaselineDirection() const
{
    const BlockStyle* style = StyleOfLine(mParentLine);
    return style ? style->InlineReversed : 0;
}

bool ATextRun::IsHorizontalBaseline() const
{
    const BlockStyle* style = StyleOfLine(mParentLine);
    return style ? style->IsHorizontal : true;
}

float ATextRun::LineEscapement() const
{
    const BlockStyle* style = StyleOfLine(mParentLine);
    if (!style)
        return 0.0f;
    // Vertical text adds a quarter-turn offset: Rotation 30 gives 300. The sum is not wrapped, so
    // Rotation 100 gives 370.
    return style->IsHorizontal ? style->Rotation : style->Rotation + 270.0f;
}

Vyx_Text_Status ATextRun::AddTextStyleChange(Objects::AutoPtr<IStyleChangeDescriptor> change)
{
    if (change.IsNull())
        return kTextFailure;
    if (!mStyleChanges)
    {
        StyleChangeList* list = new (std::nothrow) StyleChangeList();
        if (!list)
        {
            ReportError(u"Error in ATextRun::AddTextStyleChange: out of memory.");
            return kTextOutOfMemory;
        }
        mStyleChanges = list;
    }
    // The list holds at most one change per type. A new type is appended, and a known type is
    // replaced, except for the typeface, which is merged.
    StyleChangeList& list = *mStyleChanges;
    const TextStyleType type = change->Type();
    int found = -1;
    for (int i = 0; i < list.Count(); ++i)
        if (list.Get(i)->Type() == type)
        {
            found = i;
            break;
        }
    if (found < 0)
    {
        if (!list.Add(change))
        {
            ReportError(u"Error in ATextRun::AddTextStyleChange: out of memory.");
            return kTextOutOfMemory; // the holder destroys the descriptor
        }
    }
    else if (type != TextStyleType::Typeface)
        list.Set(found, change);
    else
    {
        // The merged value goes into the stored descriptor and the incoming one is not kept. The
        // incoming typeface is the first argument of the merge, the stored one the second.
        auto* stored = static_cast<TypefaceChangeDescriptor*>(list.Get(found));
        const auto* incoming = static_cast<const TypefaceChangeDescriptor*>(change.Get());
        stored->Value(MergeTypefaceChange(incoming->Value(), stored->Value()));
    }
    DropTextRunMetrics();
    return kTextSuccess;
}

IStyleChangeDescriptor* ATextRun::GetTextStyleChangeByIndex(int index) const
{
    return mStyleChanges ? mStyleChanges->Get(index) : nullptr;
}

IStyleChangeDescriptor* ATextRun::GetTextStyleChangeByType(TextStyleType type) const
{
    if (!mStyleChanges)
        return nullptr;
    for (int i = 0; i < mStyleChanges->Count(); ++i)
        if (mStyleChanges->Get(i)->Type() == type)
            return mStyleChanges->Get(i);
    return nullptr;
}

Vyx_Text_Status ATextRun::RemoveTextStyleChangeByIndex(int index)
{
    // A run without changes accepts any index as already done; once a list exists, an index
    // outside it is a failure.
    if (!mStyleChanges)
        return kTextSuccess;
    if (index < 0 || index >= mStyleChanges->Count())
    {
        ReportError(u"Error in ATextRun::RemoveTextStyleChangeByIndex: fail in removing IStyleChangeDescriptor.");
        return kTextFailure;
    }
    mStyleChanges->RemoveAt(index);
    DropTextRunMetrics();
    return kTextSuccess;
}

Vyx_Text_Status ATextRun::RemoveTextStyleChangeByType(TextStyleType type)
{
    if (mStyleChanges)
        for (int i = 0; i < mStyleChanges->Count(); ++i)
            if (mStyleChanges->Get(i)->Type() == type)
            {
                // Stopping at the first match is enough, since AddTextStyleChange keeps one change
                // per type. Finding none still counts as success.
                mStyleChanges->RemoveAt(i);
                break;
            }
    DropTextRunMetrics();
    return kTextSuccess;
}

uint32_t ATextRun::GetTextStyleKey(uint32_t baseKey) const
{
    TextStyleCache* cache = TextStyleCache::Instance();
    if (!cache)
        return kInvalidStyleKey;
    TextStyle style;
    // The base key is looked up even for a run without changes, so an unknown key yields
    // kInvalidStyleKey instead of being echoed back.
    if (!cache->Find(baseKey, style))
        return kInvalidStyleKey;
    if (!mStyleChanges)
        return baseKey;
    // The typeface waits until the loop is over, because its handling depends on IsSHX, which a
    // change later in the list may still alter.
    TextString typeface;
    const StyleChangeList& list = *mStyleChanges;
    for (int i = 0; i < list.Count(); ++i)
    {
        const IStyleChangeDescriptor* change = list.Get(i);
        if (change->Type() == TextStyleType::Typeface)
            typeface = static_cast<const TypefaceChangeDescriptor*>(change)->Value();
        else
            ApplyStyleChange(*change, style);
    }
    if (!typeface.IsEmpty())
    {
        if (!style.IsSHX)
        {
            // Outside SHX only the name before the first comma counts: "A,B" becomes "A", and a
            // name without a comma is used whole.
            const int comma = typeface.Find(u",");
            style.Typeface = comma < 0 ? typeface : TextString(typeface.SubString(0, comma));
        }
        else
            style.Typeface = MergeSHXTypeface(typeface, style.Typeface);
    }
    return cache->Key(style);
}

Vyx_Text_Status ATextRun::CopyPartOfData(const ATextRun& other, uint32_t start, uint32_t count)
{
    // Never more characters than the source holds.
    const uint64_t end = uint64_t(start) + count;
    // The sum is made in 64 bits so that a large start plus count cannot wrap. With 10 characters,
    // start 8 and count 5, the count is cut to 2; with start 12 it becomes 0. Clipping is reported
    // but still returns success.
    if (end > other.mStringLength)
    {
        ReportError(u"Error in ATextRun::ATextRun: string copy error.");
        count = start >= other.mStringLength ? 0 : other.mStringLength - start;
    }
    const wchar* from = other.mTextStringStart ? other.mTextStringStart + std::min(start, other.mStringLength)
                                               : nullptr;
    Vyx_Text_Status status = kTextSuccess;
    // The piece follows its source: an owned text is copied, while a borrowed one is shared by
    // pointing into the same characters.
    if (other.mStringCapacity != 0)
    {
        wchar* buffer = nullptr;
        if (count > 0)
        {
            buffer = from ? CopyCharacters(from, count, count) : nullptr;
            if (!buffer)
            {
                ReportError(u"Error in ATextRun::ATextRun: out of memory.");
                status = kTextOutOfMemory;
                count = 0;
            }
        }
        FreeOwnedBuffer();
        mTextStringStart = buffer;
        // An empty piece has a null pointer and capacity 0, unlike SetText, which keeps a buffer
        // for empty text.
        mStringCapacity = count;
    }
    else
    {
        FreeOwnedBuffer();
        mTextStringStart = const_cast<wchar*>(from);
        mStringCapacity = 0;
    }
    mStringLength = count;
    MarkMetricsStale();

    // Tabs are counted from the front of the run. With one tab in the source, a non-empty piece
    // from start 0 keeps it, and a piece from start 3 has none.
    if (start < other.mTabCount)
    {
        mTabCount = std::min(count, other.mTabCount - start);
        if (mTabCount != 0 && other.mTabInfo)
            mTabInfo = new (std::nothrow) Tabstop(*other.mTabInfo);
        else
            mTabInfo = nullptr;
    }
    else
    {
        mTabCount = 0;
        mTabInfo = nullptr;
    }

    // The script items over the copied characters, the one in force at the
    // start among them: a piece continues the script it was cut from.
    mScriptInfo.Clear();
    // Finds the last item at or before start, which relies on the items being in ascending
    // position. For items at 0, 4 and 9 with start 6 and count 5, the item at 4 is in force; it
    // moves to 0 and the one at 9 moves to 3.
    int inForce = -1;
    for (int i = 0; i < other.mScriptInfo.Count(); ++i)
    {
        const ScriptInfo& info = other.mScriptInfo[i];
        if (info.Position >= 0 && uint32_t(info.Position) <= start)
            inForce = i;
    }
    for (int i = inForce >= 0 ? inForce : 0; i < other.mScriptInfo.Count(); ++i)
    {
        ScriptInfo info = other.mScriptInfo[i];
        if (info.Position < 0 || uint64_t(info.Position) >= end)
            continue;
        info.Position = uint32_t(info.Position) <= start ? 0 : info.Position - int32_t(start);
        mScriptInfo.Add(info);
    }
    return status;
}

Vyx_Text_Status ATextRun::CopyStyle(const ATextRun& other)
{
    if (!other.mStyleChanges)
    {
        mStyleChanges = nullptr;
        DropTextRunMetrics();
        return kTextSuccess;
    }
    // Clearing the list below would otherwise empty the source too.
    if (&other == this)
        return kTextSuccess;
    StyleChangeList* list = mStyleChanges.Get();
    if (!list)
    {
        list = new (std::nothrow) StyleChangeList();
        if (!list)
        {
            ReportError(u"Error in ATextRun::CopyStyle: out of memory.");
            return kTextOutOfMemory;
        }
        mStyleChanges = list;
    }
    list->Clear();
    for (int i = 0; i < other.mStyleChanges->Count(); ++i)
    {
        // Each descriptor is cloned because AddTextStyleChange edits a stored typeface in place;
        // sharing it would change the other run as well.
        IStyleChangeDescriptor* copy = other.mStyleChanges->Get(i)->clone();
        if (!copy || !list->Add(copy))
        {
            delete copy;
            ReportError(u"Error in ATextRun::CopyStyle: out of memory.");
            return kTextOutOfMemory;
        }
    }
    DropTextRunMetrics();
    return kTextSuccess;
}

// Adds styles, bidi level and complex script data to what CopyPartOfData does, stopping at the
// first failure, so the run may then hold the characters without the rest. A range that was merely
// clipped does not count as a failure.
Vyx_Text_Status ATextRun::CopyPartOfRun(const ATextRun& other, uint32_t start, uint32_t count)
{
    Vyx_Text_Status status = CopyPartOfData(other, start, count);
    if (status != kTextSuccess)
        return status;
    status = CopyStyle(other);
    if (status != kTextSuccess)
        return status;
    mBidiLevel = other.mBidiLevel;
    if (other.mComplexScript)
    {
        ComplexScriptInfo* copy = other.mComplexScript->Copy();
        if (!copy)
        {
            ReportError(u"Error in ATextRun::ATextRun: out of memory.");
            return kTextOutOfMemory;
        }
        mComplexScript = copy;
    }
    return kTextSuccess;
}

void ATextRun::SetMetricsServices(const TextRunMetricsServices& services)
{
    std::lock_guard<std::mutex> lock(gServicesMutex);
    gServices = services;
}

TextRunMetricsServices ATextRun::MetricsServices()
{
    // Returning a copy gives the caller one consistent set, even if another thread registers new
    // services meanwhile.
    std::lock_guard<std::mutex> lock(gServicesMutex);
    return gServices;
}

ATextRunMetrics* ATextRun::CreateTextRunMetrics(uint32_t baseKey)
{
    const uint32_t key = GetTextStyleKey(baseKey);
    const TextRunMetricsServices services = MetricsServices();
    if (key == kInvalidStyleKey || !services.CheckTextStyleValid)
        return nullptr;
    // The check may answer with a different key, meaning that another style stands in for the
    // requested one.
    uint32_t answered = key;
    if (!services.CheckTextStyleValid(key, answered))
        return nullptr;
    TextStyle fallback;
    if (!TextStyleCache::Instance()->Find(answered, fallback))
        return nullptr;
    if (answered != key)
    {
        // The substitute's typeface and SHX flag are recorded on the run, so its own style follows
        // the font being measured. AddTextStyleChange drops the metrics, so this must come before
        // the new ones are created.
        AddTextStyleChange(Objects::AutoPtr<IStyleChangeDescriptor>(
            new (std::nothrow) TypefaceChangeDescriptor(fallback.Typeface)));
        AddTextStyleChange(
            Objects::AutoPtr<IStyleChangeDescriptor>(new (std::nothrow) IsSHXChangeDescriptor(fallback.IsSHX)));
    }
    return CreateTextRunMetrics(fallback.IsSHX ? kSHXFont : kTrueTypeFont, answered);
}

ATextRunMetrics* ATextRun::CreateTextRunMetrics(int fontType, uint32_t key)
{
    const TextRunMetricsServices services = MetricsServices();
    if ((fontType != kTrueTypeFont && fontType != kSHXFont) || !services.CreateMetrics)
    {
        // An unknown font type or a missing factory also removes existing metrics, whereas the
        // early returns in the overload above leave them in place.
        DropTextRunMetrics();
        return nullptr;
    }
    // The run keeps the metrics and the caller gets a plain pointer to them, null if the factory
    // made none.
    mTextRunMetrics = services.CreateMetrics(fontType, this, key);
    return mTextRunMetrics.Get();
}

} // namespace Vyx::Text
