#include "text/nodes/TextMetrics.h"

#include <algorithm>

#include "text/fulltext/CommonFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"

namespace Vyx::Text
{

CommonFullText* TextMetrics::Common() const
{
    return mText && mText->Type() == 1 ? static_cast<CommonFullText*>(mText) : nullptr;
}

int TextMetrics::LineCount() const
{
    CommonFullText* text = Common();
    return text ? text->TextLineCount() : 0;
}

int TextMetrics::BlockCount() const
{
    CommonFullText* text = Common();
    return text ? text->TextBlockCount() : 0;
}

uint32_t TextMetrics::CharacterCount() const
{
    if (!mText)
        return 0;
    uint32_t count = 0;
    for (ATextRun* run = mText->BeginTextRun(); run && run != mText->EndTextRun(); run = run->NextTextRun())
        count += run->StringLength();
    return count;
}

uint32_t TextMetrics::CharacterCountInLine(int line) const
{
    CommonFullText* text = Common();
    if (!text || line < 0 || line >= text->TextLineCount())
        return 0;
    const TextLine* l = text->GetLine(line);
    if (!l || !l->Span().StartRun)
        return 0;
    uint32_t count = 0;
    for (ATextRun* run = l->Span().StartRun; run; run = run->NextTextRun())
    {
        count += run->StringLength();
        if (run == l->Span().EndRun || !l->Span().EndRun)
            break;
    }
    return count;
}

bool TextMetrics::Extent(Objects::_Box2& box) const
{
    if (mText)
        box = mText->Extent();
    return true;
}

bool TextMetrics::BlockBox(int block, Objects::_Box2& box) const
{
    CommonFullText* text = Common();
    if (!text || block < 0 || !text->GetLayoutElementArray() || block >= text->GetLayoutElementArray()->Count())
        return false;
    const LayoutElement* e = text->GetBlockElement(block);
    if (!e)
        return false;
    auto include = [&box](float x, float y) {
        box.mMin.x = std::min(box.mMin.x, x), box.mMin.y = std::min(box.mMin.y, y);
        box.mMax.x = std::max(box.mMax.x, x), box.mMax.y = std::max(box.mMax.y, y);
    };
    include(e->Position.x, e->Position.y);
    include(e->Position.x + e->Width, e->Position.y - e->Height);
    return true;
}

} // namespace Vyx::Text
