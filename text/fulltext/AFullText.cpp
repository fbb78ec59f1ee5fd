/*
 * Keeps the state that every full text has, from markup and default style key to how far parsing
 * and layout have come, and takes that state back when something it rests on changes. The setters
 * of the style and the markup end in the virtual InvalidParse, so a derived text drops its own
 * parse results in the same call. Styles are held as keys of the shared TextStyleCache and looked
 * up when needed. The outline and height helpers serve derived classes as they walk their runs.
 */
#include "text/fulltext/AFullText.h"

#include <new>

#include "platform/objects/geometry/curves/ListOfCurves.h"
#include "text/model/ATextRun.h"
#include "text/model/ATextRunMetrics.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

AFullText::AFullText()
{
    // A style that cannot be stored leaves the failure key, which every
    // lookup refuses, rather than another style's key.
    TextStyleCache* cache = TextStyleCache::Instance();
    mDefaultTextStyleKey = cache ? cache->Key(TextGlobalSetting::DefaultTextStyle()) : kInvalidStyleKey;
}

AFullText::AFullText(const AFullText& other)
    : mIsFixedSize(other.mIsFixedSize), mIsFusionEqualDistribution(other.mIsFusionEqualDistribution),
      mState(other.mState), mFlags(other.mFlags), mDefaultTextStyleKey(other.mDefaultTextStyleKey),
      mExtent(other.mExtent), mMarkupString(other.mMarkupString)
{
    // A copy holds a matrix of its own.
    if (other.mWorldMatrix)
        mWorldMatrix = new (std::nothrow) Objects::SharedMatrix(other.mWorldMatrix->Matrix());
}

void AFullText::AssignBase(const AFullText& other)
{
    mIsFixedSize = other.mIsFixedSize;
    mIsFusionEqualDistribution = other.mIsFusionEqualDistribution;
    mState = other.mState;
    mFlags = other.mFlags;
    mDefaultTextStyleKey = other.mDefaultTextStyleKey;
    mExtent = other.mExtent;
    // Shared, unlike in the copy constructor: a change made through one text's matrix is seen by
    // the other.
    mWorldMatrix = other.mWorldMatrix;
    mMarkupString = other.mMarkupString;
}

void AFullText::InvalidLayout()
{
    // Only a laid-out text steps back, so one not yet parsed is not raised to parsed here.
    if (mState == kLaidOut)
        mState = kParsed;
    SetFlags(kExtentSet | kPositionsDone, false);
    mExtent.Clear();
}

void AFullText::InvalidParse()
{
    // The qualified call runs the base step alone, so an override of InvalidLayout is not entered
    // from here.
    AFullText::InvalidLayout();
    mState = kNotParsed;
    SetFlags(kMissingGlyphsReported, false);
}

void AFullText::DefaultTextStyleKey(uint32_t key)
{
    mDefaultTextStyleKey = key;
    InvalidParse();
}

TextStyle AFullText::DefaultTextStyle() const
{
    TextStyle style;
    if (TextStyleCache* cache = TextStyleCache::Instance())
        cache->Find(mDefaultTextStyleKey, style);
    return style;
}

Vyx_Text_Status AFullText::DefaultTextStyle(const TextStyle& style)
{
    TextStyleCache* cache = TextStyleCache::Instance();
    const uint32_t key = cache ? cache->Key(style) : kInvalidStyleKey;
    // A failed store returns before anything is invalidated, so parse and layout stay as they
    // were.
    if (key == kInvalidStyleKey)
        return kTextOutOfMemory;
    mDefaultTextStyleKey = key;
    InvalidParse();
    return kTextSuccess;
}

void AFullText::Extent(const Objects::_Box2& box)
{
    mExtent = box;
    SetFlags(kExtentSet, true);
}

void AFullText::MarkupString(const wchar* text)
{
    mMarkupString = text ? text : u"";
    InvalidParse();
}

void AFullText::MarkupString(const wchar* text, int count)
{
    mMarkupString.Copy(text ? text : u"", text ? count : 0);
    InvalidParse();
}

bool AFullText::AppendOutlines(ATextRun* run, Objects::ListOfCurves<float>& out) const
{
    // Metrics are not created here: a run that has none yet makes the result false.
    ATextRunMetrics* metrics = run->TextRunMetrics();
    return metrics && metrics->GenerateOutlines(mIsFixedSize, mIsFusionEqualDistribution, out);
}

float AFullText::RunHeight(const ATextRun* run) const
{
    TextStyle style;
    const uint32_t key = run->GetTextStyleKey(mDefaultTextStyleKey);
    if (key == kInvalidStyleKey || !TextStyleCache::Instance()->Find(key, style))
        return 0.0f;
    return style.Height;
}

} // namespace Vyx::Text
