/*
 * Fills a text object from its markup by one of two routes. Multi-line markup is read by an
 * IParser that drives a TextSink, reached through a TextEnvironment built on the stack; the sink
 * writes into the text, and PostProcess then derives line ends from line starts. Single-line text
 * skips parser and sink and gets one run pointing into the markup buffer. A text is marked kParsed
 * only as the last step of either route.
 */
#include "text/markup/VyxMarkupParser.h"

#include <new>

#include "platform/objects/model/ObjModel.h"
#include "text/fulltext/CommonFullText.h"
#include "text/fulltext/SingleFullText.h"
#include "text/markup/TextEnvironment.h"
#include "text/markup/TextGenerator.h"
#include "text/markup/TextSink.h"
#include "text/model/ATextRun.h"
#include "text/mtext/MTextParser.h"
#include "text/richtext/UniverseElement.h"

namespace Vyx::Text
{
using namespace RichText::Plexa;

namespace
{
// Back to no runs, lines or paragraphs.
void Unparse(CommonFullText& text)
{
    text.InvalidParse();
    text.SetTextRunList(nullptr);
}
} // namespace

Vyx_Text_Status VyxMarkupParser::ParseInternalRepresentation(CommonFullText* text, IParser* parser)
{
    if (!text)
        return kTextSuccess;
    // Old results go before anything can fail, so an early return leaves no runs from the previous
    // markup.
    Unparse(*text);
    if (text->TextBlockCount() == 0 && text->AddInitialColumn() != kTextSuccess)
        return kTextFailure;

    static const wchar kName[] = u"VYXTEXT";
    // 7 is the length of kName without its terminator.
    IGenerator* generator = UniverseElement::Instance().Find(kName, 7);
    ISink* sink = nullptr;
    if (!generator || Failed(generator->CreateSink(&sink)) || !sink)
    {
        Objects::ObjModel::Error(u"Error in VyxMarkupParser::ParseInternalRepresentation: parser generation failure.");
        return kTextFailure;
    }
    // Target exists only on TextSink, not on the sink interface, so the concrete type is checked.
    // A sink of another type goes back to the generator that made it.
    auto* textSink = dynamic_cast<TextSink*>(sink);
    if (!textSink)
    {
        generator->DestroySink(sink);
        Objects::ObjModel::Error(u"Error in VyxMarkupParser::ParseInternalRepresentation: parser generation failure.");
        return kTextFailure;
    }
    textSink->Target(text);

    // The environment keeps the addresses of these locals, so they are declared before it and
    // outlive it.
    EmptyStyleTable styles;
    TextAmbient ambient;
    TextEnvironment environment;
    environment.SetStyleTable(&styles);
    environment.SetSink(sink);
    environment.SetResolver(nullptr);
    environment.SetCanvasColor(0xFF000000u);
    environment.SetTextAmbient(&ambient);
    environment.ConsumeState(0);

    MTextParser fallback(nullptr);
    IParser* reader = parser ? parser : &fallback;
    const TextString& markup = text->MarkupString();
    const Status parsed = reader->Parse(markup.TextData() ? markup.TextData() : u"", int32_t(markup.Length()),
                                        &environment);
    // Destroying the sink ends a document that is still open, which gives the last paragraph its
    // style. That has to happen before PostProcess reads the lines, or before Unparse clears them.
    generator->DestroySink(sink);
    if (Failed(parsed))
    {
        Unparse(*text);
        Objects::ObjModel::Error(u"Error in VyxMarkupParser::ParseInternalRepresentation: parsing failure.");
        return kTextFailure;
    }
    PostProcess(text);
    text->State(AFullText::kParsed);
    return kTextSuccess;
}

Vyx_Text_Status VyxMarkupParser::ParsePlainText(SingleFullText* text)
{
    if (!text)
        return kTextSuccess;
    // The run is allocated before the text is touched, so running out of memory leaves the text as
    // it was.
    ATextRun* run = new (std::nothrow) ATextRun();
    if (!run)
    {
        Objects::ObjModel::Error(u"Error in VyxMarkupParser::ParsePlainText: out of memory.");
        return kTextOutOfMemory;
    }
    const TextString& markup = text->MarkupString();
    // The run borrows these characters and will not delete them, so the markup buffer must stay in
    // place as long as the run is used.
    run->TextStringStart(const_cast<wchar*>(markup.TextData()));
    run->StringLength(uint32_t(markup.Length()));
    text->SetTextRunList(nullptr);
    text->SetTextRun(run);
    text->State(AFullText::kParsed);
    return kTextSuccess;
}

Vyx_Text_Status VyxMarkupParser::PostProcess(CommonFullText* text)
{
    const int count = text ? text->TextLineCount() : 0;
    if (count == 0)
        return kTextSuccess;
    for (int i = 0; i + 1 < count; ++i)
    {
        TextLine* line = text->GetLine(i);
        const TextLine* next = text->GetLine(i + 1);
        line->EndBreak(next->StartBreak());
        line->ParagraphEnd(next->ParagraphStart());
    }
    text->GetLine(count - 1)->EndBreak(kTextEnd);
    // The text's end ends its last paragraph too (its space after applies).
    if (text->TextParagraphCount() > 0)
        text->GetLine(count - 1)->ParagraphEnd(true);
    text->GetLine(0)->StartBreak(kTextStart);
    return kTextSuccess;
}

} // namespace Vyx::Text
