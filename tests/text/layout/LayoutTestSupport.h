/*
 * Starts and releases the text system around each layout test and builds the texts those tests
 * examine. A test gets a parsed text from Parse, hands it to the layout manager itself where it
 * needs measures, and reads the result back through LineText, AllLines and LineEnd. Parse does no
 * layout, so right after it the lines are those the markup itself breaks. Prose gives repeatable
 * filler of a chosen word count.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/objects/math/ADevMatrix.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/model/ATextRun.h"
#include "text/model/TextColumn.h"
#include "text/settings/TextGlobalSetting.h"
#include "text/styles/TextStyleCache.h"

namespace VyxLayoutTest
{
using namespace Vyx;
using namespace Vyx::Text;

// The text system started on no device, DejaVu Sans at height 12.
class LayoutTest : public ::testing::Test
{
protected:
    // A fatal failure here makes googletest skip the test body, so no test runs on a system that
    // did not start.
    void SetUp() override { ASSERT_TRUE(TextSystem::Instance()->Initialize(nullptr)); }
    void TearDown() override { TextSystem::Release(); }

    static TextStyle Style(float height = 12.0f, const char16_t* face = u"DejaVu Sans")
    {
        TextStyle s;
        s.Typeface = face;
        s.Height = height;
        return s;
    }

    // A parsed multi-line text in one column `width` wide (not fixed when 0)
    // and unbounded in height.
    static std::unique_ptr<CommonFullText> Parse(const std::u16string& markup, float width,
                                                 const ParagraphStyle* paragraph = nullptr)
    {
        auto text = std::make_unique<CommonFullText>(TextString(markup.c_str(), int(markup.size())),
                                                     Objects::ADevMatrix(), vec2<float>{width, width > 0 ? 1e6f : 0.0f});
        // EXPECT rather than ASSERT, since ASSERT cannot return from a function that has a result;
        // the text is handed back even after a failure.
        EXPECT_EQ(text->DefaultTextStyle(Style()), kTextSuccess);
        if (paragraph)
            text->DefaultParagraphStyle(*paragraph);
        EXPECT_EQ(VyxMarkupParser::ParseInternalRepresentation(text.get(), nullptr), kTextSuccess);
        return text;
    }

    // The characters of a line's runs.
    static std::u16string LineText(const TextLine& line)
    {
        std::u16string s;
        for (const ATextRun* r = line.Span().StartRun; r; r = r->NextTextRun())
        {
            s.append(r->TextStringStart(), r->StringLength());
            // The run chain goes on into the next line, so the walk has to end at this line's last
            // run.
            if (r == line.Span().EndRun)
                break;
        }
        return s;
    }

    static std::u16string AllLines(const CommonFullText& text)
    {
        std::u16string s;
        for (int i = 0; i < text.TextLineCount(); ++i)
            s += LineText(*text.GetLine(i));
        return s;
    }

    // The right end of a line's ink: its last run's offset plus advance.
    static float LineEnd(const TextLine& line)
    {
        // Needs a line that has a run and has been laid out, as neither pointer is checked.
        const ATextRunMetrics* m = line.Span().EndRun->TextRunMetrics();
        return m->InlineOffset() + m->Advance();
    }
};

inline std::u16string Prose(int words)
{
    static const char16_t* kWords[] = {u"layout", u"of", u"text", u"breaks", u"lines", u"at", u"word",
                                       u"boundaries", u"and", u"places", u"them", u"in", u"columns"};
    std::u16string s;
    for (int i = 0; i < words; ++i)
    {
        if (i)
            s += u' ';
        // The 13 words repeat in order: word 13 is "layout" again.
        s += kWords[i % 13];
    }
    return s;
}

} // namespace VyxLayoutTest
