#include <gtest/gtest.h>

#include "hiddenline/depthmap/DepthMapHiddenLine.h"
#include "platform/devices/drawing/DrawContext.h"
#include "platform/objects/model/AutoPtr.h"

namespace
{
using namespace Vyx;
using namespace Vyx::Graphics;

Objects::AutoPtr<Devices::ADrawContext> Context(int w, int h)
{
    Objects::AutoPtr<Devices::ADrawContext> dc = Objects::MakeShared<Devices::ADrawContext>();
    dc->ViewportSize(w, h);
    return dc;
}

TEST(DepthMapHiddenLine, TheLongerSideGetsTheSizeAndAnEmptyViewportIsRefused)
{
    struct Case
    {
        int w, h, size, mapW, mapH;
        bool ok;
    };
    const Case cases[] = {{400, 200, 2048, 2048, 1024, true}, {300, 300, 2048, 2048, 2048, true},
                          {100, 400, 64, 16, 64, true},       {0, 200, 64, 0, 0, false},
                          {200, 0, 64, 0, 0, false},          {200, 200, 0, 0, 0, false}};
    for (const Case& c : cases)
    {
        auto dc = Context(c.w, c.h);
        DepthMapHiddenLine engine(dc.Get(), c.size);
        EXPECT_EQ(engine.getXSize(), c.mapW);
        EXPECT_EQ(engine.getYSize(), c.mapH);
        EXPECT_EQ(engine.Initialize(), c.ok);
    }
}

TEST(DepthMapHiddenLine, TheNearestSurfaceIsKeptAndEqualDepthsLandInFront)
{
    auto dc = Context(4, 4);
    DepthMapHiddenLine engine(dc.Get(), 4);
    ASSERT_TRUE(engine.Initialize());
    // Line writes keep the nearest depth and its object.
    auto insert = [&](float z, intptr_t object)
    {
        engine.setLineObject(reinterpret_cast<void*>(object));
        engine.setDrawingActive(true);
        engine.add({-0.75, -0.25, z}, {-0.25, -0.25, z});
    };
    EXPECT_EQ(engine.depthAt(1, 1), 1.0f);
    EXPECT_EQ(engine.objectAt(1, 1), nullptr);
    insert(0.5f, 1);
    insert(0.3f, 2);
    insert(0.7f, 3); // behind: dropped
    EXPECT_EQ(engine.depthAt(1, 1), 0.3f);
    EXPECT_EQ(engine.objectAt(1, 1), reinterpret_cast<void*>(2));
    insert(0.3f, 5); // equal to the nearest: in front of it
    EXPECT_EQ(engine.depthAt(1, 1), 0.3f);
    EXPECT_EQ(engine.objectAt(1, 1), reinterpret_cast<void*>(5));
    // A new run starts empty.
    ASSERT_TRUE(engine.Initialize());
    EXPECT_EQ(engine.depthAt(1, 1), 1.0f);
    EXPECT_EQ(engine.objectAt(1, 1), nullptr);
}

// Emitted pieces of a test scan.
struct Pieces
{
    std::vector<std::pair<HLR::Point, HLR::Point>> list;
    static void Emit(void* self, const HLR::Point& a, const HLR::Point& b)
    {
        static_cast<Pieces*>(self)->list.push_back({a, b});
    }
};

TEST(DepthMapHiddenLine, HiddenStreaksShorterThanTheCoherenceDoNotCut)
{
    for (int hidden : {2, 3, 12})
    {
        auto dc = Context(32, 1);
        DepthMapHiddenLine engine(dc.Get(), 32);
        ASSERT_TRUE(engine.Initialize());
        engine.FragCoherence(3);
        ASSERT_EQ(engine.getYSize(), 1);
        // A cover nearer than the line over `hidden` samples in the middle.
        for (int x = 14; x < 14 + hidden; ++x)
            engine.setSample(x, 0, 0.1f, 0.0f, 0.0f, reinterpret_cast<void*>(9));
        Pieces pieces;
        engine.collector().SetEmit(&Pieces::Emit, &pieces);
        engine.add({-1.0, 0.0, 0.5}, {1.0, 0.0, 0.5});
        engine.flush();
        SCOPED_TRACE(hidden);
        if (hidden < 3)
        {
            ASSERT_EQ(pieces.list.size(), 1u);
        }
        else
        {
            ASSERT_EQ(pieces.list.size(), 2u);
            // The cut lies at the cover's first and last sample, within a sample.
            const double sample = 2.0 / 32.0;
            EXPECT_NEAR(pieces.list[0].second.x, -1.0 + 14 * sample, sample);
            EXPECT_NEAR(pieces.list[1].first.x, -1.0 + (14 + hidden) * sample, sample);
        }
    }
}

TEST(DepthMapHiddenLine, AReversedScanCutsAtTheSamePlaces)
{
    std::vector<double> cuts[2];
    for (int reversed = 0; reversed < 2; ++reversed)
    {
        auto dc = Context(32, 1);
        DepthMapHiddenLine engine(dc.Get(), 32);
        ASSERT_TRUE(engine.Initialize());
        for (int x = 10; x < 20; ++x)
            engine.setSample(x, 0, 0.1f, 0.0f, 0.0f, nullptr);
        Pieces pieces;
        engine.collector().SetEmit(&Pieces::Emit, &pieces);
        if (reversed)
            engine.add({1.0, 0.0, 0.5}, {-1.0, 0.0, 0.5});
        else
            engine.add({-1.0, 0.0, 0.5}, {1.0, 0.0, 0.5});
        engine.flush();
        ASSERT_EQ(pieces.list.size(), 2u);
        for (auto& p : pieces.list)
        {
            cuts[reversed].push_back(std::min(p.first.x, p.second.x));
            cuts[reversed].push_back(std::max(p.first.x, p.second.x));
        }
        std::sort(cuts[reversed].begin(), cuts[reversed].end());
    }
    for (size_t k = 0; k < 4; ++k)
        EXPECT_NEAR(cuts[0][k], cuts[1][k], 2.0 / 32.0 + 1e-9);
}

// Visible pieces as short as two samples between hidden runs are kept at the
// default coherence, cut where they start and end.
TEST(DepthMapHiddenLine, ShortVisiblePiecesAreKeptAtTheDefaults)
{
    for (int gap : {2, 3, 4, 6})
    {
        SCOPED_TRACE(gap);
        auto dc = Context(32, 1);
        DepthMapHiddenLine engine(dc.Get(), 32);
        ASSERT_TRUE(engine.Initialize());
        for (int x = 0; x < 32; ++x)
            if (x < 14 || x >= 14 + gap)
                engine.setSample(x, 0, 0.1f, 0.0f, 0.0f, nullptr);
        Pieces pieces;
        engine.collector().SetEmit(&Pieces::Emit, &pieces);
        engine.add({-1.0, 0.0, 0.5}, {1.0, 0.0, 0.5});
        engine.flush();
        ASSERT_EQ(pieces.list.size(), 1u);
        const double sample = 2.0 / 32.0;
        EXPECT_NEAR(pieces.list[0].first.x, -1.0 + 14 * sample, 0.5 * sample);
        EXPECT_NEAR(pieces.list[0].second.x, -1.0 + (14 + gap) * sample, 0.5 * sample);
    }
}

// A line lying on a tilted face is judged against the face's plane carried
// to the line, not against the depth at the sample's centre: a face's own
// edge is visible however steep the face, and a line a little behind the
// plane is hidden.
TEST(DepthMapHiddenLine, ALineIsJudgedAgainstTheNearestSurfacesPlane)
{
    for (float behind : {0.0f, 0.02f})
    {
        SCOPED_TRACE(behind);
        auto dc = Context(32, 32);
        DepthMapHiddenLine engine(dc.Get(), 32);
        ASSERT_TRUE(engine.Initialize());
        // A plane z = 0.3 + 0.01 (X - 16) in samples over the left half.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 16; ++x)
                engine.setSample(x, y, 0.3f + 0.01f * (float(x) + 0.5f - 16.0f), 0.01f, 0.0f, nullptr);
        // The segment runs over column 15 (at X = 32 x 15 / 31, where the
        // scan takes that column alone), on the plane or behind it.
        const double X = 32.0 * 15.0 / 31.0;
        const double x = X / 16.0 - 1.0;
        const double z = 0.3 + 0.01 * (X - 16.0) + behind;
        Pieces pieces;
        engine.collector().SetEmit(&Pieces::Emit, &pieces);
        engine.add({x, -0.9, z}, {x, 0.9, z});
        engine.flush();
        EXPECT_EQ(pieces.list.size(), behind == 0.0f ? 1u : 0u);
    }
}
} // namespace
