#include "text/layout/ParagraphLevels.h"

#include <new>
#include <vector>

#include "platform/devices/fonts/BidiResolver.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/layout/LayoutSupport.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"

namespace Vyx::Text
{
namespace
{

// Gives a run its level; a run whose level changes is shaped and measured
// anew.
void SetLevel(ATextRun& run, uint8_t level)
{
    if (run.BidiLevel() == level)
        return;
    run.BidiLevel(level);
    run.ComplexScriptInformation(nullptr);
    run.DropTextRunMetrics();
}

// The runs of one paragraph cut at level changes, each given its level.
Vyx_Text_Status Resolve(CommonFullText& text, std::vector<ATextRun*>& runs, bool rightToLeft)
{
    size_t total = 0;
    bool needed = rightToLeft;
    for (const ATextRun* r : runs)
    {
        total += r->StringLength();
        needed = needed || Devices::BidiResolver::NeedsResolution(r->TextStringStart(), r->StringLength());
    }
    if (!needed || total == 0)
    {
        // Left-to-right text of a left-to-right paragraph: all at level 0.
        for (ATextRun* r : runs)
            SetLevel(*r, 0);
        return kTextSuccess;
    }
    MultiLanguageHandler* handler = TextSystem::Instance()->GetMultiLanguageHandler();
    if (!handler)
        return kTextFailure;
    std::vector<char16_t> characters;
    std::vector<uint8_t> levels;
    try
    {
        characters.reserve(total);
        for (const ATextRun* r : runs)
            characters.insert(characters.end(), r->TextStringStart(), r->TextStringStart() + r->StringLength());
        levels.resize(total);
    }
    catch (const std::bad_alloc&)
    {
        return kTextOutOfMemory;
    }
    if (!handler->ResolveLevels(characters.data(), uint32_t(total), rightToLeft, levels.data()))
        return kTextFailure;

    TextRunList* list = text.GetTextRunList();
    size_t offset = 0;
    for (ATextRun* run : runs)
    {
        const uint32_t length = run->StringLength();
        const uint8_t* at = levels.data() + offset;
        offset += length;
        if (length == 0)
            continue;
        // The pieces after each level change, made first so that a failure
        // leaves the run as it was.
        TextRunList pieces;
        uint32_t firstCut = length;
        for (uint32_t start = 1; start < length; ++start)
        {
            if (at[start] == at[start - 1])
                continue;
            uint32_t end = start + 1;
            while (end < length && at[end] == at[start])
                ++end;
            ATextRun* piece = new (std::nothrow) ATextRun();
            if (!piece || piece->CopyPartOfRun(*run, start, end - start) != kTextSuccess)
            {
                delete piece;
                pieces.ReleaseAll();
                return kTextOutOfMemory;
            }
            piece->TabCount(0);
            piece->BidiLevel(at[start]);
            piece->ComplexScriptInformation(nullptr);
            pieces.Add(piece);
            if (firstCut == length)
                firstCut = start;
            start = end - 1;
        }
        if (firstCut < length)
        {
            run->StringLength(firstCut);
            run->ComplexScriptInformation(nullptr);
            run->DropTextRunMetrics();
        }
        SetLevel(*run, at[0]);
        SpliceAfter(*list, run, pieces);
    }
    return kTextSuccess;
}
} // namespace

bool ParagraphLevels::RightToLeft(const CommonFullText& text, int column)
{
    const int count = text.TextBlockCount();
    if (count == 0)
        return false;
    const ATextBlock* block = text.GetBlock(column < count ? column : count - 1);
    const BlockStyle* style = block ? block->Style() : nullptr;
    return style && style->InlineReversed != 0 && style->IsHorizontal;
}

Vyx_Text_Status ParagraphLevels::Divide(CommonFullText& text)
{
    TextRunList* list = text.GetTextRunList();
    if (!list || list->IsEmpty())
        return kTextSuccess;
    std::vector<ATextRun*> paragraph;
    int column = 0;
    const int lines = text.TextLineCount();
    for (int i = 0; i < lines; ++i)
    {
        const TextLine* line = text.GetLine(i);
        if (!line)
            continue;
        const TextSpan& span = line->Span();
        if (line->GetLineType() != TextLine::kVacatedLine && span.StartRun)
        {
            try
            {
                for (ATextRun* r = span.StartRun; r; r = r->NextTextRun())
                {
                    paragraph.push_back(r);
                    if (r == span.EndRun)
                        break;
                }
            }
            catch (const std::bad_alloc&)
            {
                return kTextOutOfMemory;
            }
        }
        if (line->ParagraphEnd() || i + 1 == lines)
        {
            const Vyx_Text_Status status = Resolve(text, paragraph, RightToLeft(text, column));
            if (status != kTextSuccess)
                return status;
            paragraph.clear();
        }
        if (line->EndBreak() == kColumnBreak)
            ++column;
    }
    return kTextSuccess;
}

} // namespace Vyx::Text
