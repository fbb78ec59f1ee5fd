/*
 * Maintains a line's span of runs and reads its direction from the block it sits in. The run
 * operations move the span's ends and then make the line the parent of the runs concerned; they do
 * not link runs to each other. A caller therefore chains a range by NextTextRun before passing it,
 * since AdoptRange walks those links. Direction and rotation are looked up through the parent
 * block's style on each call, with defaults when there is no block or style.
 */
#include "text/model/TextLine.h"

#include <new>

#include "text/model/ATextBlock.h"
#include "text/model/ATextRun.h"
#include "text/model/BlockStyle.h"

namespace Vyx::Text
{
namespace
{
const BlockStyle* StyleOf(const ATextBlock* block)
{
    return block ? block->Style() : nullptr;
}
} // namespace

TextLine::TextLine(const TextLine& other)
    : mParagraphStart(other.mParagraphStart), mParagraphEnd(other.mParagraphEnd), mStartBreak(other.mStartBreak),
      mEndBreak(other.mEndBreak), mLineType(other.mLineType), mAscent(other.mAscent), mDescent(other.mDescent),
      mEffectiveLength(other.mEffectiveLength), mNoEndSpaceLength(other.mNoEndSpaceLength),
      mJustifiedValue(other.mJustifiedValue), mDistributeValue(other.mDistributeValue), mExtent(other.mExtent)
{
}

TextLine* TextLine::clone() const
{
    return new (std::nothrow) TextLine(*this);
}

void TextLine::Initialize()
{
    // The assignment below overwrites every field with a new line's, so the two values to keep are
    // saved first. The parent block and the span become empty.
    const Objects::_Box2 extent = mExtent;
    const float noEndSpace = mNoEndSpaceLength;
    *this = TextLine();
    mExtent = extent;
    mNoEndSpaceLength = noEndSpace;
}

int32_t TextLine::BaselineDirection() const
{
    const BlockStyle* s = StyleOf(mParentBlock);
    return s ? s->InlineReversed : 0;
}

bool TextLine::IsHorizontalBaseline() const
{
    const BlockStyle* s = StyleOf(mParentBlock);
    return s ? s->IsHorizontal : true;
}

float TextLine::Escapement() const
{
    const BlockStyle* s = StyleOf(mParentBlock);
    return s ? s->Rotation : 0.0f;
}

vec2<float> TextLine::StartPosition() const
{
    // With an ascent of 8 this gives (0, -8) on a horizontal baseline and (-8, 0) otherwise.
    if (IsHorizontalBaseline())
        return {0.0f, -mAscent};
    return {-mAscent, 0.0f};
}

void TextLine::Adopt(ATextRun* run)
{
    if (!run)
        return;
    run->ParentLine(this);
    // A run without characters leaves the line empty; the first one with text turns it into a text
    // line.
    if (mLineType == kEmptyLine && run->StringLength() > 0)
        mLineType = kTextLine;
}

void TextLine::AdoptRange(ATextRun* first, ATextRun* last)
{
    // When `last` comes directly before `first` the range is empty. Without this test the loop
    // would not stop at `last` and would adopt runs up to the chain's end.
    if (!first || !last || first == last->NextTextRun())
        return;
    for (ATextRun* r = first; r; r = r->NextTextRun())
    {
        Adopt(r);
        if (r == last)
            break;
    }
}

Vyx_Text_Status TextLine::AddTextRun(ATextRun* run)
{
    return AddTextRun(run, run);
}

Vyx_Text_Status TextLine::AddTextRun(ATextRun* first, ATextRun* last)
{
    if (mLineType == kVacatedLine)
        return kTextFailure;
    if (!first || !last)
        return kTextFailure;
    // Only an empty span takes a new start; the end moves with each call.
    if (!mSpan.StartRun)
    {
        mSpan.StartRun = first;
        mSpan.StartIndex = 0;
    }
    mSpan.EndRun = last;
    mSpan.EndIndex = last->StringLength();
    AdoptRange(first, last);
    return kTextSuccess;
}

Vyx_Text_Status TextLine::InsertTextRun(ATextRun* run, ATextRun* after, ATextRun* before)
{
    return InsertTextRun(run, run, after, before);
}

Vyx_Text_Status TextLine::InsertTextRun(ATextRun* first, ATextRun* last, ATextRun* after, ATextRun* before)
{
    if (mLineType == kVacatedLine)
        return kTextFailure;
    if (!first || !last)
        return kTextFailure;
    // On an empty span both ends are null, so null neighbours match both tests and the inserted
    // runs become the whole span. An insertion in the middle matches neither and only adopts.
    if (after == mSpan.EndRun)
    {
        mSpan.EndRun = last;
        mSpan.EndIndex = last->StringLength();
    }
    if (before == mSpan.StartRun)
    {
        mSpan.StartRun = first;
        mSpan.StartIndex = 0;
    }
    AdoptRange(first, last);
    return kTextSuccess;
}

Vyx_Text_Status TextLine::ReplaceTextRun(ATextRun* run, ATextRun* old)
{
    return ReplaceTextRun(run, run, old);
}

Vyx_Text_Status TextLine::ReplaceTextRun(ATextRun* first, ATextRun* last, ATextRun* old)
{
    if (mLineType == kVacatedLine)
        return kTextFailure;
    if (!first || !last)
        return kTextFailure;
    // Both tests can hold: replacing the only run of a line moves both ends.
    if (old == mSpan.StartRun)
    {
        mSpan.StartRun = first;
        mSpan.StartIndex = 0;
    }
    if (old == mSpan.EndRun)
    {
        mSpan.EndRun = last;
        mSpan.EndIndex = last->StringLength();
    }
    AdoptRange(first, last);
    return kTextSuccess;
}

} // namespace Vyx::Text
