#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/BufferData.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/model/AutoPtr.h"
#include "platform/objects/strings/UString.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{
namespace
{
// Positions 0, 1, 2, ... as floats.
std::vector<float> Counting(int floats)
{
    std::vector<float> v(static_cast<size_t>(floats));
    for (int i = 0; i < floats; ++i)
        v[static_cast<size_t>(i)] = static_cast<float>(i);
    return v;
}
} // namespace

// Two buffers made from the same small data (a box's positions) share it;
// larger data has a block of each buffer's own. Either way the data reads
// back as given, and a write through a mapping is kept, counted as a new
// revision, and seen by no other buffer.
TEST(VertexBufferStorage, EqualSmallDataIsSharedUntilOneIsWritten)
{
    AVertexFormat* format = FormatCache::Acquire(eVFPosition);
    for (int vertices : {1, 8, 21, 22, 1000})
    {
        SCOPED_TRACE(vertices);
        const std::vector<float> xyz = Counting(vertices * 3);
        Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(format, vertices, xyz.data()));
        Vyx::Objects::AutoPtr<AVertexBuffer> twin(new AVertexBuffer(format, vertices, xyz.data()));
        ASSERT_TRUE(vb->IsValid());
        ASSERT_EQ(vb->StreamCount(), 1);
        EXPECT_EQ(vb->VertexCount(), vertices);
        EXPECT_EQ(vb->StreamSize(0), xyz.size() * 4);
        EXPECT_EQ(vb->SizeInMemory(), xyz.size() * 4);
        EXPECT_EQ(vb->StreamData(0) == twin->StreamData(0), xyz.size() * 4 <= BufferData::kSharedBytes);
        EXPECT_EQ(std::memcmp(vb->StreamData(0), xyz.data(), xyz.size() * 4), 0);

        const uint64_t revision = vb->Revision();
        ASSERT_EQ(revision, twin->Revision());
        auto* w = static_cast<float*>(vb->Map(0, eMapWrite));
        ASSERT_EQ(w, reinterpret_cast<const float*>(vb->StreamData(0)));
        w[xyz.size() - 1] = -7.0f;
        vb->UnMap(0);
        EXPECT_EQ(vb->Revision(), revision + 1);
        EXPECT_EQ(reinterpret_cast<const float*>(vb->StreamData(0))[xyz.size() - 1], -7.0f);
        EXPECT_EQ(twin->Revision(), revision);
        EXPECT_EQ(std::memcmp(twin->StreamData(0), xyz.data(), xyz.size() * 4), 0);

        // Written data is the buffer's own: new buffers of the old data do
        // not share it, and a further write is made in place.
        Vyx::Objects::AutoPtr<AVertexBuffer> third(new AVertexBuffer(format, vertices, xyz.data()));
        EXPECT_NE(third->StreamData(0), vb->StreamData(0));
        EXPECT_EQ(vb->Map(0, eMapWrite), w);
        vb->UnMap(0);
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

// Buffers of the same small indices (a box's 36 16-bit ones) share them;
// more have a block of each buffer's own. Both read back as given, widened,
// and keep their largest index; a write is the writer's alone.
TEST(IndexBufferStorage, EqualSmallIndicesAreSharedUntilOneIsWritten)
{
    struct Case
    {
        int count, elementSize;
    };
    for (const Case c : {Case{36, 2}, Case{18, 4}, Case{128, 2}, Case{129, 2}, Case{65, 4}, Case{5000, 4}})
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
        Vyx::Objects::AutoPtr<AIndexBuffer> twin(new AIndexBuffer(c.count, c.elementSize, bytes.data()));
        ASSERT_TRUE(ib->IsValid());
        EXPECT_EQ(ib->SizeInMemory(), bytes.size());
        EXPECT_EQ(ib->Data() == twin->Data(), bytes.size() <= BufferData::kSharedBytes);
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
        EXPECT_EQ(twin->MaxIndex(), max);
        EXPECT_EQ(std::memcmp(twin->Data(), bytes.data(), bytes.size()), 0);
    }
}

// What a host sets on a buffer reads back, beside its data; the defaults
// read back without any being set.
TEST(BufferStorage, NamesDevicesAndFlagsReadBackAsSet)
{
    const float xyz[3] = {1, 2, 3};
    AVertexFormat* format = FormatCache::Acquire(eVFPosition);
    Vyx::Objects::AutoPtr<AVertexBuffer> plain(new AVertexBuffer(format, 1, xyz));
    EXPECT_EQ(plain->Usage(), 0);
    EXPECT_EQ(plain->Access(), 3);
    EXPECT_EQ(plain->State(), 2);
    EXPECT_EQ(plain->Name(), nullptr);
    EXPECT_EQ(plain->VirtualDevice(), nullptr);
    EXPECT_EQ(plain->InstancedBuffer(), nullptr);

    auto* device = reinterpret_cast<AVirtualDevice*>(plain.Get()); // only compared
    Vyx::Objects::UString* name = Vyx::Objects::Intern(u"Stored");
    Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(format, 1, xyz, 5, 1, 7, device));
    EXPECT_EQ(vb->StreamData(0), plain->StreamData(0));
    EXPECT_EQ(vb->Usage(), 5);
    EXPECT_EQ(vb->Access(), 1);
    EXPECT_EQ(vb->State(), 7);
    EXPECT_EQ(vb->VirtualDevice(), device);
    vb->State(9);
    vb->Name(name);
    vb->InstancedBuffer(plain);
    EXPECT_EQ(vb->State(), 9);
    EXPECT_EQ(vb->Name(), name);
    EXPECT_EQ(vb->InstancedBuffer(), plain.Get());
    EXPECT_EQ(plain->RefCount(), 2);
    vb = nullptr;
    EXPECT_EQ(plain->RefCount(), 1);

    const uint16_t indices[3] = {0, 2, 1};
    Vyx::Objects::AutoPtr<AIndexBuffer> ib(new AIndexBuffer(3, 2, indices, 4, 2, 6, device));
    ib->Name(name);
    EXPECT_EQ(ib->Usage(), 4);
    EXPECT_EQ(ib->Access(), 2);
    EXPECT_EQ(ib->State(), 6);
    EXPECT_EQ(ib->VirtualDevice(), device);
    EXPECT_EQ(ib->Name(), name);
    EXPECT_EQ(ib->MaxIndex(), 2u);
}

// Threads that make, read, write and drop buffers of the same small data at
// once each see their own data whole; no shared record outlives its buffers.
TEST(BufferStorage, SharingHoldsAcrossThreads)
{
    AVertexFormat* format = FormatCache::Acquire(eVFPosition);
    const std::vector<float> xyz = Counting(24);
    const int before = BufferData::SharedCount();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; i < 2000; ++i)
                {
                    Vyx::Objects::AutoPtr<AVertexBuffer> vb(new AVertexBuffer(format, 8, xyz.data()));
                    if ((i + t) % 3 == 0)
                    {
                        auto* w = static_cast<float*>(vb->Map(0, eMapWrite));
                        w[0] = static_cast<float>(-1 - t);
                        vb->UnMap(0);
                        if (reinterpret_cast<const float*>(vb->StreamData(0))[0] != static_cast<float>(-1 - t))
                            ++wrong;
                    }
                    else if (std::memcmp(vb->StreamData(0), xyz.data(), xyz.size() * 4) != 0)
                        ++wrong;
                }
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(BufferData::SharedCount(), before);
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
