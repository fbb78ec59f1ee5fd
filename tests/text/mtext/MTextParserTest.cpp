/*
 * Feeds markup to MTextParser and checks what arrives at a recording sink: the text cut into runs,
 * each with its style changes, location and group depth. Parse wires a new environment and parser
 * to the sink inside a Parsed, and the tests then look runs up by their text. Malformed markup or
 * a refusing sink makes the parser return kAbandoned, with the precise reason kept by the sink.
 * Each parse uses its own Parsed, so results never mix.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/text/richtext/RichTextTestSupport.h"
#include "text/mtext/MTextGenerator.h"
#include "text/mtext/MTextPalette.h"
#include "text/mtext/MTextParser.h"

using namespace Vyx;
using namespace Vyx::RichText::Plexa;
using Vyx::Text::MTextParser;
using VyxTextTest::RecordingSink;
using VyxTextTest::SeenRun;
using VyxTextTest::TestEnvironment;

namespace
{
struct Parsed
{
    Status status;
    RecordingSink sink;
};

void Parse(const std::u16string& markup, Parsed& out, IReferenceResolver* resolver = nullptr,
           IStyleDescription* ambient = nullptr)
{
    // The environment gets the address of the caller's sink, so what was recorded outlives the
    // environment and the parser, which end with this function.
    TestEnvironment env(&out.sink);
    env.resolver = resolver;
    env.ambient = ambient;
    MTextParser parser(&Vyx::Text::MTextGenerator::Instance());
    out.status = parser.Parse(markup.data(), int32_t(markup.size()), &env);
}

// The runs with text, in order.
std::vector<std::u16string> Texts(const RecordingSink& sink)
{
    std::vector<std::u16string> texts;
    for (const SeenRun& r : sink.runs)
        if (!r.text.empty())
            texts.push_back(r.text);
    return texts;
}

// Returns the first match, so the markup in a test should use a different text for each run it
// looks up. The pointer leads into the sink's own list and is null when no run matches.
const SeenRun* RunWithText(const RecordingSink& sink, const std::u16string& text)
{
    for (const SeenRun& r : sink.runs)
        if (r.text == text)
            return &r;
    return nullptr;
}
} // namespace

TEST(MTextParser, GroupsRestoreTheOuterStyle)
{
    Parsed p;
    Parse(u"{\\C1;red}black", p);
    EXPECT_EQ(p.status, kOk);
    EXPECT_EQ(p.sink.begins, 1);
    EXPECT_EQ(p.sink.ends, 1);
    const SeenRun* red = RunWithText(p.sink, u"red");
    const SeenRun* black = RunWithText(p.sink, u"black");
    ASSERT_TRUE(red && black);
    EXPECT_TRUE(red->hasFill);
    // Colour number 1 arrives as opaque red. The closing brace ends its effect, so the next run is
    // back at depth 0.
    EXPECT_EQ(red->fill, 0xFFFF0000u);
    EXPECT_EQ(red->depth, 1);
    EXPECT_FALSE(black->hasFill); // the outer style had no colour
    EXPECT_EQ(black->depth, 0);
}

TEST(MTextParser, GroupCloseHandsBackTheParentValue)
{
    Parsed p;
    Parse(u"\\C3;a{\\C1;b}c", p);
    const SeenRun* c = RunWithText(p.sink, u"c");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fill, Vyx::Text::kMTextPalette[3]);
    // The parent's colour comes back as a change on the first run after the group, and it must be
    // there exactly once.
    EXPECT_EQ(std::count(c->changes.begin(), c->changes.end(), uint32_t(kFillColor)), 1);
}

TEST(MTextParser, ColoursHeightsAndToggles)
{
    struct Case
    {
        const char16_t* markup;
        Color fill;
        float cap;
        int32_t unit;
    };
    // A fill of 0 skips the colour check and a unit of -1 means no height was set. \C takes a
    // palette number: 256 gives black, and 300, past the palette, gives entry 7. \c takes a whole
    // colour with red in the lowest byte: 255 is red, and 16711680, which is 0xFF0000, is blue. A
    // trailing x makes a height relative.
    const Case cases[] = {
        {u"\\C300;x", Vyx::Text::kMTextPalette[7], 0, -1},
        {u"\\C256;x", 0xFF000000, 0, -1},
        {u"\\c255;x", 0xFFFF0000, 0, -1},
        {u"\\c16711680;x", 0xFF0000FF, 0, -1},
        {u"\\H2x;x", 0, 2.0f, kUnitRelative},
        {u"\\H2;x", 0, 2.0f, kUnitAbsolute},
    };
    for (const Case& c : cases)
    {
        Parsed p;
        Parse(c.markup, p);
        ASSERT_EQ(p.status, kOk) << OS::Utf16ToUtf8(c.markup);
        const SeenRun* x = RunWithText(p.sink, u"x");
        ASSERT_NE(x, nullptr);
        if (c.fill)
        {
            EXPECT_EQ(x->fill, c.fill) << OS::Utf16ToUtf8(c.markup);
        }
        EXPECT_EQ(x->capUnit, c.unit) << OS::Utf16ToUtf8(c.markup);
        if (c.unit >= 0)
        {
            EXPECT_EQ(x->capSize, c.cap);
        }
    }
}

TEST(MTextParser, FontsAndParagraphOptions)
{
    Parsed p;
    Parse(u"\\fArial |b1|i1|c0|p34;x\\Fromans|c128;y\\pxsm1.5,qc,t1;z\\L\\Ou\\l\\on", p);
    ASSERT_EQ(p.status, kOk);
    const SeenRun* x = RunWithText(p.sink, u"x");
    ASSERT_NE(x, nullptr);
    // The comparison is ordered: typeface and SHX mark first, then the options in the order they
    // were written.
    const std::vector<uint32_t> xChanges = {kTypeface, kIsSHX, kFontWeight, kItalic, kCharacterSet, kPitchFamily};
    EXPECT_EQ(x->changes, xChanges);
    const SeenRun* y = RunWithText(p.sink, u"y");
    const std::vector<uint32_t> yChanges = {kTypeface, kIsSHX, kCharacterSet};
    EXPECT_EQ(y->changes, yChanges);
    const SeenRun* z = RunWithText(p.sink, u"z");
    // Of the paragraph options before z, just the line spacing shows up as a style change on the
    // run.
    EXPECT_EQ(z->changes, std::vector<uint32_t>{kLineHeight});
    const SeenRun* u = RunWithText(p.sink, u"u");
    EXPECT_EQ(u->changes, (std::vector<uint32_t>{kUnderline, kOverline}));

    Parsed bad;
    Parse(u"\\fArial|z1;x", bad);
    EXPECT_EQ(bad.status, kAbandoned);
    EXPECT_EQ(bad.sink.abandoned, kUnknownOption);
    // The b option is fine after \f but unknown after \F, so each font code has its own set of
    // options.
    Parsed badShape;
    Parse(u"\\Ftxt|b1;x", badShape);
    EXPECT_EQ(badShape.sink.abandoned, kUnknownOption);
    Parsed badParagraph;
    Parse(u"\\pz1;x", badParagraph);
    EXPECT_EQ(badParagraph.sink.abandoned, kUnknownOption);
}

TEST(MTextParser, BreaksAndParagraphs)
{
    Parsed p;
    Parse(u"a\\Pb\nc\\Nd", p);
    ASSERT_EQ(p.status, kOk);
    ASSERT_EQ(Texts(p.sink), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    // A code flushes the text before it, so a paragraph or column code
    // travels on a run of its own; a line feed goes with the text it ends.
    const auto& runs = p.sink.runs;
    auto after = [&runs](const std::u16string& text) -> const SeenRun&
    {
        // Written as i + 1 < size so that an empty list cannot wrap around. The last run is
        // excluded since nothing follows it.
        for (size_t i = 0; i + 1 < runs.size(); ++i)
            if (runs[i].text == text)
                return runs[i + 1];
        return runs.back();
    };
    EXPECT_EQ(RunWithText(p.sink, u"a")->location, uint32_t(kPlain));
    EXPECT_EQ(after(u"a").location, uint32_t(kParagraph));
    EXPECT_TRUE(after(u"a").text.empty());
    EXPECT_EQ(after(u"a").locationParticles, std::vector<uint32_t>{kLineBreakLocation});
    EXPECT_EQ(RunWithText(p.sink, u"b")->location, uint32_t(kLineBreak));
    EXPECT_EQ(after(u"c").location, uint32_t(kColumnBreak));
    EXPECT_EQ(RunWithText(p.sink, u"d")->location, uint32_t(kPlain));

    // A break with nothing before it still reaches the sink.
    Parsed empty;
    Parse(u"\\P\\P", empty);
    ASSERT_GE(empty.sink.runs.size(), 2u);
    EXPECT_EQ(empty.sink.runs[0].location, uint32_t(kParagraph));
}

TEST(MTextParser, SpecialsEscapesAndCharacters)
{
    Parsed p;
    Parse(u"50%%d\\U+00e9\\~\\\\\\{\\}\\Xq%x%%z", p);
    ASSERT_EQ(p.status, kOk);
    // Each decoded code becomes a run of its own. Codes the parser does not know, here \X, %x and
    // %%z, stay in the text as written, in one run.
    const std::vector<std::u16string> want = {u"50", u"\u00B0", u"\u00E9", u"\u00A0", u"\\", u"{", u"}",
                                              u"\\Xq%x%%z"};
    EXPECT_EQ(Texts(p.sink), want);
    // The flag is set for text that the markup does not contain as such: this letter was decoded
    // from its number, while "50" stands there literally.
    EXPECT_TRUE(RunWithText(p.sink, u"\u00E9")->copy);
    EXPECT_FALSE(RunWithText(p.sink, u"50")->copy);

    Parsed specials;
    // The letter after the percent signs may be upper case, as P shows.
    Parse(u"%%c%%P", specials);
    EXPECT_EQ(Texts(specials.sink), (std::vector<std::u16string>{u"\u00D8", u"\u00B1"}));
}

TEST(MTextParser, TransformsAndTracking)
{
    Parsed p;
    Parse(u"\\W2;\\Q15;a\\W1;b\\Q0;c\\T1.5;\\A1;d", p);
    ASSERT_EQ(p.status, kOk);
    EXPECT_EQ(RunWithText(p.sink, u"a")->transformMask, uint32_t(kScaleTransform | kSkewTransform));
    // A width of 1 and a slant of 0 are neutral and take their transform off again: a has both, b
    // just the skew, c none.
    EXPECT_EQ(RunWithText(p.sink, u"b")->transformMask, uint32_t(kSkewTransform));
    EXPECT_EQ(RunWithText(p.sink, u"c")->transformMask, 0u);
    // No text stands between \T and \A, so both changes gather on d in the order written.
    EXPECT_EQ(RunWithText(p.sink, u"d")->changes, (std::vector<uint32_t>{kTrackingAugment, kAdvanceAlignment}));
}

TEST(MTextParser, StackedText)
{
    Parsed p;
    Parse(u"1\\S3/4;x", p);
    ASSERT_EQ(p.status, kOk);
    EXPECT_EQ(Texts(p.sink), (std::vector<std::u16string>{u"1", u"3", u"4", u"x"}));
    const SeenRun* upper = RunWithText(p.sink, u"3");
    // Masked, because the location may carry other bits as well.
    EXPECT_EQ(upper->location & 0x100u, 0x100u);
    EXPECT_NE(std::find(upper->locationParticles.begin(), upper->locationParticles.end(), uint32_t(kBookmark)),
              upper->locationParticles.end());
    const SeenRun* lower = RunWithText(p.sink, u"4");
    EXPECT_EQ(lower->location & 0x400u, 0x400u);
    // Equal lengths: the bar is the lower part's overline.
    EXPECT_NE(std::find(lower->changes.begin(), lower->changes.end(), uint32_t(kOverline)), lower->changes.end());

    Parsed diagonal;
    Parse(u"\\S1#2;", diagonal);
    // With # the slash becomes a run of its own between the parts; with / above, no such run
    // appears.
    EXPECT_EQ(Texts(diagonal.sink), (std::vector<std::u16string>{u"1", u"/", u"2"}));
    Parsed none;
    Parse(u"\\S12;", none);
    // Two different failures: a stack with no separator at all, and one whose separator is not
    // known.
    EXPECT_EQ(none.sink.abandoned, kInvalidArgument);
    Parsed tilde;
    Parse(u"\\S1~;", tilde);
    EXPECT_EQ(tilde.sink.abandoned, kUnknownSeparator);
}

namespace
{
class Resolver : public IReferenceResolver
{
public:
    Status Resolve(const wchar* format, int32_t formatLength, const wchar* field, int32_t fieldLength,
                   const wchar*& resolved, int32_t& resolvedLength) override
    {
        // Recorded before the field is looked at, so the format can be checked even after an
        // unknown field.
        lastFormat.assign(format, size_t(formatLength));
        if (std::u16string(field, size_t(fieldLength)) != u"known")
            return kNothingToRemove;
        // The literal lives for the whole program, so the pointer stays valid after the return.
        // The length must match its five characters.
        resolved = u"VALUE";
        resolvedLength = 5;
        return kOk;
    }
    std::u16string lastFormat;
};
} // namespace

TEST(MTextParser, FieldsResolvedOrNot)
{
    Resolver resolver;
    Parsed p;
    Parse(u"a%<known>%b%<other>%", p, &resolver);
    ASSERT_EQ(p.status, kOk);
    EXPECT_EQ(resolver.lastFormat, u"TEXT_MTEXT");
    // The field the resolver does not know falls back to its own name without the markers, and the
    // parse goes on.
    EXPECT_EQ(Texts(p.sink), (std::vector<std::u16string>{u"a", u"VALUE", u"b", u"other"}));
    EXPECT_TRUE(RunWithText(p.sink, u"VALUE")->copy);

    Parsed noResolver;
    Parse(u"%<field>%", noResolver);
    EXPECT_EQ(Texts(noResolver.sink), std::vector<std::u16string>{u"field"});
    Parsed open;
    Parse(u"x%<field", open);
    EXPECT_EQ(open.sink.abandoned, kUnbalancedMarkup);
}

TEST(MTextParser, MalformedMarkupEndsThroughTheAbandonPath)
{
    struct Case
    {
        const char16_t* markup;
        Status code;
    };
    // The reason depends on the code as well as the mistake: without a semicolon, \C1 is a bad
    // argument while \A1 lacks its terminator. The value 4294967296 is 2 to the power 32; cut to
    // 32 bits it would read as 0 and pass for a valid number.
    const Case cases[] = {
        {u"text\\", kBadMarkupArgument},       {u"a}", kMissingTerminator},   {u"{a", kUnbalancedMarkup},
        {u"\\C1", kBadMarkupArgument},         {u"\\A1", kMissingTerminator}, {u"\\cxyz;", kMissingTerminator},
        {u"\\Habc;", kBadMarkupArgument},      {u"\\U00e9", kMissingTerminator}, {u"\\U+00g9", kInvalidArgument},
        {u"\\C1\\;x", kBadMarkupArgument},
        // Integers beyond any code's range are not numbers (no conversion out of range).
        {u"\\C1111111111111111111111111111;x", kBadMarkupArgument}, {u"\\C-11111111111111111111;x", kBadMarkupArgument},
        {u"\\C4294967296;x", kBadMarkupArgument},
    };
    for (const Case& c : cases)
    {
        Parsed p;
        Parse(c.markup, p);
        EXPECT_EQ(p.status, kAbandoned) << OS::Utf16ToUtf8(c.markup);
        EXPECT_EQ(p.sink.abandoned, c.code) << OS::Utf16ToUtf8(c.markup);
        // The sink is told of the end once even when the parse is abandoned.
        EXPECT_EQ(p.sink.ends, 1);
    }
    Parsed line;
    Parse(u"first\nse}cond\nthird", line);
    // The line handed over is the one with the stray brace, without the line feeds around it.
    EXPECT_EQ(line.sink.abandonedLine, u"se}cond");
    EXPECT_EQ(Texts(line.sink), (std::vector<std::u16string>{u"first", u"se"})); // delivered runs stay
}

TEST(MTextParser, HostileNestingIsRefusedNotRecursedInto)
{
    Parsed p;
    Parse(std::u16string(100000, u'{') + u"x", p);
    EXPECT_EQ(p.status, kAbandoned);
    EXPECT_EQ(p.sink.abandoned, kUnbalancedMarkup);

    Parsed deep;
    // Exactly the greatest depth must still pass, so the limit itself is allowed.
    std::u16string ok(MTextParser::kMaxGroupDepth, u'{');
    ok += u"x" + std::u16string(MTextParser::kMaxGroupDepth, u'}');
    Parse(ok, deep);
    EXPECT_EQ(deep.status, kOk);
}

TEST(MTextParser, ASinkFailureAbandonsTheParse)
{
    Parsed p;
    p.sink.refuseAt = 1;
    Parse(u"a\\Pb\\Pc", p);
    EXPECT_EQ(p.status, kAbandoned);
    // The sink's own failure code is passed on unchanged as the reason, and no further runs are
    // recorded.
    EXPECT_EQ(p.sink.abandoned, 0x80001234u);
    EXPECT_EQ(p.sink.runs.size(), 1u);
}

TEST(MTextParser, AmbientStyleWithoutItsHeight)
{
    StyleDescriptionElement ambient;
    ambient.Merge(ItalicStyleParticle(true));
    Parsed p;
    Parse(u"x", p, nullptr, &ambient);
    ASSERT_EQ(p.status, kOk);
    ASSERT_EQ(p.sink.runs.size(), 1u);
    // The ambient italic is already in force, so it is not repeated as a change on the run.
    EXPECT_TRUE(p.sink.runs[0].changes.empty());

    RecordingSink sink;
    MTextParser parser(nullptr);
    // A missing environment or markup is refused by the return value alone, as kInvalidArgument
    // and not kAbandoned.
    EXPECT_EQ(parser.Parse(u"x", 1, nullptr), kInvalidArgument);
    TestEnvironment env(&sink);
    EXPECT_EQ(parser.Parse(nullptr, 1, &env), kInvalidArgument);
}
