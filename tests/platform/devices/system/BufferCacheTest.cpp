/*
 * Checks that a BufferCache finds buffers by name, replaces the one held under a name and removes
 * a buffer given by pointer. Vertex and index buffers share the names, so an index buffer can take
 * the place of a vertex buffer. Reference counts show when the cache lets go.
 */
#include "platform/devices/system/BufferCache.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(BufferCacheTest, NamedBuffersAreSharedReplacedAndRemoved)
{
    BufferCache cache;
    const float xyz[6] = {0, 0, 0, 1, 2, 3};
    AVertexBuffer* points = BufferCache::CreatePositionBuffer(2, xyz);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->VertexFormat(), FormatCache::Acquire(eVFPosition));
    // Index 5 is z of the second point, as each point takes three floats.
    EXPECT_EQ(reinterpret_cast<const float*>(points->StreamData(0))[5], 3.0f);
    const uint16_t idx[3] = {0, 1, 1};
    AIndexBuffer* indices = BufferCache::CreateIndexBuffer(3, 0, idx);
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->ElementSize(), 2);
    EXPECT_EQ(BufferCache::CreateIndexBuffer(0, 0, idx), nullptr);

    Vyx::Objects::UString* name = Vyx::Objects::Intern(u"Unit.Point.VB");
    ASSERT_TRUE(cache.Add(name, points));
    EXPECT_EQ(cache.Acquire(name), points);
    EXPECT_EQ(cache.Acquire(Vyx::Objects::Intern(u"Missing")), nullptr);
    points->AddRef(); // the test keeps one too
    ASSERT_TRUE(cache.Add(name, indices));
    // The cache has dropped its reference, so the one added above is left and the test must
    // release it at the end.
    EXPECT_EQ(points->RefCount(), 1) << "the replaced buffer is released";
    EXPECT_EQ(cache.Acquire(name), indices);
    EXPECT_TRUE(cache.Remove(indices));
    EXPECT_FALSE(cache.Remove(indices));
    EXPECT_EQ(cache.Count(), 0);
    points->ReleaseRef();
}

} // namespace DeviceTests
