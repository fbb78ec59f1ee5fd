/*
 * Checks how a node's draw-order depth is carried in the draw-order channel of its vertices.
 * AddDepthOffset adds depth - 1 to a range of vertices in a builder, and SourceDepth reads a depth
 * back from the finished buffer as 1 minus the value of the range's first vertex. The last test
 * covers depths attached to a node instead of written to vertices.
 */
#include "core/drawOrder/DrawOrderDepthChannel.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "tests/core/SceneFixtures.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Vyx;
using namespace Vyx::Graphics;

namespace
{
// Six vertices; with a draw-order channel it holds 1 everywhere.
void SixVertices(Devices::VertexBufferBuilder& vb)
{
    // Six positions of three floats each.
    const std::vector<float> xyz(18, 0.5f);
    vb.AddPositions(6, xyz.data());
    if (Devices::AVertexFormat* format = vb.VertexFormat(); format->HasSemantic(Devices::eUsageDrawOrder))
    {
        const int stream = format->StreamOfSemantic(Devices::eUsageDrawOrder);
        const int at = format->OffsetOfSemantic(Devices::eUsageDrawOrder);
        // Stride and offset count floats, not bytes: the value of vertex v lies at v * stride +
        // offset.
        for (int v = 0; v < 6; ++v)
            vb.Stream(stream)[v * vb.Stride(stream) + at] = 1.0f;
    }
}

std::vector<float> Floats(const Devices::VertexBufferBuilder& vb)
{
    std::vector<float> all;
    // Takes in all streams, so a comparison also catches a write that lands outside the draw-order
    // channel.
    for (int s = 0; s < vb.StreamCount(); ++s)
        all.insert(all.end(), vb.Stream(s), vb.Stream(s) + size_t(vb.Stride(s)) * size_t(vb.VertexCount()));
    return all;
}
} // namespace

TEST(DrawOrderDepthChannel, ANodeAtAQuarterOffsetsItsOwnVerticesOnly)
{
    Devices::VertexBufferBuilder vb(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFDrawOrder));
    SixVertices(vb);
    // Start 2 and count 3 cover vertices 2, 3 and 4. Each gets 0.25 - 1 = -0.75 added, which turns
    // 1 into 0.25.
    ASSERT_TRUE(DrawOrderDepthChannel::AddDepthOffset(vb, 2, 3, 0.25f));
    Devices::AVertexFormat* format = vb.VertexFormat();
    const int stream = format->StreamOfSemantic(Devices::eUsageDrawOrder);
    const int at = format->OffsetOfSemantic(Devices::eUsageDrawOrder);
    for (int v = 0; v < 6; ++v)
    {
        const float expected = v >= 2 && v < 5 ? 1.0f - 0.75f : 1.0f;
        EXPECT_EQ(vb.Stream(stream)[v * vb.Stride(stream) + at], expected) << v;
    }
    const std::vector<float> before = Floats(vb);
    EXPECT_TRUE(DrawOrderDepthChannel::AddDepthOffset(vb, 0, 6, 1.0f)) << "depth 1 writes nothing";
    // 4 + 3 = 7 exceeds the six vertices. The call must refuse as a whole and not write vertices 4
    // and 5 first.
    EXPECT_FALSE(DrawOrderDepthChannel::AddDepthOffset(vb, 4, 3, 0.5f)) << "past the last vertex";
    EXPECT_FALSE(DrawOrderDepthChannel::AddDepthOffset(vb, -1, 2, 0.5f));
    EXPECT_EQ(Floats(vb), before);
}

TEST(DrawOrderDepthChannel, AFormatWithoutTheChannelIsLeftAlone)
{
    Devices::VertexBufferBuilder vb(Devices::FormatCache::Acquire(Devices::eVFPosition));
    SixVertices(vb);
    const std::vector<float> before = Floats(vb);
    EXPECT_FALSE(DrawOrderDepthChannel::AddDepthOffset(vb, 0, 6, 0.25f));
    EXPECT_EQ(Floats(vb), before);
    Objects::AutoPtr<Devices::AVertexBuffer> buffer(vb.ToVertexBuffer());
    // Without the channel the answer is 1, the depth whose offset is 0.
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(buffer.Get(), 0, 6), 1.0f);
}

TEST(DrawOrderDepthChannel, SourceDepthReadsTheFirstVertexOfTheSource)
{
    Devices::VertexBufferBuilder vb(
        Devices::FormatCache::Acquire(Devices::eVFPosition | Devices::eVFDrawOrder));
    SixVertices(vb);
    // Vertices 3 to 5 now hold 0.25, while 0 to 2 keep 1, so the two halves stand for two sources
    // in one buffer.
    DrawOrderDepthChannel::AddDepthOffset(vb, 3, 3, 0.25f);
    Objects::AutoPtr<Devices::AVertexBuffer> buffer(vb.ToVertexBuffer());
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(buffer.Get(), 0, 3), 0.0f) << "1 - 1";
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(buffer.Get(), 3, 3), 0.75f) << "1 - 0.25";
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(buffer.Get(), 3, 0), 1.0f) << "no vertex";
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(buffer.Get(), 9, 1), 1.0f) << "outside the buffer";
    EXPECT_EQ(DrawOrderDepthChannel::SourceDepth(nullptr, 0, 1), 1.0f);
}

TEST(DrawOrderDepthChannel, AttachedDepthsAreReplacedNotStacked)
{
    Fixtures::Ref<Fixtures::TestNode> node;
    float z = 0.0f;
    // The return value tells whether a depth is attached; z alone could not, since 0 is a valid
    // depth.
    EXPECT_FALSE(DrawOrderDepthChannel::AttachedDepth(*node.get(), z));
    DrawOrderDepthChannel::AttachDepth(*node.get(), 0.0f);
    ASSERT_TRUE(DrawOrderDepthChannel::AttachedDepth(*node.get(), z)) << "a depth of 0 is still a depth";
    EXPECT_EQ(z, 0.0f);
    DrawOrderDepthChannel::AttachDepth(*node.get(), 0.625f);
    ASSERT_TRUE(DrawOrderDepthChannel::AttachedDepth(*node.get(), z));
    EXPECT_EQ(z, 0.625f);
    // The second depth took the place of the first, so one attachment remains.
    EXPECT_EQ(node->AttachmentCount(), 1);
}
