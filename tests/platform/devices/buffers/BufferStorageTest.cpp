#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/model/AutoPtr.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
namespace
{
// True when `p` lies inside the object at `object` of `size` bytes: the
// buffer keeps its data inline, with no block of its own.
bool Inside(const void* p, const void* object, size_t size)
{
    const auto* b = static_cast<const uint8_t*>(object);
    const auto* q = static_cast<const uint8_t*>(p);
    return q >= b && q < b + size;
}

// Positions 0, 1, 2, ... as floats.
std::vector<float> Counting(int floats)
{
    std::vector<float> v(static_cast<size_t>(floats));
    for (int i = 0; i < floats; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(i);
    return v;
}
} // namespace

// A box's positions fit inside the buffer; a larger buffer has a block of its
// own. Either way the data reads back as given, and writes through a mapping
// are kept and counted as a new revision.
TEST(VertexBufferStorage, SmallDataInlineLargeDataInABlockBothReadAndWriteTheSame)
{
    AVertexFormat* format = FormatCache::Acquire(eVFPosition);
    for (int vertices : {1, 8, 9, 1000})
    {
        SCOPED_TRACE(vertices);
        const std::vector<float> xyz = Counting(vertices * 3);
        Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(format, vertices, xyz.data()));
        ASSERT_TRUE(vb->IsValid());
        ASSERT_EQ(vb->StreamCount(), 1);
        EXPECT_EQ(vb->StreamSize(0), xyz.size() * 4);
        EXPECT_EQ(vb->SizeInMemory(), xyz.size() * 4);
        EXPECT_EQ(Inside(vb->StreamData(0), vb.Get(), sizeof(AVertexBuffer)),
                  xyz.size() * 4 <= AVertexBuffer::kInlineBytes);
        EXPECT_EQ(std::memcmp(vb->StreamData(0), xyz.data(), xyz.size() * 4), 0);

        const uint64_t revision = vb->Revision();
        auto* w = static_cast<float*>(vb->Map(0, eMapWrite));
        ASSERT_EQ(w, reinterpret_cast<const float*>(vb->StreamData(0)));
        w[xyz.size() - 1] = -7.0f;
        vb->UnMap(0);
        EXPECT_EQ(vb->Revision(), revision + 1);
        EXPECT_EQ(reinterpret_cast<const float*>(vb->StreamData(0))[xyz.size() - 1], -7.0f);
    }
}

// Streams lie back to back: each maps to its own bytes, taken in order from
// the data given, and a buffer made without data starts cleared.
TEST(VertexBufferStorage, StreamsAreSeparateAndInOrder)
{
    AVertexFormat two;
    two.AddField(VertexField(eFieldFloat3, eUsagePosition, -1, 0, 0));
    two.AddField(VertexField(eFieldFloat3, eUsageNormal, -1, 0, 1));
    AVertexFormat* format = FormatCache::Acquire(two);
    ASSERT_EQ(format->StreamCount(), 2);
    for (int vertices : {2, 100})
    {
        SCOPED_TRACE(vertices);
        const std::vector<float> data = Counting(vertices * 6);
        Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(format, vertices, data.data()));
        ASSERT_EQ(vb->StreamCount(), 2);
        const size_t bytes = static_cast<size_t>(vertices) * 12;
        ASSERT_EQ(vb->StreamSize(0), bytes);
        ASSERT_EQ(vb->StreamSize(1), bytes);
        EXPECT_EQ(std::memcmp(vb->StreamData(0), data.data(), bytes), 0);
        EXPECT_EQ(std::memcmp(vb->StreamData(1), data.data() + vertices * 3, bytes), 0);
        EXPECT_EQ(vb->Map(1, eMapRead), vb->StreamData(1));
        EXPECT_EQ(vb->Map(2, eMapRead), nullptr);
        EXPECT_EQ(vb->StreamData(-1), nullptr);

        Vyx::Objects::AutoPtr<AVertexBuffer> cleared(new AVertexBuffer(format, vertices));
        const auto* n = reinterpret_cast<const float*>(cleared->StreamData(1));
        for (int i = 0; i < vertices * 3; ++i)
            ASSERT_EQ(n[i], 0.0f);
    }
}

// No vertices or no format: no data to map, no streams without a format.
TEST(VertexBufferStorage, EmptyBuffersMapToNothing)
{
    Vyx::Objects::AutoPtr<AVertexBuffer> none(new AVertexBuffer(FormatCache::Acquire(eVFPosition), 0));
    EXPECT_TRUE(none->IsValid());
    EXPECT_EQ(none->StreamCount(), 1);
    EXPECT_EQ(none->Map(0, eMapRead), nullptr);
    EXPECT_EQ(none->SizeInMemory(), 0u);
    Vyx::Objects::AutoPtr<AVertexBuffer> formatless(new AVertexBuffer(nullptr, 5));
    EXPECT_EQ(formatless->StreamCount(), 0);
    EXPECT_EQ(formatless->Map(0, eMapRead), nullptr);
}

// The GL handles are made on the first request, one per stream, and stay.
TEST(VertexBufferStorage, GpuHandlesAreMadeOnDemandAndStay)
{
    AVertexFormat two;
    two.AddField(VertexField(eFieldFloat3, eUsagePosition, -1, 0, 0));
    two.AddField(VertexField(eFieldFloat3, eUsageNormal, -1, 0, 1));
    Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(FormatCache::Acquire(two), 4));
    EXPECT_FALSE(vb->IsHwBuffer());
    GpuHandle& first = vb->Gpu(0);
    GpuHandle& second = vb->Gpu(1);
    EXPECT_NE(&first, &second);
    EXPECT_EQ(&vb->Gpu(0), &first);
    EXPECT_EQ(first.name, 0u);
    EXPECT_FALSE(vb->IsHwBuffer());
}

// A box's 36 16-bit indices fit inside the buffer; more have a block of
// their own. Both read back as given, widened, and keep their largest index.
TEST(IndexBufferStorage, SmallIndicesInlineLargeInABlockBothReadTheSame)
{
    struct Case
    {
        int count, elementSize;
    };
    for (const Case c : {Case{36, 2}, Case{18, 4}, Case{37, 2}, Case{19, 4}, Case{5000, 2}, Case{5000, 4}})
    {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.elementSize);
        std::vector<uint8_t> bytes(static_cast<size_t>(c.count * c.elementSize));
        for (int i = 0; i < c.count; ++i)
        {
            const uint32_t v = static_cast<uint32_t>((i * 7) % 1000);
            if (c.elementSize == 2)
            {
                const uint16_t s = static_cast<uint16_t>(v);
                std::memcpy(&bytes[static_cast<size_t>(i) * 2], &s, 2);
            }
            else
                std::memcpy(&bytes[static_cast<size_t>(i) * 4], &v, 4);
        }
        Vyx::Objects::AutoPtr<AIndexBuffer> ib(new AIndexBuffer(c.count, c.elementSize, bytes.data()));
        ASSERT_TRUE(ib->IsValid());
        EXPECT_EQ(ib->SizeInMemory(), bytes.size());
        EXPECT_EQ(Inside(ib->Data(), ib.Get(), sizeof(AIndexBuffer)),
                  bytes.size() <= AIndexBuffer::kInlineBytes);
        EXPECT_EQ(std::memcmp(ib->Data(), bytes.data(), bytes.size()), 0);
        uint32_t max = 0;
        for (int i = 0; i < c.count; ++i)
        {
            ASSERT_EQ(ib->Index(i), static_cast<uint32_t>((i * 7) % 1000));
            max = std::max(max, ib->Index(i));
        }
        EXPECT_EQ(ib->MaxIndex(), max);
        EXPECT_EQ(ib->Index(c.count), 0u);

        // A write through a mapping is a new revision with its own largest index.
        auto* w = static_cast<uint8_t*>(ib->Map(eMapWrite));
        ASSERT_EQ(w, ib->Data());
        std::memset(w, 0, bytes.size());
        ib->UnMap();
        EXPECT_EQ(ib->MaxIndex(), 0u);
    }
}

TEST(IndexBufferStorage, EmptyAndGpuHandle)
{
    Vyx::Objects::AutoPtr<AIndexBuffer> none(new AIndexBuffer(0, 2));
    EXPECT_EQ(none->Map(eMapRead), nullptr);
    EXPECT_EQ(none->MaxIndex(), 0u);
    Vyx::Objects::AutoPtr<AIndexBuffer> ib(new AIndexBuffer(6, 4));
    EXPECT_EQ(ib->ElementSize(), 4);
    EXPECT_EQ(ib->Index(5), 0u);
    GpuHandle& gpu = ib->Gpu();
    EXPECT_EQ(&ib->Gpu(), &gpu);
    EXPECT_EQ(gpu.name, 0u);
}
} // namespace DeviceTests
