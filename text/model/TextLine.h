#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/geometry/Box2.h"
#include "platform/objects/math/Vector.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class ATextBlock;
class ATextRun;

// The runs of a line: from a character of the start run to a character of
// the end run.
struct TextSpan
{
    uint32_t StartIndex = 0;
    uint32_t EndIndex = 0;
    ATextRun* StartRun = nullptr;
    ATextRun* EndRun = nullptr;
};

enum TextLineBreak : int32_t
{
    kNoBreak = 0,
    kTextStart = 1,
    kTextEnd = 2,
    kLineBreak = 3,
    kColumnBreak = 4,
    kSoftBreak = 5,
};

// A line of a multi-line text: its span of runs, its breaks and its measures.
class VYX_GRAPHICS_API TextLine
{
public:
    enum LineType : int32_t
    {
        kTextLine = 0,
        kEmptyLine = 1,
        // The line's content has moved to an earlier line.
        kVacatedLine = 2,
    };

    TextLine() = default;
    // Copies flags, breaks, type, lengths, values and extent; the parent
    // block and the span start empty.
    TextLine(const TextLine& other);
    // Copies every field, parent block and span included.
    TextLine& operator=(const TextLine& other) = default;
    virtual ~TextLine() = default;

    // A heap copy made with the copy constructor, or null.
    virtual TextLine* clone() const;
    virtual void Extent(const Objects::_Box2& box) { mExtent = box; }
    virtual const Objects::_Box2& Extent() const { return mExtent; }

    // Back to a new line's values, except the extent and NoEndSpaceLength.
    void Initialize();

    bool ParagraphStart() const { return mParagraphStart; }
    void ParagraphStart(bool v) { mParagraphStart = v; }
    bool ParagraphEnd() const { return mParagraphEnd; }
    void ParagraphEnd(bool v) { mParagraphEnd = v; }
    int32_t StartBreak() const { return mStartBreak; }
    void StartBreak(int32_t v) { mStartBreak = v; }
    int32_t EndBreak() const { return mEndBreak; }
    void EndBreak(int32_t v) { mEndBreak = v; }
    int32_t GetLineType() const { return mLineType; }
    void SetLineType(int32_t v) { mLineType = v; }
    float Ascent() const { return mAscent; }
    void Ascent(float v) { mAscent = v; }
    float Descent() const { return mDescent; }
    void Descent(float v) { mDescent = v; }
    float EffectiveLength() const { return mEffectiveLength; }
    void EffectiveLength(float v) { mEffectiveLength = v; }
    float NoEndSpaceLength() const { return mNoEndSpaceLength; }
    void NoEndSpaceLength(float v) { mNoEndSpaceLength = v; }
    float JustifiedValue() const { return mJustifiedValue; }
    void JustifiedValue(float v) { mJustifiedValue = v; }
    float DistributeValue() const { return mDistributeValue; }
    void DistributeValue(float v) { mDistributeValue = v; }
    ATextBlock* ParentBlock() const { return mParentBlock; }
    void ParentBlock(ATextBlock* block) { mParentBlock = block; }
    const TextSpan& Span() const { return mSpan; }
    TextSpan& Span() { return mSpan; }
    void Span(const TextSpan& span) { mSpan = span; }

    // Through the parent block's style.
    int32_t BaselineDirection() const;
    bool IsHorizontalBaseline() const;
    float Escapement() const;
    // From the baseline origin to the top of the line.
    vec2<float> StartPosition() const;

    // Run operations; each answers 0 on a vacated line and changes nothing.
    Vyx_Text_Status AddTextRun(ATextRun* run);
    Vyx_Text_Status AddTextRun(ATextRun* first, ATextRun* last);
    Vyx_Text_Status InsertTextRun(ATextRun* run, ATextRun* after, ATextRun* before);
    Vyx_Text_Status InsertTextRun(ATextRun* first, ATextRun* last, ATextRun* after, ATextRun* before);
    Vyx_Text_Status ReplaceTextRun(ATextRun* run, ATextRun* old);
    Vyx_Text_Status ReplaceTextRun(ATextRun* first, ATextRun* last, ATextRun* old);

private:
    void Adopt(ATextRun* run);
    void AdoptRange(ATextRun* first, ATextRun* last);

    bool mParagraphStart = false;
    bool mParagraphEnd = false;
    int32_t mStartBreak = kNoBreak;
    int32_t mEndBreak = kNoBreak;
    int32_t mLineType = kEmptyLine;
    float mAscent = 0.0f;
    float mDescent = 0.0f;
    float mEffectiveLength = 0.0f;
    float mNoEndSpaceLength = 0.0f;
    float mJustifiedValue = 0.0f;
    float mDistributeValue = 0.0f;
    Objects::_Box2 mExtent;
    ATextBlock* mParentBlock = nullptr;
    TextSpan mSpan;
};

} // namespace Vyx::Text
