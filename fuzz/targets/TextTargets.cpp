// Multi-line-text markup, read as UTF-8 into the rich-text model. Every run
// the parser hands over is read through (text, style, location, transform),
// and the parse must answer the way it told the sink: a refused parse has
// abandoned with a status code, an accepted one has not.

#include <cstdio>
#include <string>

#include "fuzz/FuzzTarget.h"
#include "platform/os/OS.h"
#include "platform/objects/math/ADevMatrix.h"
#include "platform/objects/model/ErrorReport.h"
#include "platform/objects/model/ObjModel.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/model/ATextRun.h"
#include "text/model/TextLine.h"
#include "text/mtext/MTextGenerator.h"
#include "text/mtext/MTextParser.h"
#include "text/richtext/Elements.h"
#include "text/richtext/Interfaces.h"
#include "text/styles/TextStyleCache.h"

namespace Vyx::Fuzz
{
namespace
{
using namespace RichText::Plexa;

// Reads every run it receives, so that a run pointing outside its markup shows.
class ReadingSink final : public ISink
{
public:
    int32_t State() const override { return mState; }
    Status BeginDocument() override
    {
        ++begins;
        mState = 1;
        return kOk;
    }
    Status Receive(ITextRun& run) override
    {
        if (run.Text() && run.TextLength() > 0)
            characters += std::u16string(run.Text(), size_t(run.TextLength())).size();
        for (Particle* p = run.Location()->First(); p; p = p->Next())
            kinds += p->Kind();
        for (Particle* p = run.StyleChange()->FirstChange(); p; p = p->Next())
            kinds += p->Kind();
        for (Particle* p = run.StyleChange()->Description().First(); p; p = p->Next())
            kinds += p->Kind();
        kinds += run.Transform()->InForce().KindMask() + uint32_t(run.Structure()->Depth());
        ++runs;
        return kOk;
    }
    Status Abandon(const IAbandonment& a) override
    {
        abandoned = a.Code();
        if (auto* e = dynamic_cast<const AbandonmentElement*>(&a))
            characters += std::u16string(e->mLine, size_t(e->mLineLength)).size();
        mState = 2;
        return kOk;
    }
    Status EndDocument() override
    {
        ++ends;
        mState = 0;
        return kOk;
    }
    IGenerator* Generator() const override { return nullptr; }

    Status abandoned = 0;
    int begins = 0, ends = 0, runs = 0;
    size_t characters = 0;
    uint32_t kinds = 0;

private:
    int32_t mState = 0;
};

class Environment final : public IEnvironment
{
public:
    explicit Environment(ISink* sink) : mSink(sink) {}
    IStyleDescription* AmbientStyle() override { return nullptr; }
    ITransform* AmbientTransform() override { return nullptr; }
    IStyleTable* StyleDictionary() override { return &mTable; }
    ISink* Sink() override { return mSink; }
    IReferenceResolver* References() override { return nullptr; }
    Color CanvasColor() override { return 0xFFFFFFFF; }

private:
    ISink* mSink;
    EmptyStyleTable mTable;
};
} // namespace

bool ReadMTextMarkup(const uint8_t* data, size_t size, std::string& reason)
{
    const std::u16string markup =
        OS::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    ReadingSink sink;
    Environment environment(&sink);
    Text::MTextParser parser(&Text::MTextGenerator::Instance());
    const Status status = parser.Parse(markup.data(), int32_t(markup.size()), &environment);
    if (sink.begins != 1 || sink.ends != 1)
        Fault("mtext markup: the document was not begun and ended once");
    if (status == kOk)
    {
        if (sink.abandoned != 0)
            Fault("mtext markup: an accepted parse abandoned its markup");
        return true;
    }
    if (sink.abandoned == 0)
        Fault("mtext markup: a refused parse told the sink no reason");
    char text[64];
    std::snprintf(text, sizeof text, "abandoned with status 0x%08X", unsigned(sink.abandoned));
    reason = text;
    return false;
}
} // namespace Vyx::Fuzz

// Multi-line-text markup built into a full text by the markup bridge and laid
// out in a column 300 wide. A refused parse must have reported; an accepted
// one is laid out, and the lines must then hold every character of the runs,
// in order, each run once. A layout that reports an error must fail.
namespace Vyx::Fuzz
{
namespace
{
// The errors reported while a layout runs, each handed on to the sink that
// was installed before.
int gLayoutErrors = 0;
Objects::ObjModel::ReportSink gOuterSink = nullptr;

void CountLayoutError(const Objects::ErrorReport& report, void* context)
{
    if (!report.isWarning)
        ++gLayoutErrors;
    if (gOuterSink)
        gOuterSink(report, context);
}

// The layout steps of an accepted parse, with the errors they reported.
bool LayOut(Text::CommonFullText& text, int& errors)
{
    gLayoutErrors = 0;
    gOuterSink = Objects::ObjModel::SetReportSink(&CountLayoutError, nullptr);
    const bool laidOut = Text::LayoutManager::Instance()->VisualConformation(&text, false) == Text::kTextSuccess &&
                         Text::LayoutManager::Instance()->GenerateAbsolutePositionsForTextRun(&text) ==
                             Text::kTextSuccess;
    Objects::ObjModel::SetReportSink(gOuterSink, nullptr);
    gOuterSink = nullptr;
    errors = gLayoutErrors;
    return laidOut;
}

// The text system keeps every style a text asked for, with its font device
// and metrics, for as long as it runs: a host's texts come back to their few
// styles, while nearly every fuzzed input brings sizes never seen before. So
// the target starts the system afresh once it holds this many styles, and a
// campaign's hours measure the layout, not the age of the process.
constexpr int kStylesBeforeRestart = 16384;

bool StartTextSystem()
{
    static bool started = false;
    Text::TextSystem* system = Text::TextSystem::Instance();
    if (started && Text::TextStyleCache::Instance()->Count() > kStylesBeforeRestart)
    {
        if (!system->ShutDown())
            Fault("markup layout: the text system did not shut down");
        started = false;
    }
    if (!started)
        started = system->Initialize(nullptr);
    return started;
}
} // namespace

bool LayOutMarkup(const uint8_t* data, size_t size, std::string& reason)
{
    if (!StartTextSystem())
        Fault("markup layout: the text system did not start");
    const std::u16string markup =
        OS::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
    Text::CommonFullText text(Text::TextString(markup.c_str(), int(markup.size())), Objects::ADevMatrix(),
                              vec2<float>{300.0f, 1e6f});
    Text::TextStyle style;
    style.Typeface = u"DejaVu Sans";
    style.Height = 12.0f;
    text.DefaultTextStyle(style);
    if (Text::VyxMarkupParser::ParseInternalRepresentation(&text, nullptr) != Text::kTextSuccess)
    {
        if (text.State() != Text::AFullText::kNotParsed || text.BeginTextRun() || text.TextLineCount() != 0)
            Fault("markup layout: a refused parse left runs or lines");
        return false;
    }
    int errors = 0;
    if (!LayOut(text, errors))
    {
        reason = "the layout refused the text";
        return false;
    }
    if (errors > 0)
        Fault("markup layout: the layout answered success over a reported error");
    // Lines follow each other through the run chain.
    const Text::ATextRun* expected = text.BeginTextRun();
    for (int i = 0; i < text.TextLineCount(); ++i)
    {
        const Text::TextSpan& span = text.GetLine(i)->Span();
        if (!span.StartRun)
            continue;
        if (span.StartRun != expected)
            Fault("markup layout: a line does not start where the previous one ended");
        for (const Text::ATextRun* r = span.StartRun;; r = r->NextTextRun())
        {
            if (!r)
                Fault("markup layout: a line's span leaves the run chain");
            if (r->ParentLine() != text.GetLine(i))
                Fault("markup layout: a run does not know its line");
            if (r == span.EndRun)
            {
                expected = r->NextTextRun();
                break;
            }
        }
    }
    return true;
}
} // namespace Vyx::Fuzz
