/*
 * Checks the guard that looks over XML text for nesting that is too deep, for broken markup and
 * for invalid UTF-8. A table pairs each text with the expected verdict and, for a refusal, a part
 * of the expected message. Many rows hide something that looks like an end tag inside other
 * markup, to show that the guard does not lower its depth count for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/objects/strings/XMLTextGuard.h"

namespace
{
using Vyx::Objects::CheckXMLText;
using Vyx::Objects::kMaxXMLDepth;

// Writes all opening tags and then all closing ones, so the depth equals levels: Nested(2) gives
// <a><a></a></a>.
std::string Nested(size_t levels, const std::string& open = "<a>", const std::string& close = "</a>")
{
    std::string text;
    for (size_t i = 0; i < levels; ++i)
        text += open;
    for (size_t i = 0; i < levels; ++i)
        text += close;
    return text;
}

// The message part is compared only for refused texts, so accepted rows leave it empty.
struct Case
{
    const char* what;
    std::string text;
    bool accepted;
    const char* problem; // part of the sentence for a refused text
};

TEST(XMLTextGuard, CountsTheDepthTinyXMLWouldReachAndRefusesBrokenUtf8)
{
    const std::string deepest = Nested(kMaxXMLDepth);
    // Rows that put Nested(kMaxXMLDepth) inside one more open element reach 257 levels and must be
    // refused. If the guard took the false end tag or self-closing mark for a real one, it would
    // count the outer element as closed, see only 256 levels and accept the text. The row with the
    // comment works the other way: 1 + 255 levels is just within the limit. The row with <1> is
    // accepted at 257 repeats because such a tag opens no element.
    const Case cases[] = {
        {"empty", "", true, ""},
        {"the deepest nesting accepted", deepest, true, ""},
        {"one level more", Nested(kMaxXMLDepth + 1), false, "nests elements deeper than 256 levels"},
        {"siblings do not add up", [] { std::string s = "<r>"; for (int i = 0; i < 10000; ++i) s += "<a/><b x='1'></b>"; return s + "</r>"; }(), true, ""},
        // Markup that holds what would close an element, if read as XML text.
        {"an end tag in a comment", "<a><!-- </a> -->" + Nested(kMaxXMLDepth - 1) + "</a>", true, ""},
        {"a comment does not hide elements after it", "<!-- x -->" + Nested(kMaxXMLDepth + 1), false, "deeper"},
        {"an end tag in CDATA", "<a><![CDATA[</a></a>]]>" + Nested(kMaxXMLDepth) + "</a>", false, "deeper"},
        {"a self-closing mark in a value", "<a x=\"/>\">" + Nested(kMaxXMLDepth) + "</a>", false, "deeper"},
        {"a self-closing mark in a single-quoted value", "<a x='/>'>" + Nested(kMaxXMLDepth) + "</a>", false, "deeper"},
        {"a self-closing mark in text", "<a>/>" + Nested(kMaxXMLDepth) + "</a>", false, "deeper"},
        {"an end tag inside unknown markup", "<a><!DOCTYPE </a>>" + Nested(kMaxXMLDepth) + "</a>", false, "deeper"},
        {"end tags at the top level give no credit", "</a></a></a>" + Nested(kMaxXMLDepth + 1), false, "deeper"},
        {"a declaration", "<?xml version=\"1.0\" encoding='UTF-8' ?><a/>", true, ""},
        {"a declaration whose value holds an end tag", "<a><?xml version=\"</a>\"?>" + Nested(kMaxXMLDepth) + "</a>", false, "declaration"},
        {"a declaration with a quote not after '='", "<?xml v\"?><a/>", false, "declaration"},
        {"a start tag holding '<'", "<a <b>", false, "start tag"},
        {"names may start with bytes beyond ASCII", Nested(kMaxXMLDepth + 1, "<\xC3\xA9>", "</\xC3\xA9>"), false, "deeper"},
        {"'<' before a digit is not an element", Nested(kMaxXMLDepth + 1, "<1>", "</1>"), true, ""},
        {"UTF-8 of every length", "<a>\x7F\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80\xF4\x8F\xBF\xBF</a>", true, ""},
        {"a text ending inside a sequence", "<a>\xF2", false, "not UTF-8 at byte 3"},
        {"a lone continuation byte", "<a>\x80</a>", false, "not UTF-8 at byte 3"},
        {"an overlong form", "<a x=\"\xC0\xAF\"/>", false, "not UTF-8 at byte 6"},
        {"an overlong three-byte form", "\xE0\x80\xAF", false, "not UTF-8 at byte 0"},
        {"a surrogate", "\xED\xA0\x80", false, "not UTF-8 at byte 0"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", false, "not UTF-8 at byte 0"},
    };
    for (const Case& c : cases)
    {
        // Adds the row's description to a failure message, since all rows share the same checks.
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_EQ(CheckXMLText(c.text.c_str(), &problem), c.accepted) << problem;
        if (!c.accepted)
        {
            // Byte positions in the messages count from 0: "<a>" fills bytes 0 to 2, so a bad byte
            // right after it is reported at byte 3.
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        }
    }
    // A null text is accepted, and the pointer for the message may be null as well.
    EXPECT_TRUE(CheckXMLText(nullptr, nullptr));
}
} // namespace
