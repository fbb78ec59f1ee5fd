#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "text/model/ATextBlock.h"
#include "text/model/LayoutElement.h"
#include "text/styles/AutoPtrArrayList.h"
#include "text/styles/TextStatus.h"

namespace Vyx::Text
{
class TextLine;

// A column: its lines (first index and count), content box, whether its
// extents are fixed, and one layout element per placed line.
class VYX_GRAPHICS_API TextColumn : public ATextBlock
{
public:
    TextColumn() = default;
    // Clones the style (a new BlockStyle), copies box, lines, flags and every
    // layout element.
    TextColumn(const TextColumn& other);
    TextColumn& operator=(const TextColumn&) = delete;
    ~TextColumn() override;

    int32_t BlockType() const override { return 1; }
    ATextBlock* clone() const override;
    void ContentBox(const Objects::_Box2& box) override { mContentBox = box; }
    const Objects::_Box2& ContentBox() const override { return mContentBox; }
    void LineCount(int32_t count) override { mLineCount = count; }
    int32_t LineCount() const override { return mLineCount; }
    void FirstLine(int32_t index) override { mFirstLine = index; }
    int32_t FirstLine() const override { return mFirstLine; }
    void InlineExtentFixed(bool fixed) override { mInlineExtentFixed = fixed; }
    bool InlineExtentFixed() const override { return mInlineExtentFixed; }
    void ProgressionExtentFixed(bool fixed) override { mProgressionExtentFixed = fixed; }
    bool ProgressionExtentFixed() const override { return mProgressionExtentFixed; }

    // First line -1, no lines, content box empty; the elements stay.
    virtual void Reset();
    // The element at an index, appending zeroed elements up to it; null when
    // out of memory.
    virtual LayoutElement* GetLayoutElement(int index);
    // Stores `element` at an index (the one there is destroyed), appending
    // zeroed elements up to it; 2 when out of memory (the element is then
    // destroyed).
    virtual Vyx_Text_Status SetLayoutElement(int index, Objects::AutoPtr<LayoutElement> element);

    // Places a line (of index `lineIndex` in its text) in the column: its
    // parent block becomes the column, the line count grows and `element`
    // goes to the new last position.
    Vyx_Text_Status AttachLine(TextLine* line, int32_t lineIndex, Objects::AutoPtr<LayoutElement> element);

    int LayoutElementCount() const { return mElements ? mElements->Count() : 0; }

    // Whether the column's style is its text's default block style (turned
    // by the text's escapement), so that a later default reaches it.
    bool FollowsTextDefault() const { return mFollowsTextDefault; }
    void FollowsTextDefault(bool follows) { mFollowsTextDefault = follows; }

private:
    bool EnsureElements();
    bool mInlineExtentFixed = false;
    bool mProgressionExtentFixed = false;
    bool mFollowsTextDefault = false;
    int32_t mFirstLine = -1;
    int32_t mLineCount = 0;
    Objects::_Box2 mContentBox;
    Objects::AutoPtr<_AutoPtrArrayList<LayoutElement>> mElements;
};

} // namespace Vyx::Text
