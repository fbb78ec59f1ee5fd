/*
 * Exercises the editable line buffer, which keeps vertices in one channel per usage, a W value per
 * vertex, and polylines as index ranges over those vertices. The tests build polylines point by
 * point or whole, then read them back through the segment iterator, the channels or the generated
 * LineBuffer. The rule behind most of them is that the vertex channels and the W channel stay at
 * the same count through appending, removing, copying and refining. Input of the wrong size is
 * refused and leaves the buffer as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/devices/buffers/VertexFormat.h"
#include "platform/stylization/LineBuffer.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "tests/stylization/lines/LineTestSupport.h"

namespace Vyx::Graphics
{
namespace
{
using Testing::PositionBuffer;
using Testing::PositionOf;

// A position takes three floats, 12 bytes, so a size of 11 is refused before a vertex or a
// polyline is added. The end index is inclusive: three vertices give start 0 and end 2. Close adds
// the segment from vertex 2 back to vertex 0, which raises the segment count from 2 to 3.
TEST(EditableLineBufferTest, MoveToLineToCloseBuildOnePolylineAndRefuseShortVertices)
{
    auto b = PositionBuffer();
    const float A[3] = {0, 0, 0}, B[3] = {1, 0, 0}, C[3] = {1, 1, 0};
    const float w0 = 0.5f, w1 = 2.0f, w2 = 3.0f;
    b->MoveTo(A, 11, &w0); // one byte short: nothing
    EXPECT_EQ(b->VertexCount(), 0);
    EXPECT_TRUE(b->Polylines().empty());
    b->MoveTo(A, 12, &w0);
    b->LineTo(B, 12, &w1);
    b->LineTo(C, 12, &w2, 7, 8, 9);
    ASSERT_EQ(b->Polylines().size(), 1u);
    EXPECT_EQ(b->Polylines()[0].start, 0);
    EXPECT_EQ(b->Polylines()[0].end, 2);
    EXPECT_EQ(b->GetLineSegmentCount(), 2);
    ASSERT_EQ(b->WChannel().Count(), 3);
    EXPECT_EQ(b->WChannel()[1], 2.0f);
    b->Close();
    EXPECT_EQ(b->GetLineSegmentCount(), 3);
    LineSegmentIterator it = b->GetLineSegmentIterator();
    // MoveFirst stops before the first segment, so a MoveNext has to succeed before GetLineSegment
    // is read. The third step reaches the closing segment.
    it.MoveFirst();
    int i0 = 0, i1 = 0;
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(it.MoveNext());
    it.GetLineSegment(i0, i1);
    EXPECT_EQ(i0, 2);
    EXPECT_EQ(i1, 0);
    EXPECT_FALSE(it.MoveNext());
}

TEST(EditableLineBufferTest, IteratorFollowsSegmentOrderAcrossOpenAndClosedPolylines)
{
    auto b = PositionBuffer();
    std::vector<float> v(8 * 3, 0.0f);
    for (int i = 0; i < 8; ++i)
        v[size_t(i) * 3] = float(i);
    b->AddPolyline(v.data(), 1, false); // too short: nothing
    EXPECT_EQ(b->VertexCount(), 0);
    // Three floats per vertex make offset 9 the fourth vertex and offset 15 the sixth. The
    // polylines thus hold vertices 0 to 2, 3 to 4 and 5 to 7, with 2 + 1 + 3 = 6 segments, the
    // last polyline being closed.
    b->AddPolyline(v.data(), 3, false);
    b->AddPolyline(v.data() + 9, 2, false);
    b->AddPolyline(v.data() + 15, 3, true);
    EXPECT_EQ(b->GetLineSegmentCount(), 6);
    EXPECT_EQ(b->WChannel().Count(), 8);
    // No segment joins two polylines: 2 to 3 and 4 to 5 are absent. The segment {3, 4} is a whole
    // polyline and so both start and end, while the closed polyline ends with its closing segment
    // {7, 5}.
    const int expected[6][2] = {{0, 1}, {1, 2}, {3, 4}, {5, 6}, {6, 7}, {7, 5}};
    const bool ends[6] = {false, true, true, false, false, true};
    const bool starts[6] = {true, false, true, true, false, false};
    LineSegmentIterator it = b->GetLineSegmentIterator();
    it.MoveFirst();
    for (int k = 0; k < 6; ++k)
    {
        ASSERT_TRUE(it.MoveNext());
        int i0, i1;
        it.GetLineSegment(i0, i1);
        EXPECT_EQ(i0, expected[k][0]) << k;
        EXPECT_EQ(i1, expected[k][1]) << k;
        EXPECT_EQ(it.AtPolylineEnd(), ends[k]) << k;
        EXPECT_EQ(it.AtPolylineStart(), starts[k]) << k;
    }
    EXPECT_FALSE(it.MoveNext());

    EditableLineBuffer empty;
    LineSegmentIterator none = empty.GetLineSegmentIterator();
    none.MoveFirst();
    EXPECT_FALSE(none.MoveNext());
}

// Byte fields are interpolated per component and truncated: halfway from 10 to 21 is 15.5 and
// gives 15, and halfway from 255 to 0 gives 127. Float fields follow a + t * (b - a), so 2 to 4 at
// 0.25 gives 2.5. The last case has no interpolation and must leave the output untouched.
TEST(EditableLineBufferTest, ChannelInterpolationByFieldType)
{
    struct Case
    {
        int type;
        std::vector<uint8_t> a, b;
        float t;
        std::vector<uint8_t> expected; // empty: nothing written
    };
    auto bytesOf = [](std::initializer_list<float> f)
    {
        std::vector<uint8_t> out(f.size() * 4);
        std::memcpy(out.data(), std::data(f), out.size());
        return out;
    };
    const Case cases[] = {
        {Devices::eFieldUByte4Norm, {10, 0, 255, 4}, {21, 100, 0, 4}, 0.5f, {15, 50, 127, 4}},
        {Devices::eFieldFloat1, bytesOf({3.25f}), bytesOf({9.0f}), 0.0f, bytesOf({3.25f})},
        {Devices::eFieldFloat2, bytesOf({0.0f, 2.0f}), bytesOf({4.0f, 4.0f}), 0.25f, bytesOf({1.0f, 2.5f})},
        {8, {1, 2, 3, 4}, {5, 6, 7, 8}, 0.5f, {}},
    };
    for (const Case& c : cases)
    {
        Devices::VertexField field(c.type, Devices::eUsageColor, 0);
        ChannelDesc channel(field, 0); // capacity 0 grows to the size needed
        const int size = int(c.a.size());
        if (channel.Stride() != size)
        {
            // A type without interpolation: nothing must be written.
            std::vector<uint8_t> out(8, 0xAB);
            // The output is filled with 0xAB beforehand, so a single written byte would show up in
            // the comparison.
            channel.Interpolate(0, 0, c.t, out.data(), int(out.size()));
            EXPECT_EQ(out, std::vector<uint8_t>(8, 0xAB));
            continue;
        }
        ASSERT_TRUE(channel.AddVertices(c.a.data(), 1));
        ASSERT_TRUE(channel.AddVertices(c.b.data(), 1));
        EXPECT_EQ(channel.ElementCount(), 2);
        std::vector<uint8_t> out(size_t(size), 0xAB);
        channel.Interpolate(0, 1, c.t, out.data(), size);
        EXPECT_EQ(out, c.expected.empty() ? std::vector<uint8_t>(size_t(size), 0xAB) : c.expected)
            << "type " << c.type;
    }
    ChannelDesc small(Devices::VertexField(Devices::eFieldFloat1, 0, 0), 8);
    // A length of 9 exceeds the capacity of 8 given to the constructor. The request is refused as
    // a whole, not cut down to 8, so the length stays 0.
    small.Length(9);
    EXPECT_EQ(small.Length(), 0);
}

// The first channel sets the vertex count and sizes the W channel to match. A later channel is
// taken only if its usage is new and its element count equal, so a second position channel and a
// normal channel of four elements are both refused.
TEST(EditableLineBufferTest, ChannelsMustMatchTheVerticesAndTheirUsage)
{
    EditableLineBuffer b;
    Devices::VertexField position(Devices::eFieldFloat3, Devices::eUsagePosition, 0);
    auto* five = new ChannelDesc(position, 0);
    float data[15] = {};
    five->AddVertices(data, 5);
    ASSERT_TRUE(b.AddVertexChannel(five));
    EXPECT_EQ(b.VertexCount(), 5);
    EXPECT_EQ(b.WChannel().Count(), 5);
    ChannelDesc again(position, 0);
    again.AddVertices(data, 5);
    EXPECT_FALSE(b.AddVertexChannel(&again)); // usage there already
    ChannelDesc four(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsageNormal, 0), 0);
    four.AddVertices(data, 4);
    EXPECT_FALSE(b.AddVertexChannel(&four)); // count differs
    // With the last channel gone no vertices are left, so the W values and polylines go too. A
    // second removal finds no such usage and returns false.
    EXPECT_TRUE(b.RemoveVertexChannel(Devices::eUsagePosition));
    EXPECT_EQ(b.VertexCount(), 0);
    EXPECT_EQ(b.WChannel().Count(), 0);
    EXPECT_TRUE(b.Polylines().empty());
    EXPECT_FALSE(b.RemoveVertexChannel(Devices::eUsagePosition));
}

// Changes the copy's vertices, polylines, position stream and W values in turn, then checks that
// the source buffer kept its own. It also shows that a vertex added without a W value gets 1.
TEST(EditableLineBufferTest, CopiesAreIndependent)
{
    auto b = Testing::PositionBuffer();
    const float v[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    b->AddPolyline(v, 3, false);
    Objects::AutoPtr<EditableLineBuffer> copy(static_cast<EditableLineBuffer*>(b->Clone()));
    const float p[3] = {5, 5, 5};
    copy->MoveTo(p, 12, nullptr);
    reinterpret_cast<float*>(copy->VertexChannel(0).Stream())[0] = 42.0f;
    copy->WChannel().SetAt(0, 7.0f);
    EXPECT_EQ(b->VertexCount(), 3);
    EXPECT_EQ(b->Polylines().size(), 1u);
    EXPECT_EQ(PositionOf(*b, 0).x, 0.0f);
    EXPECT_EQ(b->WChannel()[0], 1.0f);
    EXPECT_EQ(copy->VertexCount(), 4);
}

// The format puts a 12 byte position before a 4 byte colour, so a vertex has 16 bytes and its
// colour starts at byte 12. The thousand appends must split each vertex over both channels and
// keep them equally long.
TEST(EditableLineBufferTest, ManyAppendsKeepEveryChannelAtTheVertexCount)
{
    Devices::AVertexFormat format;
    format.AddField(Devices::VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
    format.AddField(Devices::VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 3));
    EditableLineBuffer b(&format);
    ASSERT_EQ(b.VertexBytes(), 16);
    uint8_t vertex[16] = {};
    b.MoveTo(vertex, 16, nullptr);
    for (int i = 1; i < 1000; ++i)
    {
        float x = float(i);
        std::memcpy(vertex, &x, 4);
        vertex[12] = uint8_t(i);
        b.LineTo(vertex, 16, nullptr);
    }
    EXPECT_EQ(b.VertexCount(), 1000);
    for (int k = 0; k < b.ChannelCount(); ++k)
        EXPECT_EQ(b.VertexChannel(k).ElementCount(), 1000);
    // The counter is stored in one byte, so 999 wraps to 231. Four colour bytes per vertex put the
    // last one at offset 999 * 4.
    EXPECT_EQ(uint8_t(b.VertexChannel(1).Stream()[999 * 4]), uint8_t(999));
}

TEST(EditableLineBufferTest, UniformRefinementInterpolatesAndRepeatsDescriptors)
{
    auto b = Testing::PositionBuffer();
    const float v[9] = {0, 0, 0, 2, 0, 0, 2, 3, 0};
    Objects::SegmentIndexDescList d;
    d.Add({10, 11, 0});
    d.Add({11, 12, 1});
    b->AddPolyline(v, 3, false, d);
    // The list gives the number of new vertices per segment: one in the first and two in the
    // second turn 3 vertices into 6 and 2 segments into 5. The new points are evenly spaced, at x
    // 1 and at y 1 and 2.
    ASSERT_TRUE(b->RefineAllSegmentsUniformly({1, 2}));
    ASSERT_EQ(b->VertexCount(), 6);
    EXPECT_EQ(b->Polylines()[0].end, 5);
    EXPECT_EQ(b->WChannel().Count(), 6);
    const float ys[6] = {0, 0, 0, 1, 2, 3};
    const float xs[6] = {0, 1, 2, 2, 2, 2};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(PositionOf(*b, i).x, xs[i]) << i;
        EXPECT_FLOAT_EQ(PositionOf(*b, i).y, ys[i]) << i;
    }
    const auto& r = b->Polylines()[0].segmentIndices;
    // Every new segment repeats the descriptor of the one it was cut from, so the source segments
    // read 0, 0, 1, 1, 1.
    ASSERT_EQ(r.Count(), 5);
    EXPECT_EQ(r[1].mSourceSegment, 0u);
    EXPECT_EQ(r[2].mSourceSegment, 1u);
    EXPECT_EQ(r[4].mSourceSegment, 1u);

    auto t = Testing::PositionBuffer();
    t->AddPolyline(v, 3, true);
    // In a closed polyline the last count belongs to the closing segment. Its midpoint between (2,
    // 3) and (0, 0) is (1, 1.5) and is appended as vertex 3, which also moves the polyline's end.
    ASSERT_TRUE(t->RefineAllSegmentsUniformly({0, 0, 1}));
    EXPECT_EQ(t->VertexCount(), 4);
    EXPECT_EQ(t->Polylines()[0].end, 3);
    EXPECT_FLOAT_EQ(PositionOf(*t, 3).x, 1.0f);
    EXPECT_FLOAT_EQ(PositionOf(*t, 3).y, 1.5f);
    EXPECT_FALSE(t->RefineAllSegmentsUniformly({1})); // not one count per segment
}

// A closed polyline of three points has three segments and takes three descriptors, the last for
// the closing one. They must reach the LineBuffer in order. The caller owns the returned buffer,
// and an empty source gives null instead of an empty buffer.
TEST(EditableLineBufferTest, LineBufferKeepsContoursAndDescriptors)
{
    auto b = Testing::PositionBuffer();
    const float v[9] = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    Objects::SegmentIndexDescList d;
    d.Add({0, 1, 0});
    d.Add({1, 2, 1});
    d.Add({2, 0, 2});
    b->AddPolyline(v, 3, true, d);
    std::unique_ptr<Symbols::LineBuffer> lines(b->GenerateLineBuffer());
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->ContourCount(), 1);
    EXPECT_TRUE(lines->ContourAt(0).closed);
    EXPECT_EQ(lines->PointCount(), 3);
    ASSERT_EQ(lines->SegmentTriples().size(), 3u);
    EXPECT_EQ(lines->SegmentTriples()[2].c, 2);
    EditableLineBuffer none;
    EXPECT_EQ(none.GenerateLineBuffer(), nullptr);
}
} // namespace
} // namespace Vyx::Graphics
