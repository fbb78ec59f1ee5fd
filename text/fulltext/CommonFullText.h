#pragma once

#include <cstdint>

#include "foundation/Export.h"
#include "platform/objects/containers/ListBase.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/math/Vector.h"
#include "text/fulltext/AFullText.h"
#include "text/fulltext/TextParagraph.h"
#include "text/model/ATextBlock.h"
#include "text/model/BlockStyle.h"
#include "text/model/LayoutElement.h"
#include "text/model/ParagraphStyle.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"
#include "text/settings/SettingRecords.h"
#include "text/styles/AutoPtrArrayList.h"

namespace Vyx::Text
{

using TextLineArray = _AutoPtrArrayList<TextLine>;
using TextBlockArray = _AutoPtrArrayList<ATextBlock>;
using TextParagraphArray = _AutoPtrArrayList<TextParagraph>;
using LayoutElementArray = _AutoPtrArrayList<LayoutElement>;

// A multi-line text: paragraphs, columns, lines and the chain of runs, which
// all belong to the text.
class VYX_GRAPHICS_API CommonFullText : public AFullText
{
public:
    CommonFullText();
    CommonFullText(const TextString& markup, const Objects::ADevMatrix& matrix, const vec2<float>& envelope);
    // A deep copy: runs, lines, columns, paragraphs and elements copied and
    // linked anew; runs that pointed into the source's markup point into the
    // copy's own.
    CommonFullText(const CommonFullText& other);
    // Takes over the other text's runs, lines, columns, paragraphs and
    // elements (its own previous ones are destroyed).
    CommonFullText& operator=(CommonFullText& other);
    CommonFullText& operator=(const CommonFullText&) = delete;
    ~CommonFullText() override;

    int32_t Type() const override { return 1; }
    AFullText* clone() const override;
    void InvalidLayout() override;
    // Also destroys lines and paragraphs and empties every column.
    void InvalidParse() override;
    ATextRun* BeginTextRun() const override;
    ATextRun* EndTextRun() const override;
    Objects::ListOfCurves<float>* OutlineCurves() override;
    float GetMaximumHeightOfTextRuns() const override;
    // Appends a run at the end of the chain (the text owns it).
    virtual Vyx_Text_Status AddTextRun(ATextRun* run);

    // The alignment of the lines whose paragraph sets none (0): 0 and 1
    // start, 2 end, 3 centre, 4 justify, 5 distribute.
    AlignmentType Alignment() const { return mAlignment; }
    void Alignment(AlignmentType a);
    const vec2<float>& Envelop() const { return mEnvelop; }
    void Envelop(const vec2<float>& e);
    float Escapement() const { return mEscapement; }
    void Escapement(float e);
    const ParagraphStyle& DefaultParagraphStyle() const { return mDefaultParagraphStyle; }
    void DefaultParagraphStyle(const ParagraphStyle& s);
    const BlockStyle& DefaultBlockStyle() const { return mDefaultBlockStyle; }
    // Also restyles the columns made from the default; the escapement turns
    // every column (each on top of its own style's rotation).
    void DefaultBlockStyle(const BlockStyle& s);

    TextRunList* GetTextRunList() const { return mRuns; }
    // Destroys the runs of the current list and the list; takes the new one.
    void SetTextRunList(TextRunList* list);
    TextParagraphArray* GetTextParagraphArray() const { return mParagraphs; }
    TextBlockArray* GetTextBlockArray() const { return mBlocks; }
    TextLineArray* GetTextLineArray() const { return mLines; }
    LayoutElementArray* GetLayoutElementArray() const { return mElements; }
    void SetTextParagraphArray(TextParagraphArray* a);
    void SetTextBlockArray(TextBlockArray* a);
    void SetTextLineArray(TextLineArray* a);
    void SetLayoutElementArray(LayoutElementArray* a);
    int TextParagraphCount() const { return mParagraphs ? mParagraphs->Count() : 0; }
    int TextBlockCount() const { return mBlocks ? mBlocks->Count() : 0; }
    int TextLineCount() const { return mLines ? mLines->Count() : 0; }
    TextLine* GetLine(int index) const { return mLines ? mLines->Get(index) : nullptr; }
    ATextBlock* GetBlock(int index) const { return mBlocks ? mBlocks->Get(index) : nullptr; }
    LayoutElement* GetBlockElement(int index) const { return mElements ? mElements->Get(index) : nullptr; }
    TextParagraph* GetParagraph(int index) const { return mParagraphs ? mParagraphs->Get(index) : nullptr; }

    // Each takes what it is given; on failure (2) it is destroyed.
    Vyx_Text_Status AddTextParagraph(Objects::AutoPtr<TextParagraph> paragraph);
    // The block, then its element; a block whose element fails stays.
    Vyx_Text_Status AddTextBlock(Objects::AutoPtr<ATextBlock> block, Objects::AutoPtr<LayoutElement> element);
    Vyx_Text_Status AddLine(Objects::AutoPtr<TextLine> line);
    // Destroys the last line; 0 when there is none.
    Vyx_Text_Status RemoveLastLine();

    // One column from the default block style and the envelope; 0 when the
    // text has columns already.
    Vyx_Text_Status AddInitialColumn();
    // Replaces all columns. Widths and heights that are not positive become
    // 1e-6, written back into the caller's arrays. The flag and style arrays
    // may be null. 0 for a null width, height or gutter array.
    Vyx_Text_Status SetColumn(int count, float* widths, float* heights, const float* gutters,
                              const bool* fixedWidths, const bool* fixedHeights, BlockStyle* const* styles);
    // Glyph positions supplied by the host for a text of exactly one run.
    Vyx_Text_Status SetGlyphPositions(const Objects::_ArrayList<float>& positions);

protected:
    // Gives the copied lines the copies of their runs.
    void ReconstructAllLines(const CommonFullText& source);
    // Every line's parent block, from each block's first line and count.
    void ReconstructAllBlocks();

private:
    // The block's style becomes a copy of `style` turned to `rotation`.
    void RestyleBlock(ATextBlock& block, const BlockStyle& style, float rotation);
    void DestroyLinesAndParagraphs();
    void DestroyContent();
    bool CopyContent(const CommonFullText& other);

    AlignmentType mAlignment = 0;
    vec2<float> mEnvelop{0.0f, 0.0f};
    float mEscapement = 0.0f;
    TextRunList* mRuns = nullptr;
    TextLineArray* mLines = nullptr;
    TextBlockArray* mBlocks = nullptr;
    TextParagraphArray* mParagraphs = nullptr;
    LayoutElementArray* mElements = nullptr;
    ParagraphStyle mDefaultParagraphStyle;
    BlockStyle mDefaultBlockStyle;
};

// Points the runs of [first, end) that lie in `from` (capacity 0, inside its
// characters) at the same offsets of `to`.
void RebaseRunsOntoMarkup(ATextRun* first, const ATextRun* end, const TextString& from, const TextString& to);

} // namespace Vyx::Text
