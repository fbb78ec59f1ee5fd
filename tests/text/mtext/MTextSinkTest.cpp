/*
 * Checks that markup parsed into the generator's sink is printed back to stdout in the expected
 * form, and that a sink refuses calls made in the wrong order. Echo takes a sink and a parser from
 * the one generator instance, joins them through a TestEnvironment and captures stdout during the
 * parse. The second test drives a sink by hand through its states.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/text/richtext/RichTextTestSupport.h"
#include "text/mtext/MTextGenerator.h"
#include "text/mtext/MTextParser.h"
#include "text/mtext/MTextSink.h"

using namespace Vyx;
using namespace Vyx::RichText::Plexa;
using Vyx::Text::MTextGenerator;
using VyxTextTest::TestEnvironment;

namespace
{
// Parses `markup` into the generator's writer and returns what it printed.
std::string Echo(const std::u16string& markup)
{
    MTextGenerator& g = MTextGenerator::Instance();
    ISink* sink = nullptr;
    IParser* parser = nullptr;
    EXPECT_EQ(g.CreateSink(&sink), kOk);
    EXPECT_EQ(g.CreateParser(&parser), kOk);
    TestEnvironment env(sink);
    testing::internal::CaptureStdout();
    const Status s = parser->Parse(markup.data(), int32_t(markup.size()), &env);
    std::string out = testing::internal::GetCapturedStdout();
    // Checked only after the capture has ended, because a failure reported earlier would be
    // printed into the captured text.
    EXPECT_EQ(s, kOk);
    g.DestroyParser(parser);
    g.DestroySink(sink);
    return out;
}
} // namespace

TEST(MTextSink, WritesTheMarkupOfAParse)
{
    struct Case
    {
        const char16_t* markup;
        const char* written;
    };
    // 1193046 is 0x123456, whose outer bytes differ, so red and blue exchanged only once would
    // print as 5649426 and fail that row.
    const Case cases[] = {
        {u"\\C1;a\\C1;b", "\\C1;ab"},                             // a colour only when it changes
        {u"\\c1193046;x", "\\c1193046;x"},                        // a true colour, red and blue exchanged back
        {u"\\fArial|b1|i0;x", "\\fArial|b1|i0|p18|c0;x"},         // one font group per run
        {u"\\H2.5;a\\H2x;b", "\\H2.500000;a\\H2.000000x;b"},      // heights with their units
        {u"a\\\\b\\{c", "a\\b{c"},                                 // text unescaped
        {u"%<field>%", "%<field>%"},
        {u"\\U+00e9", "\xC3\xA9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Echo(c.markup), c.written) << OS::Utf16ToUtf8(c.markup);
}

TEST(MTextSink, States)
{
    Vyx::Text::MTextSink sink(&MTextGenerator::Instance());
    VyxTextTest::RecordingSink other;
    // A refused call must leave the state alone: BeginDocument still succeeds after this early
    // EndDocument.
    EXPECT_EQ(sink.EndDocument(), kWrongState);
    EXPECT_EQ(sink.BeginDocument(), kOk);
    EXPECT_EQ(sink.BeginDocument(), kWrongState);
    // Abandoning an open document leads to state 2, in which further content is refused but
    // EndDocument is still accepted.
    AbandonmentElement a;
    EXPECT_EQ(sink.Abandon(a), kOk);
    EXPECT_EQ(sink.State(), 2);
    TextRunElement run;
    EXPECT_EQ(sink.Receive(run), kWrongState);
    EXPECT_EQ(sink.EndDocument(), kOk);
    EXPECT_EQ(sink.Generator(), &MTextGenerator::Instance());
    EXPECT_EQ(sink.NullAnswer(), nullptr);

    MTextGenerator& g = MTextGenerator::Instance();
    EXPECT_EQ(g.CreateSink(nullptr), kInvalidArgument);
    EXPECT_EQ(g.DestroyParser(nullptr), kInvalidArgument);
    EXPECT_FALSE(g.Query());
    EXPECT_TRUE(g.IsRegistered());
}
