/*
 * Checks that the format cache turns a bit code or a hand-built field list into a layout with the
 * right strides, streams and offsets, and that equal layouts yield one and the same object.
 * Callers may therefore compare formats by pointer.
 */
#include <cstdint>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

struct FormatCase
{
    uint32_t bits;
    int stride; // in 4-byte words
    int fields;
};

class VertexFormatCodeTest : public ::testing::TestWithParam<FormatCase>
{
};

TEST_P(VertexFormatCodeTest, LayoutMatchesTheCodeAndIsCanonical)
{
    const FormatCase& c = GetParam();
    AVertexFormat* f = FormatCache::Acquire(c.bits);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Stride(0), c.stride);
    EXPECT_EQ(f->FieldCount(), c.fields);
    EXPECT_EQ(f->FormatBits(), c.bits);
    EXPECT_EQ(FormatCache::Acquire(c.bits), f);
    // A separate format object built from the same bits must lead to the cached one too.
    EXPECT_EQ(FormatCache::Acquire(AVertexFormat(c.bits)), f);
}

// The sizes add up: 0x1 takes 3 words, 0x3 takes 6 and 0x10001 takes 5, so 0x10003 takes 3 + 3 + 2
// = 8 in three fields.
INSTANTIATE_TEST_SUITE_P(Codes, VertexFormatCodeTest,
                         ::testing::Values(FormatCase{0x1, 3, 1}, FormatCase{0x3, 6, 2},
                                           FormatCase{0x81, 4, 2}, FormatCase{0x101, 7, 2},
                                           FormatCase{0x10001, 5, 2}, FormatCase{0x10003, 8, 3},
                                           FormatCase{0x30001, 7, 3}, FormatCase{0xF0001, 11, 5},
                                           FormatCase{0x5, 4, 2}));

TEST(VertexFormatTest, EqualLayoutsShareOneObjectAndDifferentOnesDoNot)
{
    AVertexFormat custom;
    custom.AddField(VertexField(eFieldFloat3, eUsagePosition));
    custom.AddField(VertexField(eFieldFloat1, eUsageDrawOrder));
    custom.AddField(VertexField(eFieldFloat2, eUsageTexCoord, -1, 0, 1)); // a second stream
    AVertexFormat* canonical = FormatCache::Acquire(custom);
    ASSERT_NE(canonical, nullptr);
    // The cache hands out an object of its own, not the caller's local one.
    EXPECT_NE(canonical, &custom);
    EXPECT_EQ(FormatCache::Acquire(custom), canonical);
    EXPECT_NE(canonical, FormatCache::Acquire(eVFPosition | eVFDrawOrder));
    EXPECT_EQ(canonical->StreamCount(), 2);
    EXPECT_EQ(canonical->StreamOfSemantic(eUsageDrawOrder), 0);
    // Offsets count words within the stream, and three position floats come first.
    EXPECT_EQ(canonical->OffsetOfSemantic(eUsageDrawOrder), 3);
    EXPECT_EQ(canonical->StreamOfSemantic(eUsageTexCoord), 1);
    EXPECT_EQ(canonical->FormatBits(true) & 0x80000u, 0x80000u);
    EXPECT_EQ(canonical->OffsetOfSemantic(eUsageNormal), -1);
}

} // namespace DeviceTests
