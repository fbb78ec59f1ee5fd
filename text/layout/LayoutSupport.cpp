/*
 * Keeps a text's run list, its lines' spans and its runs' parent lines in step when a run is cut
 * into pieces or replaced, passes script division and font substitution on to the text system's
 * language handler, and reports font problems of runs. The splicing functions change the list
 * first, then repair the span of the run's line and hand the new runs to it, leaving a vacated
 * line alone. The reports look styles up by key in the style cache and change nothing in the text
 * except the flag that holds back a repeated missing-glyph warning.
 */
#include "text/layout/LayoutSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/devices/fonts/TrueTypeFace.h"
#include "platform/objects/model/ObjModel.h"
#include "text/fonts/system/TextSystem.h"
#include "text/language/MultiLanguageHandler.h"
#include "text/fulltext/AFullText.h"
#include "text/model/ATextRun.h"
#include "text/model/ComplexScriptClusters.h"
#include "text/model/TextLine.h"
#include "text/model/TextRunList.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextString.h"
#include "text/styles/TextStyle.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Text
{

void AdoptRuns(TextLine& line, ATextRun* first, ATextRun* last)
{
    for (ATextRun* r = first; r; r = r->NextTextRun())
    {
        // Set before the test for `last`, so that the last run gets its line too; a null `last`
        // hands over everything to the end of the list.
        r->ParentLine(&line);
        if (r == last)
            break;
    }
    MarkTextLine(line, first, last);
}

void MarkTextLine(TextLine& line, const ATextRun* first, const ATextRun* last)
{
    if (line.GetLineType() != TextLine::kEmptyLine)
        return;
    for (const ATextRun* r = first; r; r = r->NextTextRun())
    {
        // StringLength includes a leading tab, so a run that holds nothing but a tab already makes
        // the line a text line.
        if (r->StringLength() > 0)
        {
            line.SetLineType(TextLine::kTextLine);
            return;
        }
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
    // Only the end of the span can move, because the pieces stand after `run`. The start stays
    // valid even when `run` is the line's only run.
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
    // `old` must outlive the list change: its line is read and its address compared with both ends
    // of the span, so it is deleted last. On a line of one run both tests below hold, and the span
    // then runs from the first to the last replacement.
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
    // Right-to-left runs are shaped whatever their script: the shaper
    // mirrors their brackets and gives their glyphs in visual order.
    const bool complex = (run->BidiLevel() != ATextRun::kUnresolvedLevel && (run->BidiLevel() & 1) != 0) ||
                         handler->RequireComplexScriptHandling(run->TextStringStart() + tab, run->StringLength() - tab);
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
    // Infinity and NaN count as bad heights as well as zero and negative numbers. A style the
    // cache does not know falls through to the warning, which then names no face.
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

bool ReportHeightTooLarge(uint32_t styleKey, const char16_t* where)
{
    TextStyle style;
    // Written so that a NaN height fails the comparison and returns false here;
    // ReportMissingMetrics is the one that treats it as an error.
    if (!TextStyleCache::Instance()->Find(styleKey, style) || style.IsSHX ||
        !(style.Height > Devices::TrueTypeFace::kLargestHeight))
        return false;
    const std::u16string message = u"Error in " + std::u16string(where) +
                                   u": the text height is beyond the largest a face is opened at (1e6); the text is "
                                   u"not laid out.";
    Objects::ObjModel::Error(message.c_str(), style.Typeface.TextData());
    return true;
}

void ReportMissingGlyphs(AFullText& text, ATextRun* first, const ATextRun* end, const char16_t* where)
{
    if (text.TestFlags(AFullText::kMissingGlyphsReported))
        return;
    // Faces in the order met, with their count of missing characters.
    std::vector<std::pair<uint32_t, int>> faces;
    for (ATextRun* run = first; run && run != end; run = run->NextTextRun())
    {
        ATextRunMetrics* metrics = run->TextRunMetrics();
        // Without acquired indices nothing is known about the run's glyphs, so it is passed over
        // rather than counted as missing.
        if (!metrics || !metrics->TestFlags(ATextRunMetrics::IndicesAcquired) ||
            metrics->TestFlags(ATextRunMetrics::AllGlyphsPresent))
            continue;
        const wchar* chars = run->TextStringStart();
        const uint32_t tab = run->TabCount();
        const ComplexScriptClusters* clusters = metrics->ComplexScript();
        const bool mapped = clusters && !clusters->ClusterMap.empty();
        int missing = 0;
        for (uint32_t i = tab; i < run->StringLength(); ++i)
        {
            // The low half of a pair was counted with its high half, so a pair adds one.
            if (i > tab && IsLowSurrogate(chars[i]) && IsHighSurrogate(chars[i - 1]))
                continue;
            // A shaped run's character has the glyph its cluster starts at.
            if (mapped && (i - tab >= clusters->ClusterMap.size() || (i > tab && clusters->SameCluster(i - 1 - tab))))
                continue;
            // The two kinds of run count from different places: the cluster map starts after the
            // tab, while an unshaped run is asked by its index with the tab included. With a tab
            // of 1 and i = 4, a shaped run reads ClusterMap[3] and an unshaped one asks for glyph
            // 4.
            missing += !metrics->HasGlyph(mapped ? int(clusters->ClusterMap[i - tab]) : int(i));
        }
        if (missing == 0)
            continue;
        TextStyle style;
        if (!TextStyleCache::Instance()->Find(metrics->StyleKey(), style))
            continue;
        // Entries are matched by typeface, not by style key. Two styles of one face that lack 3
        // and 2 characters give one warning with the count 5.
        auto same = [&](const std::pair<uint32_t, int>& f) {
            TextStyle other;
            return TextStyleCache::Instance()->Find(f.first, other) && other.Typeface == style.Typeface;
        };
        auto found = std::find_if(faces.begin(), faces.end(), same);
        if (found == faces.end())
            faces.emplace_back(metrics->StyleKey(), missing);
        else
            found->second += missing;
    }
    if (faces.empty())
        return;
    // Set only once something is found missing, so a call that finds nothing leaves a later call
    // free to report.
    text.SetFlags(AFullText::kMissingGlyphsReported, true);
    const bool substituting = TextGlobalSetting::GetFontSubstitutionSetting().TestSetting(FontSubstitutionSetting::kEnabled);
    const std::u16string message =
        u"Warning in " + std::u16string(where) +
        (substituting ? u": characters without a glyph in the face or a substitute are drawn as its missing glyph."
                      : u": characters without a glyph in the face are drawn as its missing glyph (font substitution "
                        u"is off).");
    for (const auto& [key, count] : faces)
    {
        TextStyle style;
        TextStyleCache::Instance()->Find(key, style);
        Objects::ObjModel::Warning(message.c_str(), style.Typeface.TextData(), nullptr, nullptr, count);
    }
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
