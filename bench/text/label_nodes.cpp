// Ten thousand labels ("Label 00001 Ø12" and so on, DejaVu Sans, height 3)
// as single-line text nodes in a BSP world: the time of making them (each
// node's style, text and placing matrix, and its add to the world) and of
// their first pipeline pass on the recording device (layout and realization
// of every node, the font caches warm from an earlier set of the same
// labels), and of a later pass that finds every node's items cached. The
// baseline, in the same run, is the same labels made as osgText `Text`
// drawables with a warm font (each made, given its font, size and place,
// and `setText`, which lays the label out and builds its glyph quads). Both
// sides run on one thread, in turn, each on new labels (the last set's
// release is not timed on either side); the figures are the best run of
// each and the median of the runs' ratios of the library's making and first
// pass over osgText's making (target at most 1/3). Both must give every
// label and the same number of drawn glyphs. The OpenGL frame time of the
// realized world is reported as a figure.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/PairedRuns.h"
#include "bench/SameWork.h"
#include "core/bsp/BSPWorld.h"
#include "core/nodes/ItemFlags.h"
#include "core/states/TraversalState.h"
#include "library/GFXToolkit.h"
#include "pipeline/agents/DrawAgent.h"
#include "pipeline/agents/ListOfAgents.h"
#include "pipeline/culling/RealizeBoxAgent.h"
#include "pipeline/agents/SwapAgent.h"
#include "pipeline/traversal/APipeline.h"
#include "platform/devices/cameras/RenderCamera.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/devices/gl/VirtualDeviceGLCore.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/system/Sys.h"
#include "platform/devices/textures/Target.h"
#include "platform/objects/math/SharedMatrix.h"
#include "text/fonts/engine/FontDeviceCache.h"
#include "text/fonts/system/TextSystem.h"
#include "text/nodes/SingleTextNode.h"
#include "text/render/generators/RenderableTextRun.h"
#include "text/render/items/TextRenderItem.h"
#include "text/styles/TextStyle.h"

#if VYX_HAVE_OSG
#include <osgText/Font>
#include <osgText/Text>
#endif

namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;
using Objects::AutoPtr;

constexpr int kLabels = 10000;
constexpr int kColumns = 100;
constexpr float kHeight = 3.0f;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The text of label i (from 1): "Label 00001 Ø12".
std::u16string LabelText(int i)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05d", i);
    std::u16string text = u"Label ";
    for (const char* c = digits; *c; ++c)
        text += char16_t(*c);
    text += u" \u00D812";
    return text;
}

std::string Utf8(const std::u16string& text)
{
    std::string out;
    for (char16_t c : text)
        if (c < 0x80)
            out += char(c);
        else
        {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    return out;
}

// Where label i lies: a grid of 100 columns 40 units apart, rows 5 apart.
vec2<double> LabelPlace(int i)
{
    return {double((i % kColumns) * 40), double((i / kColumns) * 5)};
}

struct Work
{
    int labels = 0;
    int glyphs = 0;
};

// A recording device that keeps no log of its commands, traversed serially.
class QuietDevice : public Devices::RecordingDevice
{
public:
    QuietDevice() : RecordingDevice(u"RecordingDevice", false, 1024, 1024) {}
    void CommandMode(Devices::ECommandMode) override {}
};

// The library's side: the labels in a BSP world, drawn by the standard
// agents under an orthographic camera that sees them all.
class LibraryLabels
{
public:
    explicit LibraryLabels(Devices::AVirtualDevice* device) : mDevice(device)
    {
        mContext = Objects::MakeShared<Devices::ADrawContext>(device).Detach();
        auto* view = new Objects::SharedMatrix(
            Objects::ADevMatrix::LookAtMatrix({2000.0f, 250.0f, -10.0f}, {2000.0f, 250.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
        auto* projection =
            new Objects::SharedMatrix(Objects::ADevMatrix::ComputeOrthoProjection(4100.0f, 4100.0f, 1.0f, 50.0f, true));
        mCamera = Objects::MakeShared<Devices::ARenderCamera>(view, projection);
        mCamera->Activate(*mContext);
    }
    ~LibraryLabels()
    {
        Clear();
        mCamera = nullptr;
        mContext->ReleaseRef();
    }
    void Clear()
    {
        mWorld = nullptr;
        mNodes.clear();
    }
    // New labels in a new world.
    void Make()
    {
        Clear();
        mWorld = Objects::MakeShared<BSPWorld>();
        mNodes.reserve(kLabels);
        Text::TextStyle style;
        style.Typeface = u"DejaVu Sans";
        style.Height = kHeight;
        for (int i = 0; i < kLabels; ++i)
        {
            AutoPtr<Text::SingleTextNode> node(new Text::SingleTextNode());
            node->DefaultTextStyle(style);
            const std::u16string text = LabelText(i + 1);
            node->TextData(text.c_str(), unsigned(text.size()));
            mat4<double> m = {};
            for (int k = 0; k < 4; ++k)
                m.at(k, k) = 1.0;
            const vec2<double> at = LabelPlace(i);
            m.at(3, 0) = at.x;
            m.at(3, 1) = at.y;
            node->WorldMatrix(m, nullptr);
            mWorld->Add(node.Get());
            mNodes.push_back(node);
        }
    }
    // One pass of the standard agents over the world.
    void Pass()
    {
        APipeline pipeline;
        auto* agents = new ListOfAgents();
        agents->Add(new RealizeBoxAgent());
        agents->Add(new SwapAgent());
        agents->Add(new DrawAgent());
        pipeline.Agents(agents);
        Devices::Sys::NextFrameStamp();
        pipeline.Run(*mContext,
                     TraversalState::NewTraversalState(static_cast<Objects::_ListBase<Objects::UString*>*>(nullptr)),
                     mWorld.Get());
    }
    // The realized labels and the glyphs their items draw.
    Work Done() const
    {
        Work work;
        for (const auto& node : mNodes)
        {
            if (!node->TestAll(ItemFlag::FullyRealized) || !node->LodCache())
                continue;
            ++work.labels;
            for (const auto& entry : node->LodCache()->Ladder)
                if (entry->Runs)
                    for (const auto& run : *entry->Runs)
                        for (int i = 0; i < run->Items.Count(); ++i)
                            if (auto* item = static_cast<Text::TextRenderItem*>(
                                    run->Items[i]->GetInterface(Text::TextRenderItem::InterfaceID())))
                                work.glyphs += item->GlyphIndices().Count();
        }
        return work;
    }

private:
    Devices::AVirtualDevice* mDevice;
    Devices::ADrawContext* mContext = nullptr;
    AutoPtr<Devices::ARenderCamera> mCamera;
    AutoPtr<BSPWorld> mWorld;
    std::vector<AutoPtr<Text::SingleTextNode>> mNodes;
};

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

Work gWork[2]; // library, osgText
BenchSupport::PairedTimes gTimes;
double gCachedBest = 1e300;
double gMakeBest = 1e300; // the library's making of its nodes alone
double gPassBest = 1e300; // and its first pass alone
double gFrameBest = -1.0;
bool gMeasured = false;

#if VYX_HAVE_OSG
// The baseline: the labels as osgText drawables, the font read once.
class OsgLabels
{
public:
    bool Start()
    {
        mFont = osgText::readRefFontFile(kFont);
        for (int i = 0; i < kLabels; ++i)
            mTexts.push_back(Utf8(LabelText(i + 1)));
        return mFont.valid();
    }
    void Make()
    {
        mLabels.clear();
        mLabels.reserve(kLabels);
        for (int i = 0; i < kLabels; ++i)
        {
            osg::ref_ptr<osgText::Text> text = new osgText::Text;
            text->setFont(mFont);
            text->setCharacterSize(kHeight);
            const vec2<double> at = LabelPlace(i);
            text->setPosition(osg::Vec3(float(at.x), float(at.y), 0.0f));
            text->setText(mTexts[size_t(i)], osgText::String::ENCODING_UTF8);
            mLabels.push_back(text);
        }
    }
    Work Done() const
    {
        Work work;
        for (const auto& label : mLabels)
        {
            bool any = false;
            for (const auto& entry : label->getTextureGlyphQuadMap())
                for (const auto& glyph : entry.second.getGlyphs())
                    if (glyph && glyph->getGlyphCode() != ' ')
                    {
                        ++work.glyphs;
                        any = true;
                    }
            work.labels += any;
        }
        return work;
    }
    void Clear() { mLabels.clear(); }

private:
    osg::ref_ptr<osgText::Font> mFont;
    std::vector<std::string> mTexts;
    std::vector<osg::ref_ptr<osgText::Text>> mLabels;
};

void BM_LabelNodes(benchmark::State& state)
{
    Devices::Sys::Initialize();
    AutoPtr<QuietDevice> device = Objects::MakeShared<QuietDevice>();
    if (!Text::TextSystem::Instance()->Initialize(device.Get()))
    {
        state.SkipWithError("the text system did not start");
        return;
    }
    {
        LibraryLabels library(device.Get());
        OsgLabels baseline;
        if (!baseline.Start())
        {
            state.SkipWithError("osgText could not read DejaVu Sans");
            return;
        }
        // Warm the font caches of both sides with one set of labels.
        library.Make();
        library.Pass();
        baseline.Make();
        // One run of a side (0 the library, 1 osgText) on new labels: the
        // last set is let go first, untimed.
        auto run = [&](int mode)
        {
            if (mode == 0)
            {
                library.Clear();
                const auto start = std::chrono::steady_clock::now();
                library.Make();
                const auto made = std::chrono::steady_clock::now();
                library.Pass();
                gMakeBest = std::min(gMakeBest, std::chrono::duration<double>(made - start).count());
                gPassBest = std::min(gPassBest, Seconds(made));
                return Seconds(start);
            }
            baseline.Clear();
            const auto start = std::chrono::steady_clock::now();
            baseline.Make();
            return Seconds(start);
        };
        std::vector<double> ratios;
        for (auto _ : state)
        {
            const double mine = run(0);
            const double theirs = run(1);
            gTimes.best[0] = std::min(gTimes.best[0], mine);
            gTimes.best[1] = std::min(gTimes.best[1], theirs);
            ratios.push_back(mine / theirs);
            state.SetIterationTime(mine + theirs);
            // A later pass finds every node's items in its cache.
            const auto start = std::chrono::steady_clock::now();
            library.Pass();
            gCachedBest = std::min(gCachedBest, Seconds(start));
        }
        gTimes.speedup = BenchSupport::Median(ratios);
        gWork[0] = library.Done();
        gWork[1] = baseline.Done();
        gMeasured = true;
        state.counters["ratio"] = gTimes.speedup;
        state.counters["us_per_label"] = gTimes.best[0] * 1e6 / kLabels;
    }
    Text::TextSystem::Release();
    Text::FontDeviceCache::Release();
    device = nullptr;
    Devices::Sys::Shutdown();
}

BENCHMARK(BM_LabelNodes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
#endif

// The realized labels drawn on the OpenGL-core device: the best of a few
// frames, each ended by reading a pixel back (a figure, not a target).
void MeasureFrame()
{
    Devices::Sys::Initialize();
    Devices::VirtualDeviceGLCore* device = Devices::VirtualDeviceGLCore::Create(1024, 1024);
    if (!device)
    {
        Devices::Sys::Shutdown();
        return;
    }
    device->AddRef();
    if (Text::TextSystem::Instance()->Initialize(device))
    {
        LibraryLabels labels(device);
        labels.Make();
        labels.Pass();
        for (int frame = 0; frame < 5; ++frame)
        {
            const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            device->Clear(Devices::eClearAll, clear, 1.0f, 0);
            const auto start = std::chrono::steady_clock::now();
            labels.Pass();
            uint8_t pixel[4];
            device->ReadPixels(device->RenderTarget(0), 0, 0, 1, 1, pixel, 4);
            const double t = Seconds(start);
            gFrameBest = gFrameBest < 0.0 ? t : std::min(gFrameBest, t);
        }
        labels.Clear();
        Text::TextSystem::Release();
    }
    Text::FontDeviceCache::Release();
    device->ReleaseRef();
    Devices::Sys::Shutdown();
}

void Summarize()
{
    if (!gMeasured)
    {
#if !VYX_HAVE_OSG
        std::printf("label nodes: osgText (libopenscenegraph-dev) not found, nothing measured\n");
#endif
        return;
    }
    std::printf("label nodes: making and first pass %.2f us/label (making %.2f, first pass %.2f), cached pass "
                "%.2f us/label, osgText making and setText %.2f us/label (best of each), median ratio %.3f "
                "(target at most 0.333)\n",
                gTimes.best[0] * 1e6 / kLabels, gMakeBest * 1e6 / kLabels, gPassBest * 1e6 / kLabels,
                gCachedBest * 1e6 / kLabels, gTimes.best[1] * 1e6 / kLabels, gTimes.speedup);
    if (gFrameBest >= 0.0)
        std::printf("label nodes: OpenGL frame of the %d labels %.2f ms\n", kLabels, gFrameBest * 1e3);
    BenchSupport::SameWork::Check("labels against osgText",
                                  gWork[0].labels == kLabels && gWork[1].labels == kLabels &&
                                      gWork[0].glyphs == gWork[1].glyphs,
                                  "labels %d and %d of %d, drawn glyphs %d and %d", gWork[0].labels,
                                  gWork[1].labels, kLabels, gWork[0].glyphs, gWork[1].glyphs);
}
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Graphics::GFXToolkit::Initialize();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gMeasured)
        MeasureFrame();
    Summarize();
    Graphics::APipeline::Terminate();
    Graphics::GFXToolkit::Shutdown();
    return BenchSupport::SameWork::Report();
}
