/*
 * Checks how line geometry becomes editable polylines and how those become geometry again.
 * LineMesh builds small meshes, the EditableLineBuffer constructor reads them, with or without a
 * LineConnectivity that says which vertices belong together, and ExpectPolylines compares the
 * outcome with literal ranges, closed flags and segment descriptors. The later tests turn to the
 * connectivity itself: its pair encoding, reading points under an access bracket, picking indices
 * for drawing, merging two items, and the container that looks connectivities up by render item.
 * Reference counts are handled by hand in several places, so the order of holder assignment and
 * ReleaseRef matters.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/meshes/SimpleMesh.h"
#include "platform/devices/recording/RecordingDevice.h"
#include "platform/devices/selection/LineMappings.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/LineConnectivity.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Testing::LineMesh;
using Testing::PositionOf;
using Testing::Square;

// The expected form of one polyline. start and end are both inclusive vertex numbers in the
// buffer, so a closed square is 0 to 3: its first corner is not repeated, and the closing edge
// shows up only as a fourth descriptor.
struct Polyline
{
    int start, end;
    bool closed;
    // Each triple is first vertex, second vertex, source segment, in the order ExpectPolylines
    // builds it from the buffer.
    std::vector<std::array<unsigned, 3>> descriptors;
};

void ExpectPolylines(const EditableLineBuffer& b, const std::vector<Polyline>& expected, const char* what)
{
    // The count is asserted because the loop below indexes both lists. ASSERT leaves just this
    // helper, so the calling test goes on with its next check; `what` tells which case failed.
    ASSERT_EQ(b.Polylines().size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const PolylineDesc& p = b.Polylines()[i];
        EXPECT_EQ(p.start, expected[i].start) << what << " " << i;
        EXPECT_EQ(p.end, expected[i].end) << what << " " << i;
        EXPECT_EQ(p.closed, expected[i].closed) << what << " " << i;
        ASSERT_EQ(size_t(p.segmentIndices.Count()), expected[i].descriptors.size()) << what << " " << i;
        for (size_t k = 0; k < expected[i].descriptors.size(); ++k)
        {
            const auto& d = p.segmentIndices[int(k)];
            // The fields are gathered into one array so that a single comparison covers the
            // triple. The extra parentheses keep the macro from splitting its arguments at the
            // commas inside the braces.
            EXPECT_EQ((std::array<unsigned, 3>{d.mFirstVertex, d.mSecondVertex, d.mSourceSegment}),
                      expected[i].descriptors[k])
                << what << " " << i << "." << k;
        }
    }
}

TEST(LineMeshTest, LineListsAndStripsBecomePolylinesWithDescriptors)
{
    std::vector<float> eight;
    // Eight points that all differ, so no two pairs of the unindexed list can join at a shared
    // position.
    for (int i = 0; i < 8; ++i)
        eight.insert(eight.end(), {float(i), float(i % 3), 0.0f});
    // Five vertices, the last equal to the first. As a strip this closes the line, and the
    // repeated vertex disappears: the expected range is 0 to 3, not 0 to 4.
    std::vector<float> fiveClosed = Square();
    fiveClosed.insert(fiveClosed.end(), {0, 0, 0});
    struct Case
    {
        const char* what;
        std::vector<float> xyz;
        std::vector<uint16_t> indices;
        Objects::EPrimitiveType type;
        std::vector<Polyline> expected;
    };
    // Pairs that share a vertex are chained. "through its start" returns to vertex 0 and then goes
    // on to 3, so it stays open with five buffer vertices, while its descriptors still name the
    // mesh's vertices, as in 2-0 and 0-3. A pair that yields no segment still uses up its number:
    // after 0-0 the next segments are 1 and 2, and after the dropped 1-9 the pair 2-3 is segment
    // 2. A strip of just two equal vertices is kept as one open segment instead of being closed.
    const Case cases[] = {
        {"closed square", Square(), {0, 1, 1, 2, 2, 3, 3, 0}, Objects::EPRIMITIVE_LINELIST,
         {{0, 3, true, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}}}}},
        {"separate pairs", eight, {}, Objects::EPRIMITIVE_LINELIST,
         {{0, 1, false, {{0, 1, 0}}}, {2, 3, false, {{2, 3, 1}}}, {4, 5, false, {{4, 5, 2}}},
          {6, 7, false, {{6, 7, 3}}}}},
        {"through its start", Square(), {0, 1, 1, 2, 2, 0, 0, 3}, Objects::EPRIMITIVE_LINELIST,
         {{0, 4, false, {{0, 1, 0}, {1, 2, 1}, {2, 0, 2}, {0, 3, 3}}}}},
        {"degenerate pair counts", Square(), {0, 0, 0, 1, 1, 2}, Objects::EPRIMITIVE_LINELIST,
         {{0, 2, false, {{0, 1, 1}, {1, 2, 2}}}}},
        {"indices out of range skipped", Square(), {0, 1, 1, 9, 2, 3}, Objects::EPRIMITIVE_LINELIST,
         {{0, 1, false, {{0, 1, 0}}}, {2, 3, false, {{2, 3, 2}}}}},
        {"closed strip", fiveClosed, {}, Objects::EPRIMITIVE_LINESTRIP,
         {{0, 3, true, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}}}}},
        {"strip of two equal vertices", {1, 1, 1, 1, 1, 1}, {}, Objects::EPRIMITIVE_LINESTRIP,
         {{0, 1, false, {{0, 1, 0}}}}},
        {"triangles", Square(), {0, 1, 2}, Objects::EPRIMITIVE_TRIANGLELIST, {}},
    };
    for (const Case& c : cases)
    {
        auto mesh = LineMesh(c.xyz, c.indices, c.type);
        EditableLineBuffer b(*mesh, nullptr);
        ExpectPolylines(b, c.expected, c.what);
        if (c.type == Objects::EPRIMITIVE_TRIANGLELIST)
        {
            // A mesh that is not made of lines leaves the buffer without channels as well as
            // without polylines.
            EXPECT_EQ(b.ChannelCount(), 0);
        }
    }
    // Positions come through the index buffer.
    auto mesh = LineMesh(Square(), {0, 1, 1, 2, 2, 3, 3, 0});
    // Eight indices shrink to four buffer vertices; number 2 is the corner (1,1).
    EditableLineBuffer b(*mesh, nullptr);
    EXPECT_EQ(PositionOf(b, 2).y, 1.0f);
}

TEST(LineMeshTest, SeveralStreamsAreInterleavedIntoOneVertex)
{
    // Positions in stream 0, colours in stream 1, stream after stream.
    Devices::AVertexFormat format;
    // Both fields have offset 0, each within its own stream; the last argument is the stream.
    format.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0, 0, 0));
    format.AddField(Devices::VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 0, 0, 1));
    Objects::AutoPtr<Devices::AVertexFormat> canonical = Devices::FormatCache::Acquire(format);
    // 36 bytes of positions followed by 12 bytes of colours, so the colours start at sizeof xyz.
    std::vector<uint8_t> data(3 * 12 + 3 * 4);
    const float xyz[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    std::memcpy(data.data(), xyz, sizeof xyz);
    const uint32_t colours[3] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u};
    std::memcpy(data.data() + sizeof xyz, colours, sizeof colours);
    auto* vb = new Devices::AVertexBuffer(canonical.Get(), 3, data.data());
    ASSERT_EQ(vb->StreamCount(), 2);
    Objects::AutoPtr<Devices::SimpleMesh> mesh(new Devices::SimpleMesh(Objects::EPRIMITIVE_LINESTRIP, vb));
    EditableLineBuffer b(*mesh, nullptr);
    ASSERT_EQ(b.ChannelCount(), 2);
    ASSERT_EQ(b.VertexCount(), 3);
    EXPECT_EQ(PositionOf(b, 2).y, 1.0f);
    uint32_t c;
    // The channel's values are read as tightly packed, so byte 8 is 2 * 4, the colour of vertex 2.
    // The copy avoids reading a uint32_t through a byte pointer.
    std::memcpy(&c, b.VertexChannel(1).Stream() + 8, 4);
    EXPECT_EQ(c, 0xffff0000u);
    ExpectPolylines(b, {{0, 2, false, {{0, 1, 0}, {1, 2, 1}}}}, "strip of two streams");
}

TEST(LineMeshTest, ConnectivityGivesThePolylinesOfIndexedAndPlainItems)
{
    // x equals the vertex number, so a position read back tells which source vertex it came from.
    std::vector<float> six;
    for (int i = 0; i < 6; ++i)
        six.insert(six.end(), {float(i), 0.0f, 0.0f});
    auto plain = LineMesh(six);
    LineConnectivity open(nullptr, eEdgeConnectivity);
    // The pair names the first and last vertex of a run of segments: 0-1, 2-3 and 4-5. Inner
    // joints are kept once, so three segments give four points, and buffer vertex 2 is source
    // vertex 4, the start of the third segment.
    open.Connectivity({0, 5});
    EditableLineBuffer a(*plain, &open);
    ExpectPolylines(a, {{0, 3, false, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}}}}, "open");
    EXPECT_EQ(PositionOf(a, 2).x, 4.0f);
    LineConnectivity closed(nullptr, eEdgeConnectivity);
    // The last number is one less than the true last vertex 5, which marks the run as closed. The
    // same three segments now give three points and a closing descriptor 2-0.
    closed.Connectivity({0, 4});
    EditableLineBuffer c(*plain, &closed);
    ExpectPolylines(c, {{0, 2, true, {{0, 1, 0}, {1, 2, 1}, {2, 0, 2}}}}, "closed");

    // An indexed item with a connectivity resolves positions through its indices.
    auto indexed = LineMesh(Square(), {0, 1, 1, 2, 2, 3, 3, 0});
    LineConnectivity square(nullptr, eEdgeConnectivity);
    // The range counts positions in the index buffer here, 0 to 7 for four index pairs, not
    // vertices of the square.
    square.AddPolyline(0, 7, true);
    EditableLineBuffer d(*indexed, &square);
    ExpectPolylines(d, {{0, 3, true, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 0, 3}}}}, "indexed");
    EXPECT_EQ(PositionOf(d, 3).y, 1.0f);
    LineConnectivity outside(nullptr, eEdgeConnectivity);
    // The mesh has eight indices, so a range up to 15 cannot be read; the whole polyline is
    // dropped, not shortened.
    outside.Connectivity({0, 15});
    EditableLineBuffer e(*indexed, &outside);
    EXPECT_TRUE(e.Polylines().empty());
}

TEST(LineMeshTest, RenderGeometryHoldsTheSegmentsAndTheirMappings)
{
    Objects::AutoPtr<Devices::RecordingDevice> device(new Devices::RecordingDevice(u"RecordingDevice", false, 64, 64));
    auto b = Testing::PositionBuffer();
    std::vector<float> v;
    for (int i = 0; i < 6; ++i)
        v.insert(v.end(), {float(i), float(i * i), 0.0f});
    Objects::SegmentIndexDescList d;
    for (unsigned k = 0; k < 3; ++k)
        d.Add({k, k + 1, k});
    // The first polyline gets no descriptors and the second does, so that the mapping can be seen
    // to cover just the second. The offset of 9 floats skips three vertices.
    b->AddPolyline(v.data(), 3, false);
    b->AddPolyline(v.data() + 9, 3, true, d);

    Objects::AutoPtr<Devices::IRenderGeom> flat;
    flat = b->GenerateRenderGeom(device.Get(), false);
    flat->ReleaseRef(); // the holder took its own
    ASSERT_TRUE(flat);
    auto* mesh = static_cast<Devices::SimpleMesh*>(flat->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_TRUE(mesh);
    // Without indices each segment has its own two vertices: two segments of the open line and
    // three of the closed one make 5 * 2 = 10.
    EXPECT_EQ(mesh->VertexCount(), 10);
    EXPECT_EQ(mesh->IndexBuffer(), nullptr);
    ASSERT_TRUE(mesh->LineIndexMapping());
    // One entry for each descriptor of the second polyline, although the mesh holds five segments.
    EXPECT_EQ(mesh->LineIndexMapping()->Count(), 3);
    EXPECT_EQ(mesh->LineIndexMapping()->operator[](2).firstOutput, 4);
    EXPECT_EQ(mesh->LineIndexMapping()->operator[](2).lineIndex, 2);

    Objects::AutoPtr<Devices::IRenderGeom> indexed;
    indexed = b->GenerateRenderGeom(device.Get(), true);
    indexed->ReleaseRef();
    auto* im = static_cast<Devices::SimpleMesh*>(indexed->GetInterface(Devices::SimpleMesh::InterfaceID()));
    ASSERT_TRUE(im && im->IndexBuffer());
    EXPECT_EQ(im->VertexCount(), 6);
    // With indices the six points are shared. The closed line ends with the extra pair 5, 3 back
    // to its own first vertex, not to vertex 0.
    const uint32_t expected[10] = {0, 1, 1, 2, 3, 4, 4, 5, 5, 3};
    ASSERT_EQ(im->IndexBuffer()->ElementCount(), 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(im->IndexBuffer()->Index(i), expected[i]) << i;

    // And back: the generated mesh reads as the same polylines.
    EditableLineBuffer again(*im, nullptr);
    ASSERT_EQ(again.Polylines().size(), 2u);
    EXPECT_TRUE(again.Polylines()[1].closed);

    auto plain = Testing::PositionBuffer();
    plain->AddPolyline(v.data(), 3, false);
    Objects::AutoPtr<Devices::IRenderGeom> unmapped;
    unmapped = plain->GenerateRenderGeom(device.Get(), false);
    unmapped->ReleaseRef();
    // No polyline carried descriptors, so there is no mapping at all, not an empty one.
    EXPECT_EQ(unmapped->LineIndexMapping(), nullptr);
    // Without a device, or below without lines, the result is null and there is no reference to
    // release.
    EXPECT_EQ(plain->GenerateRenderGeom(nullptr, false), nullptr);
    EditableLineBuffer empty;
    EXPECT_EQ(empty.GenerateRenderGeom(device.Get(), false), nullptr);
}

TEST(LineConnectivityTest, EncodingAndPolylinePoints)
{
    // An open range covers whole pairs, so last minus first is odd, here 5. Closing stores 4
    // instead, and the even difference is the mark. Both count three segments; the open line has
    // one more point than segments, the closed one as many.
    LineConnectivity c(nullptr, eEdgeConnectivity);
    c.AddPolyline(0, 5, false);
    c.AddPolyline(0, 5, true);
    EXPECT_EQ(c.GetPolyline(0)[1], 5);
    EXPECT_FALSE(c.IsClosed(0));
    EXPECT_EQ(c.LineSegmentCount(0), 3);
    EXPECT_EQ(c.PointCount(0), 4);
    EXPECT_EQ(c.GetPolyline(1)[1], 4);
    EXPECT_TRUE(c.IsClosed(1));
    EXPECT_EQ(c.LineSegmentCount(1), 3);
    EXPECT_EQ(c.PointCount(1), 3);

    std::vector<float> tri = {0, 0, 0, 1, 0, 0, 1, 0, 0, 2, 2, 0, 2, 2, 0, 0, 0, 0};
    auto mesh = LineMesh(tri);
    LineConnectivity t(nullptr, eEdgeConnectivity);
    t.SetAttachment(*mesh);
    t.AddPolyline(0, 5, true);
    // Points can be read between BeginAccess and EndAccess. The bracket does not nest: a second
    // BeginAccess before the end is refused.
    ASSERT_TRUE(t.BeginAccess());
    EXPECT_FALSE(t.BeginAccess());
    ConnectivityPolyline out;
    ASSERT_TRUE(t.GetPolyline(0, out));
    t.EndAccess();
    ASSERT_EQ(out.points.size(), 3u);
    EXPECT_TRUE(out.closed);
    EXPECT_EQ(out.points[1].x, 1.0f);
    EXPECT_EQ(out.points[2].y, 2.0f);
}

TEST(LineConnectivityTest, RenderIndicesOfSelectedPolylines)
{
    // The polyline covers index positions 0 to 5, so the trailing pair 3, 3 must not appear in the
    // result.
    auto indexed = LineMesh(Square(), {0, 1, 1, 2, 2, 0, 3, 3});
    LineConnectivity c(nullptr, eEdgeConnectivity);
    c.SetAttachment(*indexed);
    c.AddPolyline(0, 5, true);
    Devices::AIndexBuffer* out = nullptr;
    ASSERT_TRUE(c.GetPolylinesForRender({0}, out));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->ElementCount(), 6);
    EXPECT_EQ(out->ElementSize(), 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out->Index(i), indexed->IndexBuffer()->Index(i));
    // A failed call also resets the output pointer, so a buffer from an earlier call is not
    // mistaken for a new result.
    EXPECT_FALSE(c.GetPolylinesForRender({3}, out)); // no such polyline
    EXPECT_EQ(out, nullptr);
    c.EndAccess();

    auto plain = LineMesh(Square());
    LineConnectivity p(nullptr, eEdgeConnectivity);
    p.SetAttachment(*plain);
    p.AddPolyline(0, 3, false);
    EXPECT_FALSE(p.GetPolylinesForRender({0}, out)); // no index buffer: nothing to give
    EXPECT_EQ(out, nullptr);
}

TEST(LineConnectivityTest, MergeConcatenatesMatchingItems)
{
    std::vector<float> four(12, 0.0f), six(18, 1.0f);
    auto a = LineMesh(four), b = LineMesh(six);
    LineConnectivity ca(nullptr, eEdgeConnectivity), cb(nullptr, eEdgeConnectivity), out(nullptr, eItemBufferConnectivity);
    // Attached to vertex buffers alone, so the merge has no indices to join and leaves ib null.
    ca.SetAttachment(*a->VertexBuffer());
    cb.SetAttachment(*b->VertexBuffer());
    ca.Connectivity({0, 3});
    cb.Connectivity({0, 5});
    Devices::AIndexBuffer* ib = nullptr;
    Devices::AVertexBuffer* vb = nullptr;
    ASSERT_TRUE(LineConnectivity::Merge(ca, cb, out, ib, vb));
    Objects::AutoPtr<Devices::AVertexBuffer> vertices(vb);
    // Merge hands its result over with a reference. The holder took another one, so the first is
    // dropped by hand, and only after the holder exists.
    vb->ReleaseRef();
    EXPECT_EQ(ib, nullptr);
    EXPECT_EQ(vb->VertexCount(), 10);
    // The second item's numbers move up by the first item's four vertices: 0, 5 becomes 4, 9. The
    // output keeps its own type even though both inputs are edge connectivities.
    EXPECT_EQ(out.Pairs(), (std::vector<int>{0, 3, 4, 9}));
    EXPECT_EQ(out.ConnectType(), eItemBufferConnectivity);

    auto indexed = LineMesh(four, {0, 1});
    LineConnectivity ci(nullptr, eEdgeConnectivity);
    ci.SetAttachment(*indexed);
    // An indexed item and a plain one cannot be joined.
    EXPECT_FALSE(LineConnectivity::Merge(ci, cb, out, ib, vb));

    // 16-bit indices that pass 65535 once shifted become 32-bit ones.
    std::vector<float> many(size_t(65535) * 3, 0.0f);
    // 65534 is the last of 65535 vertices and still fits 16 bits. The second item's index 3
    // becomes 65538, which does not.
    auto big = LineMesh(many, {0, 65534});
    auto small = LineMesh(four, {0, 3});
    LineConnectivity cbig(nullptr, eEdgeConnectivity), csmall(nullptr, eEdgeConnectivity);
    cbig.SetAttachment(*big);
    csmall.SetAttachment(*small);
    ASSERT_TRUE(LineConnectivity::Merge(cbig, csmall, out, ib, vb));
    Objects::AutoPtr<Devices::AIndexBuffer> merged(ib);
    ib->ReleaseRef();
    Objects::AutoPtr<Devices::AVertexBuffer> mergedVertices(vb);
    vb->ReleaseRef();
    EXPECT_EQ(ib->ElementSize(), 4);
    EXPECT_EQ(ib->Index(3), 65535u + 3u);
}

TEST(LineConnectivityTest, ContainerFindsAndClearsByType)
{
    Objects::AutoPtr<LineConnectivityContainer> box(new LineConnectivityContainer());
    // Only the addresses serve, as three distinct keys. There are no render items behind them, so
    // nothing reached from this test may call through these pointers.
    int tags[3];
    auto item = [&](int i) { return reinterpret_cast<Devices::IRenderItem*>(&tags[i]); };
    const ConnectivityType types[3] = {eEdgeConnectivity, eItemBufferConnectivity, eEdgeConnectivity};
    for (int i = 0; i < 3; ++i)
    {
        // The local holder lets go at the end of each round, so the container has to keep a
        // reference of its own.
        Objects::AutoPtr<LineConnectivity> c(new LineConnectivity(item(i), types[i]));
        box->AddConnectivity(c.Get());
    }
    EXPECT_EQ(box->GetConnectivity(item(1))->ConnectType(), eItemBufferConnectivity);
    // Both edge entries go, the first and the last, which leaves the middle one.
    box->Clear(eEdgeConnectivity);
    ASSERT_EQ(box->Count(), 1);
    EXPECT_EQ(box->At(0)->RenderItem(), item(1));
    box->RemoveConnectivity(item(1));
    EXPECT_EQ(box->Count(), 0);
    EXPECT_EQ(LineConnectivityContainer::LineConnectivityContainerID(),
              Objects::Intern(u"LineConnectivityContainer"));
}
} // namespace
} // namespace Vyx::Graphics
