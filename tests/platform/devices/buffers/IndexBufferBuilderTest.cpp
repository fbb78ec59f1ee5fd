/*
 * Checks which element size a builder gives the index buffer it makes, and how the indices of one
 * builder are spliced into another.
 */
#include "platform/devices/buffers/IndexBufferBuilder.h"
#include "platform/devices/buffers/IndexBuffer.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(IndexBufferBuilderTest, SixteenBitOnlyWhenAskedAndEveryIndexFits)
{
    IndexBufferBuilder small;
    // 65535 is the largest value 16 bits hold; 65536 below is the first that forces four bytes
    // even when sixteen bits are asked for.
    small.AddTriangle(0, 1, 65535);
    IndexBufferBuilder large;
    large.AddTriangle(0, 1, 65536);
    struct
    {
        IndexBufferBuilder* builder;
        bool sixteen;
        int size;
    } cases[] = {{&small, true, 2}, {&small, false, 4}, {&large, true, 4}};
    for (auto& c : cases)
    {
        Vyx::Objects::AutoPtr<AIndexBuffer> ib = c.builder->ToIndexBuffer(nullptr, c.sixteen);
        ASSERT_NE(ib, nullptr);
        EXPECT_EQ(ib->ElementSize(), c.size);
        EXPECT_EQ(ib->ElementCount(), 3);
        EXPECT_EQ(ib->Index(2), c.builder == &small ? 65535u : 65536u);
        ib = nullptr;
    }
    IndexBufferBuilder empty;
    EXPECT_EQ(empty.ToIndexBuffer(), nullptr);
}

} // namespace DeviceTests

namespace DeviceTests
{
TEST(IndexBufferBuilderTest, InsertedIndicesKeepTheirValuesAndPushTheRestBack)
{
    IndexBufferBuilder ib(4, false);
    IndexBufferBuilder more(4, false);
    ib.AddTriangle(0, 1, 2);
    more.AddTriangle(7, 8, 9);
    // Only three indices are held, so position 4 is past the end and the insert is refused.
    EXPECT_FALSE(ib.InsertIndexBufferBuilder(more, 4));
    EXPECT_TRUE(ib.InsertIndexBufferBuilder(more, 1));
    // Index 0 stays, 7, 8 and 9 go in without being rebased, and 1 and 2 move to places 4 and 5.
    const uint32_t expected[] = {0, 7, 8, 9, 1, 2};
    ASSERT_EQ(ib.Count(), 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ib.Indices()[i], expected[i]) << i;
    EXPECT_GE(ib.Capacity(), 6);
}
} // namespace DeviceTests
