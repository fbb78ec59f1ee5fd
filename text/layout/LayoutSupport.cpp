#include "text/layout/LayoutSupport.h"

#include <cmath>
#include <string>

#include "platform/objects/model/ObjModel.h"
#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"
#include "text/styles/TextStyle.h"
#include "text/styles/TextStyleCache.h"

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

bool ReportMissingMetrics(const ATextRunMetrics& metrics, const char16_t* where)
{
    TextStyle style;
    const bool known = TextStyleCache::Instance()->Find(metrics.StyleKey(), style);
    if (known && !(std::isfinite(style.Height) && style.Height > 0.0f))
    {
        const std::u16string message =
            u"Error in " + std::u16string(where) + u": the text height is not a positive number; the text has no extent.";
        Objects::ObjModel::Error(message.c_str(), style.Typeface.TextData());
        return true;
    }
    const std::u16string message = u"Warning in " + std::u16string(where) +
                                   u": metrics missing (the face's glyphs could not be measured); the run has no extent.";
    Objects::ObjModel::Warning(message.c_str(), known ? style.Typeface.TextData() : nullptr);
    return false;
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
