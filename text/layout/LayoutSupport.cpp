#include "text/layout/LayoutSupport.h"

#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"

namespace Vyx::Text
{

void AdoptRuns(TextLine& line, ATextRun* first, ATextRun* last)
{
    for (ATextRun* r = first; r; r = r->NextTextRun())
    {
        r->ParentLine(&line);
        if (line.GetLineType() == TextLine::kEmptyLine && r->StringLength() > 0)
            line.SetLineType(TextLine::kTextLine);
        if (r == last)
            break;
    }
}

void SpliceAfter(TextRunList& runs, ATextRun* run, const TextRunList& pieces)
{
    if (pieces.IsEmpty())
        return;
    ATextRun* first = pieces.Begin();
    ATextRun* last = pieces.Last();
    runs.Insert(run, &pieces);
    TextLine* line = run->ParentLine();
    if (!line || line->GetLineType() == TextLine::kVacatedLine)
        return;
    TextSpan& span = line->Span();
    if (span.EndRun == run)
    {
        span.EndRun = last;
        span.EndIndex = last->StringLength();
    }
    AdoptRuns(*line, first, last);
}

void ReplaceRun(TextRunList& runs, ATextRun* old, const TextRunList& replacement)
{
    if (replacement.IsEmpty())
        return;
    ATextRun* first = replacement.Begin();
    ATextRun* last = replacement.Last();
    runs.Replace(old, &replacement);
    TextLine* line = old->ParentLine();
    if (line && line->GetLineType() != TextLine::kVacatedLine)
    {
        TextSpan& span = line->Span();
        if (span.StartRun == old)
        {
            span.StartRun = first;
            span.StartIndex = 0;
        }
        if (span.EndRun == old)
        {
            span.EndRun = last;
            span.EndIndex = last->StringLength();
        }
        AdoptRuns(*line, first, last);
    }
    delete old;
}

Vyx_Text_Status DivideByScripts(ATextRun* run, TextRunList& out)
{
    MultiLanguageHandler* handler = TextSystem::Instance()->GetMultiLanguageHandler();
    if (!handler)
        return kTextFailure;
    const uint32_t tab = run->TabCount();
    const bool complex = handler->RequireComplexScriptHandling(run->TextStringStart() + tab, run->StringLength() - tab);
    return handler->DivideStringByScripts(run, complex, out);
}

Vyx_Text_Status SubstituteFonts(uint32_t styleKey, ATextRun* run, TextRunList& out)
{
    MultiLanguageHandler* handler = TextSystem::Instance()->GetMultiLanguageHandler();
    if (!handler)
        return kTextFailure;
    return handler->FontSubstitution(styleKey, run, out);
}

Objects::_Box2 Moved(const Objects::_Box2& box, float dx, float dy)
{
    Objects::_Box2 out;
    if (box.IsEmpty())
    {
        out.Include(vec2<float>{dx, dy});
        return out;
    }
    out.mMin = vec2<float>{box.mMin.x + dx, box.mMin.y + dy};
    out.mMax = vec2<float>{box.mMax.x + dx, box.mMax.y + dy};
    return out;
}

} // namespace Vyx::Text
