/*
 * Checks how extra vertex channels, such as colours and normals, are carried from source lines to
 * newly generated output vertices. A helper is given the fields to carry, then AcquireFormat fixes
 * that choice and prepares the output format, and ProcessChannels fills a vertex builder from
 * mappings that tie output vertices to source segments. The Rig supplies a single segment from x =
 * 0 to x = 10 with known values at both ends, so each expected result can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/devices/selection/LineMappings.h"
#include "stylization/lines/ChannelDesc.h"
#include "stylization/lines/EditableLineBuffer.h"
#include "stylization/lines/StyleChannelHelper.h"

namespace Vyx::Graphics
{
namespace
{
using H = StyleChannelHelper;
using Devices::VertexField;

TEST(StyleChannelHelperTest, DefaultOperationsAndTheChannelLimit)
{
    // The default depends on usage and type together. Positions are skipped, three-float normals
    // are interpolated and brought back to unit length, while a one-float normal is merely
    // interpolated. A usage or type outside the handled ones falls back to the first vertex's
    // value.
    struct Case
    {
        VertexField field;
        H::EFieldOperation op;
    } cases[] = {
        {VertexField(Devices::eFieldFloat3, Devices::eUsagePosition), H::eSkip},
        {VertexField(Devices::eFieldFloat3, Devices::eUsageNormal), H::eInterpolateNormalized},
        {VertexField(Devices::eFieldFloat1, Devices::eUsageNormal), H::eInterpolate},
        {VertexField(Devices::eFieldFloat1, 5), H::eFirst},
        {VertexField(Devices::eFieldUByte4Norm, Devices::eUsageTexCoord), H::eInterpolate},
        {VertexField(Devices::eFieldFloat1, Devices::eUsageTexCoord), H::eInterpolate},
        {VertexField(9, Devices::eUsageTexCoord), H::eFirst},
    };
    for (const Case& c : cases)
        EXPECT_EQ(H::DefaultOperation(c.field), c.op) << c.field.usage << " " << c.field.type;

    EditableLineBuffer lines(Devices::FormatCache::Acquire(Devices::eVFPosition));
    H helper(lines);
    std::vector<VertexField> many;
    // The fields differ in their usage index, so none is a repeat of another.
    for (int i = 0; i < 33; ++i)
        many.push_back(VertexField(Devices::eFieldFloat1, Devices::eUsageTexCoord, -1, i));
    // Going over the limit returns false, but the first 32 fields stay included.
    EXPECT_FALSE(helper.IncludeChannels(many.data(), 33));
    EXPECT_EQ(helper.Entries().size(), 32u);
    EXPECT_EQ(helper.ExcludeChannels(&many[5], 1), 1);
    EXPECT_EQ(helper.Entries().size(), 31u);
}

// Lines of position and a colour (four bytes), two vertices; `base` numbers
// them in the descriptors.
struct Rig
{
    Objects::AutoPtr<Devices::AVertexFormat> format{new Devices::AVertexFormat()};
    Objects::AutoPtr<EditableLineBuffer> lines;
    explicit Rig(uint32_t base, const float* normals = nullptr)
    {
        format->AddField(VertexField(Devices::eFieldFloat3, Devices::eUsagePosition, 0));
        // Offsets count floats: the four colour bytes fill one float slot at 3, and the normal
        // takes 4 to 6.
        format->AddField(VertexField(Devices::eFieldUByte4Norm, Devices::eUsageColor, 3));
        if (normals)
            format->AddField(VertexField(Devices::eFieldFloat3, Devices::eUsageNormal, 4));
        lines = new EditableLineBuffer(format.Get());
        // Seven floats cover the larger format. Without normals the last three lie beyond
        // VertexBytes().
        float v[2][7] = {{0, 0, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0, 0}};
        const uint8_t colours[2][4] = {{10, 100, 0, 255}, {21, 200, 0, 255}};
        for (int i = 0; i < 2; ++i)
        {
            // The colour is copied as raw bytes into its float slot; assigning it as a number
            // would change the bits.
            std::memcpy(&v[i][3], colours[i], 4);
            if (normals)
                std::memcpy(&v[i][4], normals + 3 * i, 12);
        }
        lines->MoveTo(v[0], lines->VertexBytes(), nullptr);
        // The descriptor belongs to the segment, so it goes with LineTo, and MoveTo has none.
        lines->LineTo(v[1], lines->VertexBytes(), nullptr, base, base + 1, 0);
    }
};

TEST(StyleChannelHelperTest, ChannelsFollowWhereTheOutputVertexLiesOnItsSegment)
{
    const float normals[6] = {1, 0, 0, 0, 1, 0};
    // With base 0 the descriptors' numbers are used directly; with base 100 they need an index
    // table. The results must be the same.
    for (uint32_t base : {0u, 100u})
    {
        Rig rig(base, normals);
        H helper(*rig.lines);
        const auto& fields = rig.format->Fields();
        ASSERT_TRUE(helper.IncludeChannels(fields.data(), int(fields.size())));
        Devices::AVertexFormat* out = helper.AcquireFormat(nullptr);
        ASSERT_TRUE(out);
        EXPECT_EQ(helper.MappedCount(), 2) << "position is not written";
        EXPECT_EQ(helper.IndexBase(), base);
        EXPECT_EQ(helper.HasIndexTable(), base != 0);
        // Once the format has been acquired the set of channels is fixed: including fails, and
        // excluding gives -1 instead of a count.
        EXPECT_FALSE(helper.IncludeChannels(fields.data(), 1));
        EXPECT_EQ(helper.ExcludeChannels(fields.data(), 1), -1);

        // Output vertices halfway, beyond the end and before the start.
        Devices::VertexBufferBuilder builder(out);
        // The place along the segment is x / 10. The first vertex gives 0.5, its sideways shift of
        // 3 having no effect; 14 gives 1.4, held at 1, and -2 gives -0.2, held at 0.
        builder.AddPosition(5.0f, 3.0f, 0.0f);
        builder.AddPosition(14.0f, 0.0f, 0.0f);
        builder.AddPosition(-2.0f, 0.0f, 0.0f);
        Objects::AutoPtr<Devices::LineMappings> mappings(new Devices::LineMappings());
        // Ties output vertices 0 to 2 to the segment from base to base + 1.
        mappings->Add({0, int(base), int(base + 1), 0, 2});
        mappings->Add({0, int(base + 7), int(base + 8), 0, 2}); // outside the index range: ignored
        helper.ProcessChannels(builder, *mappings);
        const int colour = out->OffsetOfSemantic(Devices::eUsageColor);
        const int normal = out->OffsetOfSemantic(Devices::eUsageNormal);
        const float* s = builder.Stream(0);
        const int stride = builder.Stride(0);
        uint8_t c[4];
        std::memcpy(c, s + colour, 4);
        // 10 + 0.5 * 11 is 15.5 and the fraction is cut off, not rounded up. The second byte is
        // 100 + 0.5 * 100 = 150.
        EXPECT_EQ(c[0], 15);
        EXPECT_EQ(c[1], 150);
        // Halfway between the two normals lies (0.5, 0.5, 0) with length 0.7071; dividing by that
        // length gives 0.7071 for each part.
        EXPECT_NEAR(s[normal], 0.70710678f, 1e-6f);
        EXPECT_NEAR(s[normal + 1], 0.70710678f, 1e-6f);
        std::memcpy(c, s + stride + colour, 4);
        EXPECT_EQ(c[0], 21) << "beyond the end: t = 1";
        std::memcpy(c, s + 2 * stride + colour, 4);
        EXPECT_EQ(c[0], 10) << "before the start: t = 0";
    }
}

TEST(StyleChannelHelperTest, NearestCopiesAndUnusableDescriptors)
{
    Rig rig(0);
    H helper(*rig.lines);
    const auto& fields = rig.format->Fields();
    // An operation passed here replaces the default, which would have interpolated the colour to
    // 15.
    ASSERT_TRUE(helper.IncludeChannels(fields.data(), int(fields.size()), H::eNearest));
    Devices::AVertexFormat* out = helper.AcquireFormat(nullptr);
    Devices::VertexBufferBuilder builder(out);
    builder.AddPosition(5.0f, 0.0f, 0.0f);
    H::MappedVertices mapped{{0, 0, 1, 0}};
    helper.ProcessChannels(builder, mapped);
    uint8_t c[4];
    std::memcpy(c, builder.Stream(0) + out->OffsetOfSemantic(Devices::eUsageColor), 4);
    EXPECT_EQ(c[0], 10) << "t = 0.5 takes the first";

    // Descriptors naming indices far apart would need a huge table: refused,
    // and nothing is processed.
    Rig far(0);
    // The numbers now span 0 to 4000000000. The format is still acquired, so a mapped count of 0
    // is the only sign that no channel will be written.
    far.lines->Polylines()[0].segmentIndices[0].mSecondVertex = 4000000000u;
    H refused(*far.lines);
    ASSERT_TRUE(refused.IncludeChannels(far.format->Fields().data(), int(far.format->Fields().size())));
    ASSERT_TRUE(refused.AcquireFormat(nullptr));
    EXPECT_EQ(refused.MappedCount(), 0);
}
} // namespace
} // namespace Vyx::Graphics
