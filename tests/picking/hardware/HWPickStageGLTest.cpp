/*
 * Runs the hardware pick stage on a real OpenGL device and checks the pixels it reads, the ids
 * drawn into them and the hits made from them. Tests place geometry at window pixels, pick with a
 * region and a selection context, and compare the stage's box, record grid, pick buffer or hit
 * list. Ids start at 0 and stand for items, instances or primitives depending on the level; a
 * record covers the ids from firstId up to, but not including, endId. When the ids run out,
 * numbering starts again and a second pass tells the records apart.
 */
#include <array>
#include <set>
#include <tuple>
#include <type_traits>

#include "picking/GFXFacetIntersection.h"
#include "picking/GFXItemIntersection.h"
#include "picking/hardware/HWSelectionEffect.h"
#include "picking/hardware/HWSelectionEffectInstance.h"
#include "platform/devices/effects/SymbolSetEffectInstance.h"
#include "platform/devices/meshes/SymbolSet.h"
#include "platform/devices/selection/PointRegion.h"
#include "platform/devices/selection/SphereRegion.h"
#include "platform/devices/textures/SimpleTexture.h"
#include "platform/devices/textures/TextureInstance.h"
#include "tests/picking/hardware/HWPickGLSupport.h"

namespace HWPickTests
{
TEST_F(HWPickGLTest, ARectangleInTheWindowReadsItsPixelBoxAndHitsTheItemsUnderIt)
{
    PickScene scene;
    // Overlaps the rectangle in its lower right corner only, from x = 25 and y = 35, so a partial
    // overlap has to be enough for a hit. The other quad lies far away.
    GeometryNode* under = scene.Quad(25, 35, 60, 70);
    scene.Quad(200, 200, 240, 240);
    AutoPtr<RectangleRegion> region(new RectangleRegion({10.7f, 20.2f}, {30.9f, 40.5f}));
    SelectionContext context;
    Pick(scene, *region, context);

    const HWPickBufferStage::Box box = stage->RegionBox();
    // The corners are rounded down to pixels: 10.7 gives 10 and 20.2 gives 20. The pixels of the
    // far corner, 30 and 40, still count, so the box ends at 31 and 41 and is 21 pixels wide and
    // high.
    EXPECT_EQ(box.x0, 10);
    EXPECT_EQ(box.y0, 20);
    EXPECT_EQ(box.x1 - box.x0, 21);
    EXPECT_EQ(box.y1 - box.y0, 21);
    // The camera is the caller's; the caller's rectangle is as it was.
    EXPECT_EQ(stage->Arguments()[Vyx::Graphics::StageNames::Camera()]->AsCamera(), camera.Get());
    EXPECT_EQ(region->Min().x, 10.7f);
    EXPECT_EQ(region->Max().y, 40.5f);
    // The target has the size of the window, not that of the region's box.
    ASSERT_NE(stage->PickTarget(), nullptr);
    EXPECT_EQ(stage->PickTarget()->Width(), kWidth);
    EXPECT_EQ(stage->PickTarget()->Height(), kHeight);
    EXPECT_EQ(stage->PickTarget()->Format(), Objects::EFORMAT_B8G8R8A8_UNORM);

    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), under);
    EXPECT_EQ(items[0]->HitItem(), under->RenderItem());
    EXPECT_EQ(stage->PickBuffer(), nullptr) << "kept only when asked for";
}
} // namespace HWPickTests

namespace HWPickTests
{
namespace
{
// Ten triangles in a row, each in its own 10-pixel cell from x = 300.
std::vector<float> TenTriangles()
{
    std::vector<float> xyz;
    for (int k = 0; k < 10; ++k)
    {
        // Triangles are 10 pixels wide and start 12 apart, which leaves a gap of two between
        // neighbours. Triangle 3 starts at 336.
        const float x = 300.0f + 12.0f * k;
        for (float v :
             {WorldX(x), WorldY(100), 0.0f, WorldX(x + 10), WorldY(100), 0.0f, WorldX(x), WorldY(110), 0.0f})
            xyz.push_back(v);
    }
    return xyz;
}
} // namespace

// By-primitive level: an item of 4 points takes ids 0 to 3, the next item of
// 10 triangles ids 4 to 13; a point on its triangle 3 gives one facet hit.
TEST_F(HWPickGLTest, ByPrimitiveLevelNumbersPrimitivesAcrossItemsAndHitsOneFacet)
{
    PickScene scene;
    // The points lie within the pick point's aperture, so that region
    // culling keeps their item, but off the pixel read.
    scene.Add(
        Mesh(Objects::EPRIMITIVE_POINTLIST, {WorldX(336), WorldY(100), 0, WorldX(337), WorldY(100), 0,
                                             WorldX(340), WorldY(100), 0, WorldX(341), WorldY(100), 0}));
    GeometryNode* tri = scene.Add(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, TenTriangles()));
    AutoPtr<PointRegion> point(new PointRegion());
    point->WindowSize({float(kWidth), float(kHeight)});
    // This is (338.5, 102.5), which is 2.5 pixels right of and below the square corner of triangle
    // 3 at (336, 100). The legs are 10 long, so the point is well inside.
    point->WindowPoint({300.0f + 12.0f * 3 + 2.5f, 102.5f});
    SelectionContext context;
    context.level = eLevelByPrimitive;
    Pick(scene, *point, context);

    HWSelectionRecordGrid* grid = stage->RecordGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->Count(), 2);
    // The first record ends after the ids 0 to 3 of the four points. The second starts there and
    // ends at 14 after ten triangles.
    EXPECT_EQ(grid->Record(0).endId, 4);
    // The query asks for primitives in general, and each record takes the level that fits its own
    // geometry: vertex for points, face for triangles.
    EXPECT_EQ(grid->Record(0).level, eLevelVertex);
    EXPECT_EQ(grid->Record(1).endId, 14);
    EXPECT_EQ(grid->Record(1).firstId, 4);
    EXPECT_EQ(grid->Record(1).level, eLevelFace);
    auto facets = Hits<FacetIntersection>();
    // Counts hits of any kind, which also proves that the nearby points gave no vertex hit.
    ASSERT_EQ(hits.Count(), 1);
    ASSERT_EQ(facets.size(), 1u);
    // The index within the item is the id read minus the record's firstId: 7 - 4 = 3.
    EXPECT_EQ(facets[0]->FacetIndex(), 3);
    EXPECT_EQ(facets[0]->HitItem(), tri->RenderItem());
    EXPECT_EQ(reinterpret_cast<intptr_t>(facets[0]->HitID()), 7) << "the raw id: 4 + 3";
}
} // namespace HWPickTests

namespace HWPickTests
{
// Window mode keeps only items wholly inside the region, for every closed kind.
TEST_F(HWPickGLTest, WindowModeDropsItemsCrossingTheOutline)
{
    // The four regions share the box from 100 to 200 in both directions, so one set of quads
    // serves them all.
    AutoPtr<RectangleRegion> rectangle(new RectangleRegion({100.0f, 100.0f}, {200.0f, 200.0f}));
    AutoPtr<PolygonRegion> polygon(new PolygonRegion());
    AutoPtr<LassoRegion> lasso(new LassoRegion());
    for (vec2<float> p :
         {vec2<float>{100, 100}, vec2<float>{200, 100}, vec2<float>{200, 200}, vec2<float>{100, 200}})
    {
        polygon->AddPoint(p);
        lasso->AddVertex(p);
    }
    // The polygon gets its first point a second time as its last; the lasso takes the four corners
    // as they are.
    polygon->AddPoint({100, 100});
    AutoPtr<CircleRegion> circle(new CircleRegion({150.0f, 150.0f}, 50.0f));
    ISelectionRegion* regions[] = {rectangle.Get(), polygon.Get(), lasso.Get(), circle.Get()};
    for (ISelectionRegion* region : regions)
    {
        SCOPED_TRACE(region->RegionType());
        // The list is shared by the turns of the loop, so each turn starts from an empty one.
        hits.Clear();
        PickScene scene;
        // Also inside the circle: its corners are about 14 pixels from the centre, against a
        // radius of 50.
        GeometryNode* inside = scene.Quad(140, 140, 160, 160);
        // Leaves the region at x = 200, on the right side, which the circle also reaches near y =
        // 150.
        GeometryNode* crossing = scene.Quad(190, 145, 240, 155);
        // Only on the region's last row, reaching out to the right on it.
        GeometryNode* lastRow = scene.Quad(150, 199, 260, 200);
        SelectionContext context;
        context.mode = Devices::eSelectWindow;
        Pick(scene, *region, context);
        auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->HitRenderNode(), inside);
        (void)crossing;
        (void)lastRow;

        // Crossing mode hits all three.
        hits.Clear();
        // A new context has the crossing mode by default, where touching the region is enough.
        SelectionContext crossingContext;
        Pick(scene, *region, crossingContext);
        EXPECT_EQ(Hits<Vyx::Graphics::GFXItemIntersection>().size(), 3u);
    }
}

// With the id limit lowered, the items past it are numbered again from 0 and a
// second pass tells the records apart; every triangle is still found, also
// those of the item at which the numbering restarted and those of the
// instances of an instanced item.
TEST_F(HWPickGLTest, TheSecondPassNamesEveryPrimitiveAfterTheIdsRanOut)
{
    // Three quads use up six ids, and the six of the instanced item no longer fit below 8, so
    // numbering has to restart before the scene is done. TearDown puts the limit back.
    HWPickAgent::IdLimit(8);
    PickScene scene;
    std::vector<GeometryNode*> quads;
    for (int k = 0; k < 3; ++k)
        quads.push_back(scene.Quad(50.0f + 30.0f * k, 50, 70.0f + 30.0f * k, 70));
    // Three instances of a 2-triangle quad, moved 30 pixels apart.
    AVertexFormat layout;
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    // The offsets 0, 30 and 60 put the instances at x = 140, 170 and 200, clear of the quads on
    // both sides.
    const float data[24] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 30, 0, 0, 0, 1, 1, 1, 1, 60, 0, 0, 0};
    records.AddVertices(3, data);
    auto* quadMesh =
        static_cast<SimpleMesh*>(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, QuadXYZ(140, 50, 160, 70)));
    GeometryNode* instanced = scene.Add(
        new InstancedMesh(Objects::EPRIMITIVE_TRIANGLELIST, quadMesh->VertexBuffer(), nullptr,
                          new ScaleAndOffsetInstanceBuffer(records.ToVertexBuffer(sDevice, 0, 0, 4, true))));
    // Takes charge of the plain mesh made above, so that it lives as long as the instanced mesh's
    // use of its vertex buffer here and is released at the end.
    AutoPtr<IRenderGeom> keep(quadMesh);
    GeometryNode* last = scene.Quad(260, 50, 280, 70);

    // Covers all the geometry, so a triangle absent from the hits has been lost and not merely
    // missed.
    AutoPtr<RectangleRegion> region(new RectangleRegion({40.0f, 40.0f}, {300.0f, 80.0f}));
    SelectionContext context;
    context.level = eLevelFace;
    context.keepPickBuffer = true;
    Pick(scene, *region, context);

    EXPECT_TRUE(stage->OverflowFlag());
    // Kept because the context asked for it. The second buffer inside exists only if the overflow
    // pass has run.
    ASSERT_NE(stage->PickBuffer(), nullptr);
    EXPECT_NE(stage->PickBuffer()->OverflowPickBuffer(), nullptr);
    HWSelectionRecordGrid* grid = stage->RecordGrid();
    // Three quads, three instances and the last quad make seven records.
    ASSERT_EQ(grid->Count(), 7);
    // Every record holds two ids below the limit.
    for (int r = 0; r < grid->Count(); ++r)
    {
        EXPECT_EQ(grid->Record(r).endId - grid->Record(r).firstId, 2) << r;
        EXPECT_LE(grid->Record(r).endId, 8) << r;
    }
    auto facets = Hits<FacetIntersection>();
    // Seven records with two triangles each.
    ASSERT_EQ(facets.size(), 14u);
    // Hits are compared without regard to order. The third element is always 0, so the three
    // instances fall on the same two entries of their item; that none of them is lost follows from
    // the count of 14.
    std::set<std::tuple<IRenderItem*, int, int>> found;
    for (FacetIntersection* f : facets)
    {
        // The static cast relies on the interface look-up for the same id, and a null answer stops
        // the test.
        auto* gfx = static_cast<Vyx::Graphics::GFXFacetIntersection*>(
            f->GetInterface(Vyx::Graphics::GFXFacetIntersection::InterfaceID()));
        ASSERT_NE(gfx, nullptr);
        found.insert({f->HitItem(), f->FacetIndex(), 0});
    }
    for (GeometryNode* q : quads)
        for (int t = 0; t < 2; ++t)
            EXPECT_TRUE(found.count({q->RenderItem(), t, 0})) << t;
    for (int t = 0; t < 2; ++t)
    {
        EXPECT_TRUE(found.count({last->RenderItem(), t, 0}));
        EXPECT_TRUE(found.count({instanced->RenderItem(), t, 0}));
    }

    // A second query starts a fresh first pass.
    HWPickAgent::IdLimit(0xFFFFFF);
    // Without this the 14 hits of the first query could not be told from those of the second.
    hits.Clear();
    Pick(scene, *region, context);
    // With the high limit the ids suffice, and the kept buffer must no longer carry the overflow
    // pixels of the query before.
    EXPECT_FALSE(stage->OverflowFlag());
    EXPECT_EQ(stage->PickBuffer()->OverflowPickBuffer(), nullptr);
    EXPECT_EQ(Hits<FacetIntersection>().size(), 14u);
}
} // namespace HWPickTests

namespace HWPickTests
{
// Regions reaching outside the window are read through a pick camera moved
// (or squeezed) so that what lies under them is drawn inside the target.
TEST_F(HWPickGLTest, RegionsOutsideTheWindowReadWhatLiesUnderThem)
{
    // The quads in hit and missed are given as left, top, right, bottom in window pixels. A point
    // case uses min alone. Some quads sit on the border by intent: for the rectangle that ends at
    // 700 and 320, the quad from (696, 318) to (701, 322) overlaps its corner and is hit, while
    // the one starting at x = 702 is missed. The last rectangle is 900 pixels wide in a window of
    // 640, so moving the camera cannot be enough.
    struct Case
    {
        const char* what;
        vec2<float> min, max;
        bool point;
        std::vector<std::array<float, 4>> hit, missed;
    } cases[] = {
        {"a point right of the window",
         {700.5f, 100.5f},
         {},
         true,
         {{698, 98, 703, 103}},
         {{630, 95, 640, 105}}},
        {"a point above it", {100.5f, -30.5f}, {}, true, {{98, -33, 103, -28}}, {{95, 0, 105, 3}}},
        {"a rectangle past the right edge",
         {600.0f, 300.0f},
         {700.0f, 320.0f},
         false,
         {{690, 305, 698, 315}, {605, 305, 610, 315}, {696, 318, 701, 322}},
         {{560, 305, 570, 315}, {702, 305, 710, 315}}},
        {"a rectangle past the left and bottom edges",
         {-50.0f, 470.0f},
         {20.0f, 500.0f},
         false,
         {{-45, 480, -40, 490}, {10, 472, 15, 478}, {-51, 471, -49, 473}},
         {{30, 472, 40, 478}, {-60, 480, -52, 490}}},
        {"a rectangle wider than the window",
         {-100.0f, 50.0f},
         {800.0f, 60.0f},
         false,
         {{-90, 52, -70, 58}, {700, 52, 720, 58}, {300, 52, 320, 58}},
         {{-140, 52, -110, 58}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case builds its own scene, and hits of the case before would point to nodes that
        // are gone.
        hits.Clear();
        PickScene scene;
        std::vector<GeometryNode*> expected;
        for (const auto& q : c.hit)
            expected.push_back(scene.Quad(q[0], q[1], q[2], q[3]));
        for (const auto& q : c.missed)
            scene.Quad(q[0], q[1], q[2], q[3]);
        AutoPtr<ISelectionRegion> region;
        if (c.point)
        {
            // Held as the concrete type until its window size and point are set, then passed to
            // the common pointer.
            auto* p = new PointRegion();
            p->WindowSize({float(kWidth), float(kHeight)});
            p->WindowPoint(c.min);
            region = p;
        }
        else
            region = new RectangleRegion(c.min, c.max);
        const AutoPtr<RectangleRegion> original(c.point ? nullptr : new RectangleRegion(c.min, c.max));
        SelectionContext context;
        Pick(scene, *region, context);
        // Sets make the comparison independent of the order of the hits and catch both lost and
        // surplus nodes.
        std::set<ARenderNode*> got;
        for (auto* h : Hits<Vyx::Graphics::GFXItemIntersection>())
            got.insert(h->HitRenderNode());
        EXPECT_EQ(got, std::set<ARenderNode*>(expected.begin(), expected.end()));
        const HWPickBufferStage::Box box = stage->RegionBox();
        // The box read must lie inside the target, even where the region itself lies wholly
        // outside the window.
        EXPECT_GE(box.x0, 0);
        EXPECT_GE(box.y0, 0);
        EXPECT_LE(box.x1, kWidth);
        EXPECT_LE(box.y1, kHeight);
        // The caller's region and camera are as they were.
        EXPECT_EQ(stage->Arguments()[Vyx::Graphics::StageNames::Camera()]->AsCamera(), camera.Get());
        if (!c.point)
        {
            // The flag of the case says which class was created above, so the cast holds in this
            // branch alone.
            auto* r = static_cast<RectangleRegion*>(region.Get());
            EXPECT_EQ(r->Min().x, c.min.x);
            EXPECT_EQ(r->Max().x, c.max.x);
        }
    }
}

TEST_F(HWPickGLTest, ANewWindowSizeReplacesBothTargets)
{
    PickScene scene;
    scene.Quad(10, 10, 20, 20);
    SelectionContext context;
    // Has no window size yet, so the first Pick fills in 640 x 480.
    AutoPtr<RectangleRegion> region(new RectangleRegion({5, 5}, {25, 25}));
    Pick(scene, *region, context);
    Devices::ATarget* first = stage->PickTarget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Width(), kWidth);
    // A size that is not zero is left as it is by Pick, so the second query runs in a window of
    // 320 x 200.
    region->WindowSize({320.0f, 200.0f});
    Pick(scene, *region, context);
    ASSERT_NE(stage->PickTarget(), nullptr);
    // The target is asked for again, because the pointer taken after the first query may no longer
    // be valid.
    EXPECT_EQ(stage->PickTarget()->Width(), 320);
    EXPECT_EQ(stage->PickTarget()->Height(), 200);
    // Colour and depth are bound together, so the depth target has to follow the new size as well.
    EXPECT_EQ(stage->DepthTarget()->Width(), 320);
    EXPECT_EQ(stage->DepthTarget()->Format(), Objects::EFORMAT_D24_UNORM_S8_UINT);
}

TEST_F(HWPickGLTest, BufferOnlyQueriesKeepThePixelsAndMakeNoHits)
{
    PickScene scene;
    scene.Quad(10, 10, 20, 20);
    scene.Quad(20, 10, 30, 20);
    SelectionContext context;
    // With this value the query leaves the hit list empty, while keepPickBuffer holds on to the
    // pixels that the checks below read.
    context.intersectionPoint = 0x20;
    context.keepPickBuffer = true;
    // Both ends count as pixels: columns 5 to 34 are 30 and rows 5 to 24 are 20.
    AutoPtr<RectangleRegion> region(new RectangleRegion({5, 5}, {34, 24}));
    Pick(scene, *region, context);
    EXPECT_EQ(hits.Count(), 0);
    HWPickBuffer* buffer = stage->PickBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->PickBufferWidth(), 30);
    EXPECT_EQ(buffer->PickBufferHeight(), 20);
    EXPECT_EQ(buffer->PickBufferFormat(), Objects::EFORMAT_B8G8R8A8_UNORM);
    EXPECT_EQ(buffer->DepthBuffer(), stage->DepthTarget());
    // Turns window pixels into a byte offset in the box that was read, which starts at (5, 5) and
    // has four bytes per pixel. Pixel (12, 12) is row 7 and byte 28 of that row. The row pitch is
    // used because rows may be longer than 30 * 4 bytes.
    auto idAt = [&](int x, int y)
    {
        HWColorPair pair;
        HWPickBuffer::ReadColor(buffer->PickBuffer(), nullptr,
                                (y - 5) * buffer->PickBufferRowPitch() + (x - 5) * 4, true, pair);
        return pair.mKey;
    };
    // Id 0 is a real id, the first quad's. Pixels without geometry hold 0xFFFFFF, so a test for
    // zero would not find the background.
    EXPECT_EQ(idAt(12, 12), 0);
    EXPECT_EQ(idAt(25, 12), 1);
    EXPECT_EQ(idAt(6, 6), 0xFFFFFF);
}

TEST_F(HWPickGLTest, APointAtVertexLevelCoversAFourPixelSquare)
{
    PickScene scene;
    GeometryNode* node = scene.Add(
        Mesh(Objects::EPRIMITIVE_POINTLIST, {WorldX(100), WorldY(100), 0, WorldX(130), WorldY(100), 0}));
    SelectionContext context;
    context.level = eLevelVertex;
    context.keepPickBuffer = true;
    // Columns 90 to 139 and rows 90 to 109, the same pixels that the loops below walk with
    // exclusive ends 140 and 110.
    AutoPtr<RectangleRegion> region(new RectangleRegion({90, 90}, {139, 109}));
    Pick(scene, *region, context);
    HWPickBuffer* buffer = stage->PickBuffer();
    ASSERT_NE(buffer, nullptr);
    std::set<std::pair<int, int>> first, second;
    for (int y = 90; y < 110; ++y)
        for (int x = 90; x < 140; ++x)
        {
            HWColorPair pair;
            HWPickBuffer::ReadColor(buffer->PickBuffer(), nullptr,
                                    (y - 90) * buffer->PickBufferRowPitch() + (x - 90) * 4, true, pair);
            // Sorts each pixel by id: 0 is the first point and 1 the second. Anything else has to
            // be background, so a stray id fails with its position.
            if (pair.mKey == 0)
                first.insert({x, y});
            else if (pair.mKey == 1)
                second.insert({x, y});
            else
                EXPECT_EQ(pair.mKey, 0xFFFFFF) << x << "," << y;
        }
    // The point lies on the corner between pixels 99 and 100, so four pixels centred on it are 98
    // to 101 in each direction.
    std::set<std::pair<int, int>> square;
    for (int y = 98; y < 102; ++y)
        for (int x = 98; x < 102; ++x)
            square.insert({x, y});
    EXPECT_EQ(first, square);
    // Just the size is compared here: 4 x 4 pixels for the second point.
    EXPECT_EQ(second.size(), 16u);
    auto vertices = Hits<VertexIntersection>();
    ASSERT_EQ(vertices.size(), 2u);
    // A set, since the order in which the two vertices are reported does not matter.
    std::set<int> indices;
    for (VertexIntersection* v : vertices)
    {
        indices.insert(v->Index());
        EXPECT_EQ(v->HitItem(), node->RenderItem());
    }
    EXPECT_EQ(indices, (std::set<int>{0, 1}));
}

TEST_F(HWPickGLTest, UnselectableNodesHideWhatLiesBehindOnlyWhenAskedToBeDrawn)
{
    PickScene scene;
    // At z = -1 this quad is nearer to the camera than the one at z = 1, and both cover the same
    // pixels.
    GeometryNode* front = scene.Quad(100, 100, 120, 120, -1.0f);
    front->SetFlags(Vyx::Graphics::ItemFlag::SelectionOff, true);
    GeometryNode* back = scene.Quad(100, 100, 120, 120, 1.0f);
    AutoPtr<RectangleRegion> region(new RectangleRegion({105, 105}, {110, 110}));
    // In the first turn the front quad is left out and the back one is hit. In the second it is
    // drawn without an id of its own, so the pixels read name nothing.
    for (bool drawn : {false, true})
    {
        SCOPED_TRACE(drawn);
        hits.Clear();
        SelectionContext context;
        context.drawUnselectable = drawn;
        Pick(scene, *region, context);
        auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
        if (drawn)
        {
            EXPECT_TRUE(items.empty());
        }
        else
        {
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0]->HitRenderNode(), back);
        }
        // The single record is the back quad's, in both turns.
        EXPECT_EQ(stage->RecordGrid()->Count(), 1) << "the occluder makes no record";
    }
    // A node excluded from selection is not drawn at all, not even as an occluder.
    front->SetFlags(Vyx::Graphics::ItemFlag::Hidden, true);
    hits.Clear();
    SelectionContext context;
    // The front node still has SelectionOff from above, and asking for unselectable nodes alone
    // would draw it. That the back quad is hit shows that Hidden wins.
    context.drawUnselectable = true;
    Pick(scene, *region, context);
    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), back);
}

TEST_F(HWPickGLTest, InstancesOfAnInstancedMeshAreHitOneByOne)
{
    PickScene scene;
    // Two fields of four floats, so a record takes eight floats and the data below holds three.
    AVertexFormat layout;
    layout.AddField(VertexField(eFieldFloat4, 0x102, 0, 1));
    layout.AddField(VertexField(eFieldFloat4, 0x202, 4, 2));
    VertexBufferBuilder records(FormatCache::Acquire(layout));
    // The x offsets 0, 40 and 80 put the instances at 100 to 120, 140 to 160 and 180 to 200.
    const float data[24] = {1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 40, 0, 0, 0, 1, 1, 1, 1, 80, 0, 0, 0};
    records.AddVertices(3, data);
    // Keeps the plain mesh alive while its vertex buffer serves the instanced one.
    AutoPtr<IRenderGeom> quad(Mesh(Objects::EPRIMITIVE_TRIANGLELIST, QuadXYZ(100, 100, 120, 120)));
    auto* simple = static_cast<SimpleMesh*>(quad.Get());
    GeometryNode* node = scene.Add(
        new InstancedMesh(Objects::EPRIMITIVE_TRIANGLELIST, simple->VertexBuffer(), nullptr,
                          new ScaleAndOffsetInstanceBuffer(records.ToVertexBuffer(sDevice, 0, 0, 4, true))));
    // Lies over the second instance only.
    AutoPtr<RectangleRegion> region(new RectangleRegion({145, 105}, {150, 110}));
    SelectionContext context;
    Pick(scene, *region, context);
    HWSelectionRecordGrid* grid = stage->RecordGrid();
    // Instances outside the region get records too, because the item is drawn with all of its
    // instances.
    ASSERT_EQ(grid->Count(), 3);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_EQ(grid->Record(k).instanceIndex, k);
        // At object level an instance takes a single id, so record k ends at k + 1.
        EXPECT_EQ(grid->Record(k).endId, k + 1);
    }
    auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->HitRenderNode(), node);
    // The pixels under the region carry id 1, which leads to record 1 and from there to the
    // instance.
    EXPECT_EQ(items[0]->InstanceIndex(), 1);
}

TEST_F(HWPickGLTest, EdgeHitsOfAnIndexedLineListNameTheirVerticesSmallerFirst)
{
    PickScene scene;
    // Four horizontal lines on rows 100, 110, 120 and 130; line 3 is drawn from
    // vertex 7 to vertex 6.
    std::vector<float> xyz;
    // Line k uses the vertices 2k at x = 100.5 and 2k + 1 at x = 150.5. The halves put the lines
    // through pixel centres.
    for (int k = 0; k < 4; ++k)
        for (float x : {100.5f, 150.5f})
            xyz.insert(xyz.end(), {WorldX(x), WorldY(100.5f + 10.0f * k), 0.0f});
    GeometryNode* node = scene.Add(Mesh(Objects::EPRIMITIVE_LINELIST, xyz, {0, 1, 2, 3, 4, 5, 7, 6}));
    AutoPtr<PointRegion> point(new PointRegion());
    point->WindowSize({float(kWidth), float(kHeight)});
    point->WindowPoint({125.5f, 130.5f});
    SelectionContext context;
    context.level = eLevelEdge;
    Pick(scene, *point, context);
    auto edges = Hits<EdgeIntersection>();
    ASSERT_EQ(edges.size(), 1u);
    EXPECT_EQ(edges[0]->Index(), 3);
    EXPECT_EQ(edges[0]->EdgeVertex(0), 6);
    EXPECT_EQ(edges[0]->EdgeVertex(1), 7);
    EXPECT_EQ(edges[0]->HitItem(), node->RenderItem());
}

// A query that cannot draw or read gives no hits and leaves the stage usable.
TEST_F(HWPickGLTest, UnusableRegionsAndTargetsGiveNoHits)
{
    PickScene scene;
    scene.Quad(0, 0, 640, 480);
    // No window interface: nothing is read.
    AutoPtr<SphereRegion> sphere(new SphereRegion({0, 0, 0}, 100.0f));
    SelectionContext context;
    Pick(scene, *sphere, context);
    EXPECT_EQ(hits.Count(), 0);
    // This is the stage's first query, so a target here would mean that one was made although
    // nothing could be read.
    EXPECT_EQ(stage->PickTarget(), nullptr);

    // A window without pixels: no target can be had.
    struct EmptyWindow : RectangleRegion
    {
        using RectangleRegion::RectangleRegion;
        // Pick replaces a width of zero by that of the window, so the empty size has to be set
        // later than that, when the query initializes the region.
        void Initialize(ADrawContext&, const SelectionContext&) override { WindowSize({0.0f, 0.0f}); }
    };
    // Has to exist before the query, so that the message is caught when it is written.
    ErrorCapture errors;
    AutoPtr<EmptyWindow> empty(new EmptyWindow(vec2<float>{1, 1}, vec2<float>{5, 5}));
    Pick(scene, *empty, context);
    EXPECT_EQ(hits.Count(), 0);
    EXPECT_EQ(stage->PickTarget(), nullptr);
    EXPECT_GT(errors.Count("(AcquireTarget: Invalid size)"), 0);

    // And the next query works.
    AutoPtr<RectangleRegion> region(new RectangleRegion({1, 1}, {5, 5}));
    Pick(scene, *region, context);
    // The count is the total of all three queries, so it also confirms that the two before added
    // nothing.
    EXPECT_EQ(hits.Count(), 1);
}
} // namespace HWPickTests

namespace HWPickTests
{
// The ids' bytes land in the channels: red the low byte, blue the high one;
// with the background switch every primitive takes the item's base id.
TEST_F(HWPickGLTest, TheEffectWritesIdBytesIntoRedGreenAndBlue)
{
    // The effect is drawn directly into a small target here, without a pick stage in between.
    AutoPtr<Vyx::Graphics::HWSelectionEffect> effect(new Vyx::Graphics::HWSelectionEffect(*sDevice));
    AutoPtr<EffectInstance> made(effect->NewInstance());
    // Borrowed from made; both are used until the end of the test.
    auto* instance = static_cast<Vyx::Graphics::HWSelectionEffectInstance*>(
        made->GetInterface(Vyx::Graphics::HWSelectionEffectInstance::InterfaceID()));
    // Comes from the device's cache and is handed back with Release at the end.
    ATarget* target = sDevice->Caches().Targets().AcquireTarget(64, 64, Objects::EFORMAT_B8G8R8A8_UNORM);
    ASSERT_NE(target, nullptr);
    // left and right are the ids expected in the two halves of the target. At face level the pixel
    // read on the left lies in triangle 0 and the one on the right in triangle 3, so base 0x105
    // gives 0x105 and 0x105 + 3 = 0x108. At object level, and with the background switch, both
    // halves show the base.
    struct Case
    {
        bool face, background;
        int base, left, right;
    } cases[] = {{false, false, 0x123456, 0x123456, 0x123456},
                 {true, false, 0x105, 0x105, 0x108},
                 {true, true, 0x105, 0x105, 0x105}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.base);
        sDevice->BindTargets(1, &target, nullptr);
        // White fills every channel, so a pixel that no triangle covers decodes to 0xFFFFFF and
        // fails the comparison.
        const float white[4] = {1, 1, 1, 1};
        sDevice->Clear(eClearColor, white, 1.0f, 0);
        // The instance serves all cases, so switches of the case before must be cleared first.
        instance->Reset();
        instance->ObjectLevelSelection(!c.face);
        instance->FaceLevelSelection(c.face);
        instance->UseBackgroundColor(c.background);
        instance->RenderItemPrimitiveBase(c.base);
        // Four triangles, two on the left half, then two on the right.
        AutoPtr<IRenderGeom> quad(Mesh(Objects::EPRIMITIVE_TRIANGLELIST,
                                       {-1, -1, 0, -1, 1, 0, 0, 1, 0, -1, -1, 0, 0, 1, 0, 0, -1, 0,
                                        0,  -1, 0, 0,  1, 0, 1, 1, 0, 0,  -1, 0, 1, 1, 0, 1, -1, 0}));
        // The specialized instance is asked for after the setters, since it depends on the values
        // they leave.
        AutoPtr<RenderItem> item(new RenderItem(instance->SpecializedInstance(), quad.Get()));
        ADrawContext dc(sDevice);
        item->Draw(dc);
        unsigned char left[4] = {}, right[4] = {};
        // One pixel from the middle of each half's width, away from the outer edges and from the
        // line where the halves meet.
        ASSERT_TRUE(sDevice->ReadPixels(target, 8, 32, 1, 1, left, 4));
        ASSERT_TRUE(sDevice->ReadPixels(target, 56, 32, 1, 1, right, 4));
        EXPECT_EQ(HWPickBuffer::DecodeID(left, 0, true), c.left);
        EXPECT_EQ(HWPickBuffer::DecodeID(right, 0, true), c.right);
    }
    target->Release();
    sDevice->BindTargets(0, nullptr, nullptr);
}
} // namespace HWPickTests

namespace HWPickTests
{
// After a second pass the ring holds record indices: a crossing item is still
// dropped, whatever overflow id its pairs carry.
TEST_F(HWPickGLTest, WindowModeAfterASecondPassDropsCrossingItems)
{
    // A quad needs two ids, so a second one does not fit below 3 and the numbering restarts from
    // quad to quad. The same low ids then stand for several items.
    HWPickAgent::IdLimit(3);
    PickScene scene;
    std::vector<GeometryNode*> inside;
    for (int k = 0; k < 3; ++k)
        inside.push_back(scene.Quad(110.0f + 20.0f * k, 110, 120.0f + 20.0f * k, 120));
    // Crosses the right side of the region at x = 200.
    GeometryNode* crossing = scene.Quad(190, 150, 230, 160);
    AutoPtr<RectangleRegion> region(new RectangleRegion({100, 100}, {200, 200}));
    SelectionContext context;
    context.mode = Devices::eSelectWindow;
    context.level = eLevelFace;
    Pick(scene, *region, context);
    // Fatal, because without a second pass the rest would test the plain window mode instead.
    ASSERT_TRUE(stage->OverflowFlag());
    // The two triangles of a quad share an item, so six facets come down to three entries.
    std::set<IRenderItem*> items;
    for (FacetIntersection* f : Hits<FacetIntersection>())
        items.insert(f->HitItem());
    EXPECT_EQ(items.size(), 3u);
    EXPECT_FALSE(items.count(crossing->RenderItem()));
    for (GeometryNode* n : inside)
        EXPECT_TRUE(items.count(n->RenderItem()));
}

TEST_F(HWPickGLTest, ThePointOfAPointRegionStaysTheCallers)
{
    PickScene scene;
    scene.Quad(698, 98, 703, 103);
    AutoPtr<PointRegion> point(new PointRegion());
    point->WindowSize({float(kWidth), float(kHeight)});
    point->WindowPoint({700.5f, 100.5f});
    // A copy in the region's own coordinates, taken before the query moves its camera.
    const vec2<float> before = point->Point();
    SelectionContext context;
    Pick(scene, *point, context);
    // The point lies at x = 700, outside the window of 640, so this hit proves that the query went
    // through the moved camera.
    EXPECT_EQ(hits.Count(), 1);
    EXPECT_EQ(point->Point().x, before.x);
    EXPECT_EQ(point->Point().y, before.y);
    static_assert(!std::is_copy_constructible_v<HWPickBufferStage> &&
                      !std::is_copy_assignable_v<HWPickBufferStage>,
                  "a stage owns its read-backs and region copy");
}
} // namespace HWPickTests

namespace HWPickTests
{
namespace
{
// After the first hit the host's callback takes the line list's indices away.
struct IndexThief
{
    // Borrowed from the scene and set by the test before the query starts.
    SimpleMesh* mesh = nullptr;
    int calls = 0;
    // Static because the context takes a plain function pointer; the object itself comes back
    // through userData.
    static bool OnHit(SelectionCBData& data)
    {
        auto* self = static_cast<IndexThief*>(data.userData);
        // Acts on the first call only. By then the first line's hit exists, so the loss of the
        // indices can affect just the lines after it.
        if (self->calls++ == 0)
            self->mesh->IndexBuffer(new AIndexBuffer(0, 4));
        return true;
    }
};
} // namespace

TEST_F(HWPickGLTest, AnUnreadableIndexBufferIsReportedAndGivesNoEdgeHit)
{
    PickScene scene;
    std::vector<float> xyz;
    for (int k = 0; k < 2; ++k)
        for (float x : {100.5f, 150.5f})
            xyz.insert(xyz.end(), {WorldX(x), WorldY(100.5f + 10.0f * k), 0.0f});
    GeometryNode* node = scene.Add(Mesh(Objects::EPRIMITIVE_LINELIST, xyz, {0, 1, 2, 3}));
    IndexThief thief;
    thief.mesh = static_cast<SimpleMesh*>(node->RenderGeometry()->GetInterface(SimpleMesh::InterfaceID()));
    // Covers both lines, on rows 100 and 110, so that there is a second hit to lose.
    AutoPtr<RectangleRegion> region(new RectangleRegion({90, 90}, {160, 120}));
    SelectionContext context;
    context.level = eLevelEdge;
    context.callback = &IndexThief::OnHit;
    context.userData = &thief;
    ErrorCapture errors;
    Pick(scene, *region, context);
    // The first line was resolved before its callback ran. The second needs the index buffer to
    // name its vertices, finds it replaced, and ends in one report instead of a hit.
    EXPECT_EQ(Hits<EdgeIntersection>().size(), 1u);
    EXPECT_EQ(errors.Count("The index buffer of a picked line cannot be read."), 1);
}
} // namespace HWPickTests

namespace HWPickTests
{
// Outlines reaching outside the window are read through a copy that follows
// the pick camera: what lies inside them off-screen is found, what lies beside
// them is not.
TEST_F(HWPickGLTest, OutlinesOutsideTheWindowReadWhatLiesInsideThem)
{
    // Both outlines are the triangle (-50, 100), (50, 100), (0, 150), whose left half lies outside
    // the window.
    AutoPtr<PolygonRegion> triangle(new PolygonRegion());
    AutoPtr<LassoRegion> lasso(new LassoRegion());
    for (vec2<float> p : {vec2<float>{-50, 100}, vec2<float>{50, 100}, vec2<float>{0, 150}})
    {
        triangle->AddPoint(p);
        lasso->AddVertex(p);
    }
    // Reaches up to y = -20, above the top of the window.
    AutoPtr<CircleRegion> circle(new CircleRegion({200.0f, 10.0f}, 30.0f));
    // The quads in beside lie within the bounding box of the outline but outside the outline
    // itself, so reading the box alone would report them. At y = 140 the triangle ends at x = 10,
    // left of the quad that starts at 30. The corner nearest to the circle's centre, (225, -10),
    // is 25 across and 20 up, about 32 pixels away, which is more than the radius of 30.
    struct Case
    {
        ISelectionRegion* region;
        std::array<float, 4> inside, beside;
    } cases[] = {
        {triangle.Get(), {-30, 105, -20, 110}, {30, 140, 40, 145}},
        {lasso.Get(), {-30, 105, -20, 110}, {30, 140, 40, 145}},
        {circle.Get(), {195, -15, 205, -10}, {225, -15, 230, -10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.region->RegionType());
        hits.Clear();
        PickScene scene;
        GeometryNode* inside = scene.Quad(c.inside[0], c.inside[1], c.inside[2], c.inside[3]);
        scene.Quad(c.beside[0], c.beside[1], c.beside[2], c.beside[3]);
        SelectionContext context;
        Pick(scene, *c.region, context);
        auto items = Hits<Vyx::Graphics::GFXItemIntersection>();
        // One hit means that the quad beside the outline was rejected.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->HitRenderNode(), inside);
        EXPECT_NE(stage->ReadRegion(), c.region) << "read through a copy";
    }
    EXPECT_EQ(triangle->Points()[0].x, -50.0f) << "the caller's outline is as it was";
}

TEST_F(HWPickGLTest, EverySymbolOfASymbolSetHasAnIdOfItsOwn)
{
    // A real symbol set: one point per symbol, drawn as the device draws points.
    const float xs[] = {100, 130, 160, 190};
    // The same symbols are picked at three levels: the first two number them one by one, and the
    // object level treats the set as a whole.
    for (int level : {eLevelVertex, eLevelByPrimitive, eLevelObject})
    {
        SCOPED_TRACE(level);
        hits.Clear();
        PickScene scene;
        AutoPtr<ASymbolSet> symbols(new ASymbolSet(sDevice));
        for (float x : xs)
            ASSERT_TRUE(symbols->Add(ASymbol(0, {WorldX(x), WorldY(100), 0}, {1, 1, 1, 1})));
        ASSERT_TRUE(symbols->Update());
        GeometryNode* node = scene.Add(symbols.Get());
        SelectionContext context;
        context.level = static_cast<ESelectionLevel>(level);
        // Covers all four symbols, which stand at x = 100 to 190 on row 100.
        AutoPtr<RectangleRegion> region(new RectangleRegion({90, 90}, {199, 109}));
        Pick(scene, *region, context);
        // One id for the whole set gives a single hit on its item, however many symbols were
        // drawn.
        if (level == eLevelObject)
        {
            ASSERT_EQ(hits.Count(), 1);
            EXPECT_EQ(hits[0]->HitItem(), node->RenderItem());
            continue;
        }
        auto vertices = Hits<VertexIntersection>();
        ASSERT_EQ(vertices.size(), 4u);
        // Each symbol has to appear with its own index; a shared id would leave fewer than four
        // entries.
        std::set<int> indices;
        for (VertexIntersection* v : vertices)
        {
            indices.insert(v->Index());
            EXPECT_EQ(v->HitItem(), node->RenderItem());
        }
        EXPECT_EQ(indices, (std::set<int>{0, 1, 2, 3}));
    }
}
TEST_F(HWPickGLTest, ASymbolSetDrawnByTheSymbolEffectKeepsItsIdColours)
{
    // The symbols' own effect multiplies their colours by the atlas, here a
    // quarter grey: ids drawn through it that way would name other symbols.
    std::vector<uint8_t> texels(8 * 8 * 4, 64);
    // Sets every fourth byte, the alpha, to opaque. Red, green and blue stay at 64 of 255, about a
    // quarter, so multiplying by the texture would change an id.
    for (size_t i = 3; i < texels.size(); i += 4)
        texels[i] = 255;
    AutoPtr<ASimpleTexture> texture(
        new ASimpleTexture(8, 8, Vyx::Objects::EFORMAT_R8G8B8A8_UNORM, texels.data()));
    AutoPtr<TextureInstance> sampled(new TextureInstance(texture.Get()));
    AutoPtr<SymbolSetEffectInstance> effect(SymbolSetEffectInstance::Acquire(*sDevice));
    ASSERT_TRUE(effect);
    effect->Texture(sampled.Get());
    const float xs[] = {100, 130, 160, 190};
    // Four different colours, one of them half transparent, so that a colour lost or swapped while
    // the ids are drawn is noticed.
    const vec4<float> colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}, {0.2f, 0.4f, 0.6f, 1}};
    for (int level : {eLevelVertex, eLevelObject})
    {
        SCOPED_TRACE(level);
        hits.Clear();
        PickScene scene;
        AutoPtr<ASymbolSet> symbols(new ASymbolSet(sDevice));
        for (int j = 0; j < 4; ++j)
            ASSERT_TRUE(symbols->Add(ASymbol(0, {WorldX(xs[j]), WorldY(100), 0}, colours[j])));
        ASSERT_TRUE(symbols->Update());
        GeometryNode* node = scene.Add(symbols.Get());
        // Replaces the item that Add made without an effect. The checks below ask the node for its
        // item, so they compare with this one.
        node->RenderItem(new RenderItem(effect.Get(), symbols.Get()));
        SelectionContext context;
        context.level = static_cast<ESelectionLevel>(level);
        // The second and third symbols only.
        AutoPtr<RectangleRegion> region(new RectangleRegion({120, 90}, {170, 109}));
        Pick(scene, *region, context);
        // Symbols outside the region are checked as well, since the whole set is drawn with id
        // colours, not just the two that are hit.
        for (int j = 0; j < 4; ++j)
        {
            // Compared exactly, without a tolerance: the original values must be back and not a
            // result computed from the ids.
            const vec4<float>& c = (*symbols)[j].Color();
            EXPECT_TRUE(c.x == colours[j].x && c.y == colours[j].y && c.z == colours[j].z &&
                        c.w == colours[j].w)
                << "symbol " << j << " has its own colour back";
        }
        // The effect is shared by both turns and may be used for normal drawing, so the id mode
        // must not outlast the query.
        EXPECT_FALSE(effect->IdColors()) << "the effect draws colours again";
        if (level == eLevelObject)
        {
            ASSERT_EQ(hits.Count(), 1);
            EXPECT_EQ(hits[0]->HitItem(), node->RenderItem());
            continue;
        }
        std::set<int> indices;
        for (VertexIntersection* v : Hits<VertexIntersection>())
        {
            indices.insert(v->Index());
            EXPECT_EQ(v->HitItem(), node->RenderItem());
        }
        // The symbols at 130 and 160 are the ones between 120 and 170. Ids darkened by the texture
        // would lead to other indices.
        EXPECT_EQ(indices, (std::set<int>{1, 2}));
    }
}
} // namespace HWPickTests
