// Making the render items of a laid-out page: the layout benchmark's page
// (bench/text/TextPage.h) parsed from markup, laid out and turned into
// texture-text items (one per atlas page per run) with the glyph atlas warm.
// The baseline, in the same run, is osgText's `setText` of the same
// paragraphs with word wrap at the same width, which lays the glyphs out and
// builds their textured quads. Both run in turn, page for page, after
// unmeasured pages; the figures are the best page of each and the median of
// the pages' ratios (target at most 0.2). Both must give the same number of
// lines and of drawn glyphs.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "bench/text/TextPage.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/system/Sys.h"
#include "platform/objects/math/ADevMatrix.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/fulltext/CommonFullText.h"
#include "text/layout/LayoutManager.h"
#include "text/markup/VyxMarkupParser.h"
#include "text/nodes/GenericTextNode.h"
#include "text/render/generators/RenderableGeneratorFacade.h"
#include "text/render/items/TextRenderItem.h"

#if VYX_HAVE_OSG
#include <osgText/Font>
#include <osgText/Text>
#endif

namespace
{
using namespace Vyx;
using namespace Vyx::Text;
using namespace BenchText;

struct Work
{
    int lines = 0;
    int glyphs = 0;
    int items = 0;
};

Work gWork[2]; // library, osgText
BenchSupport::PairedTimes gTimes;
double gBestItems = 0.0;
bool gMeasured = false;

// The library's side: markup to laid-out lines to texture-text items, on one
// text parsed anew each page, through one facade (the atlas stays warm).
class LibraryPage
{
public:
    bool Start()
    {
        Devices::Sys::Initialize();
        mDevice = Devices::VirtualDeviceGLCore::Create(64, 64);
        if (!mDevice)
            return false;
        mDevice->AddRef();
        if (!TextSystem::Instance()->Initialize(mDevice))
            return false;
        mStarted = true;
        mContext = Objects::MakeShared<Devices::ADrawContext>(mDevice).Detach();
        const std::u16string markup = Markup();
        mNode = new GenericTextNode();
        mText = new CommonFullText(TextString(markup.c_str(), int(markup.size())), Objects::ADevMatrix(),
                                   vec2<float>{kWidth, 1e6f});
        mNode->InternalRepresentation(mText); // the node owns the text from here
        TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = kHeight;
        if (mText->DefaultTextStyle(style) != kTextSuccess)
            return false;
        mFacade = std::make_unique<RenderableGeneratorFacade>(*mContext, mNode.Get());
        return mFacade->Initialize(0) == 1;
    }
    ~LibraryPage()
    {
        mFacade.reset();
        mNode = nullptr;
        mText = nullptr;
        if (mContext)
            mContext->ReleaseRef();
        if (mStarted)
            TextSystem::Release();
        FontDeviceCache::Release();
        if (mDevice)
            mDevice->ReleaseRef();
        Devices::Sys::Shutdown();
    }
    bool Run()
    {
        if (VyxMarkupParser::ParseInternalRepresentation(mText, nullptr) != kTextSuccess ||
            LayoutManager::Instance()->VisualConformation(mText, true) != kTextSuccess)
            return false;
        LodRenderableTextRun target;
        const auto start = std::chrono::steady_clock::now();
        if (mFacade->GenerateRenderable(mText, 0, 0, 1.0f, &target, nullptr) != 1 || !target.Runs)
            return false;
        mBestItems = std::min(mBestItems,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        mWork = Work();
        mWork.lines = mText->TextLineCount();
        for (const auto& run : *target.Runs)
            for (int i = 0; i < run->Items.Count(); ++i)
            {
                ++mWork.items;
                if (auto* item = static_cast<TextRenderItem*>(
                        run->Items[i]->GetInterface(TextRenderItem::InterfaceID())))
                    mWork.glyphs += item->GlyphIndices().Count();
            }
        benchmark::DoNotOptimize(mWork);
        return mWork.items > 0;
    }
    const Work& Done() const { return mWork; }
    // The best time of the items alone, after their page's layout.
    double BestItems() const { return mBestItems; }

private:
    double mBestItems = 1e300;
    bool mStarted = false;
    Devices::VirtualDeviceGLCore* mDevice = nullptr;
    Devices::ADrawContext* mContext = nullptr;
    Objects::AutoPtr<GenericTextNode> mNode;
    CommonFullText* mText = nullptr; // owned by the node
    std::unique_ptr<RenderableGeneratorFacade> mFacade;
    Work mWork;
};

#if VYX_HAVE_OSG
// The baseline: osgText lays the paragraphs out with word wrap at the same
// width and builds its glyph quads, on one text node set anew each page.
class OsgPage
{
public:
    bool Start()
    {
        mFont = osgText::readRefFontFile(kFont);
        if (!mFont)
            return false;
        for (const std::u16string& p : Paragraphs())
        {
            if (!mPage.empty())
                mPage += '\n';
            for (char16_t c : p)
                mPage += char(c); // the prose is ASCII
        }
        mText = new osgText::Text;
        mText->setFont(mFont);
        mText->setCharacterSize(kHeight);
        mText->setMaximumWidth(kWidth);
        return true;
    }
    bool Run()
    {
        mText->setText(std::string()); // drops the previous layout
        mText->setText(mPage);
        mWork = Work();
        mWork.lines = int(mText->getLineCount());
        // osgText keeps a quad for a space too; the library draws none.
        for (const auto& entry : mText->getTextureGlyphQuadMap())
            for (const auto& glyph : entry.second.getGlyphs())
                mWork.glyphs += glyph && glyph->getGlyphCode() != ' ';
        mWork.items = int(mText->getTextureGlyphQuadMap().size());
        benchmark::DoNotOptimize(mWork);
        return mWork.glyphs > 0;
    }
    const Work& Done() const { return mWork; }

private:
    osg::ref_ptr<osgText::Font> mFont;
    osg::ref_ptr<osgText::Text> mText;
    std::string mPage;
    Work mWork;
};

void BM_PageItems(benchmark::State& state)
{
    LibraryPage library;
    OsgPage baseline;
    if (!library.Start() || !baseline.Start())
    {
        state.SkipWithError("the OpenGL device, the text system or the font did not start");
        return;
    }
    auto run = [&](int mode)
    {
        const bool ok = mode == 0 ? library.Run() : baseline.Run();
        if (!ok)
            state.SkipWithError("making the page's items failed");
        return ok;
    };
    BenchSupport::PairedTimes times;
    if (!BenchSupport::MeasurePairs(state, 20, false, run, times))
        return;
    gWork[0] = library.Done();
    gWork[1] = baseline.Done();
    gTimes = times;
    gBestItems = library.BestItems();
    gMeasured = true;
    state.counters["lines"] = double(gWork[0].lines);
    state.counters["glyphs"] = double(gWork[0].glyphs);
    state.counters["ratio"] = times.speedup;
}

BENCHMARK(BM_PageItems)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
#endif

void Summarize()
{
    if (!gMeasured)
    {
#if !VYX_HAVE_OSG
        std::printf("page items: osgText (libopenscenegraph-dev) not found, nothing measured\n");
#endif
        return;
    }
    std::printf("page items: library %.3f ms/page (of which the items %.3f ms), osgText setText %.3f ms/page "
                "(best of each), median ratio %.3f (target at most 0.2)\n",
                gTimes.best[0] * 1e3, gBestItems * 1e3, gTimes.best[1] * 1e3, gTimes.speedup);
    BenchSupport::SameWork::Check("page items against osgText",
                                  gWork[0].lines == gWork[1].lines && gWork[0].glyphs == gWork[1].glyphs,
                                  "lines %d and %d, drawn glyphs %d and %d (library items %d, osgText textures %d)",
                                  gWork[0].lines, gWork[1].lines, gWork[0].glyphs, gWork[1].glyphs, gWork[0].items,
                                  gWork[1].items);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Summarize();
    return BenchSupport::SameWork::Report();
}
