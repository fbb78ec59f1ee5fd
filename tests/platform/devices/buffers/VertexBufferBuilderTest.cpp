/*
 * Fills vertex builders by hand, from raw floats, from finished buffers and from other builders,
 * then reads the interleaved floats of stream 0 to see where each value landed. Calls that add
 * vertices return the index of the first one added, and appends or inserts that are refused return
 * -1 and leave the builder as it was. Finished buffers serve as the source for appends, with or
 * without a matrix. The last test concerns the reference one buffer holds on another.
 */
#include "platform/devices/buffers/VertexBufferBuilder.h"
#include "platform/devices/DeviceTypes.h"
#include "platform/devices/buffers/FormatCache.h"
#include "platform/devices/buffers/VertexBuffer.h"
#include "platform/devices/buffers/VertexFormat.h"
#include "platform/objects/math/ADevMatrix.h"
#include "tests/platform/devices/DeviceTestSupport.h"

namespace DeviceTests
{

TEST(VertexBufferBuilderTest, DrawOrderZWritesTheChannelOfTheCurrentVertex)
{
    // Three position floats and one draw order make four words a vertex, so the draw orders lie at
    // s[3] and s[7].
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFDrawOrder));
    vb.AddPosition(1.0f, 2.0f, 3.0f);
    vb.AddPosition(4.0f, 5.0f, 6.0f);
    // The vertex added last is the current one, so this value goes to the second vertex until
    // CurrentVertex moves back to the first.
    EXPECT_TRUE(vb.DrawOrderZ(0.25f));
    vb.CurrentVertex(0);
    EXPECT_TRUE(vb.DrawOrderZ(0.75f));
    const float* s = vb.Stream(0);
    EXPECT_FLOAT_EQ(s[3], 0.75f);
    EXPECT_FLOAT_EQ(s[7], 0.25f);
    EXPECT_FLOAT_EQ(s[4], 4.0f);

    VertexBufferBuilder plain(FormatCache::Acquire(eVFPosition));
    plain.AddPosition(0.0f, 0.0f, 0.0f);
    // The format has no draw order channel, so there is nothing to write and the call says so.
    EXPECT_FALSE(plain.DrawOrderZ(0.5f));
}

TEST(VertexBufferBuilderTest, AppendsBuffersTransformedAndRefusesOtherFormats)
{
    VertexBufferBuilder source(FormatCache::Acquire(eVFPosition | eVFNormal));
    const int v = source.AddPosition(1.0f, 0.0f, 0.0f);
    source.SetNormal(v, 1.0f, 0.0f, 0.0f);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = source.ToVertexBuffer();
    ASSERT_NE(buffer, nullptr);

    VertexBufferBuilder target(FormatCache::Acquire(eVFPosition | eVFNormal));
    // A quarter turn about z (x -> y) followed by a move of 10 along x.
    Vyx::Objects::ADevMatrix m;
    // Points are row vectors, with the move in row 3: (1, 0, 0) picks row 0, which is (0, 1, 0),
    // and the move makes it (10, 1, 0).
    m(0, 0) = 0.0f, m(0, 1) = 1.0f, m(1, 0) = -1.0f, m(1, 1) = 0.0f;
    m(3, 0) = 10.0f;
    EXPECT_EQ(target.AppendVertexBuffer(buffer, &m), 0);
    const float* p = target.Stream(0);
    EXPECT_FLOAT_EQ(p[0], 10.0f);
    EXPECT_FLOAT_EQ(p[1], 1.0f);
    EXPECT_NEAR(p[3], 0.0f, 1e-6f); // the normal turns with the geometry, without the move
    EXPECT_NEAR(p[4], 1.0f, 1e-6f);

    VertexBufferBuilder other(FormatCache::Acquire(eVFPosition));
    // The buffer carries normals and this builder does not; the formats must be equal for an
    // append.
    EXPECT_EQ(other.AppendVertexBuffer(buffer), -1);
    EXPECT_EQ(other.VertexCount(), 0);
    buffer = nullptr;
}

TEST(VertexBufferBuilderTest, EveryAppendedVertexBehindHeldOnesIsTransformed)
{
    VertexBufferBuilder source(FormatCache::Acquire(eVFPosition | eVFNormal));
    for (float x : {1.0f, 2.0f, 3.0f})
        source.SetNormal(source.AddPosition(x, x, 0.0f), 0.0f, 1.0f, 0.0f);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = source.ToVertexBuffer();
    ASSERT_NE(buffer, nullptr);

    VertexBufferBuilder target(FormatCache::Acquire(eVFPosition | eVFNormal));
    // One vertex held beforehand puts the appended ones at 1 to 3, so a transform that started at
    // vertex 0 would spoil this one.
    target.SetNormal(target.AddPosition(7.0f, 7.0f, 7.0f), 0.0f, 0.0f, 1.0f);
    // A quarter turn about z (x -> y, y -> -x) followed by a move of 10 along z.
    Vyx::Objects::ADevMatrix m;
    m(0, 0) = 0.0f, m(0, 1) = 1.0f, m(1, 0) = -1.0f, m(1, 1) = 0.0f;
    m(3, 2) = 10.0f;
    EXPECT_EQ(target.AppendVertexBuffer(buffer, &m), 1);
    ASSERT_EQ(target.VertexCount(), 4);
    const float* p = target.Stream(0);
    const float held[] = {7, 7, 7, 0, 0, 1};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(p[k], held[k]) << "the held vertex is left as it was, " << k;
    for (int v = 1; v <= 3; ++v)
    {
        // Six words a vertex. Source vertex 2 is (2, 2, 0) and turns into (-2, 2, 0), then moves
        // to (-2, 2, 10); its normal (0, 1, 0) turns into (-1, 0, 0).
        const float* q = p + 6 * v;
        const float x = static_cast<float>(v);
        EXPECT_FLOAT_EQ(q[0], -x) << v;
        EXPECT_FLOAT_EQ(q[1], x) << v;
        EXPECT_FLOAT_EQ(q[2], 10.0f) << v;
        EXPECT_NEAR(q[3], -1.0f, 1e-6f) << v;
        EXPECT_NEAR(q[4], 0.0f, 1e-6f) << v;
        EXPECT_NEAR(q[5], 0.0f, 1e-6f) << v;
    }
    buffer = nullptr;
}

} // namespace DeviceTests

namespace DeviceTests
{
// The vertices of each layout a merge appends come out, bit for bit, as a
// plain append makes them: every vertex copied one by one, its position
// through the matrix (divided by w) and its normal through the inverse's
// transpose, both summed in row order. The values hold signed zeros, so that
// a sum taken in another order or a skipped zero term shows.
TEST(VertexBufferBuilderTest, AppendedBuffersMatchAVertexByVertexAppendBitForBit)
{
    using Vyx::Objects::ADevMatrix;
    ADevMatrix move;
    // Adding -0.0 keeps a sum of negative zeros negative, where adding 0.0 would make it positive.
    move(3, 0) = 5.0f, move(3, 2) = -0.0f;
    ADevMatrix turn; // a turn about z, a stretch along y and a move
    // Row 0 has length 1 and row 1 length 2, so normals need the inverse's transpose; the matrix
    // itself would tilt them wrongly.
    turn(0, 0) = 0.6f, turn(0, 1) = 0.8f, turn(1, 0) = -1.6f, turn(1, 1) = 1.2f;
    turn(3, 0) = 1.5f, turn(3, 1) = -2.25f, turn(3, 2) = 7.0f;
    ADevMatrix perspective = turn;
    // This makes w = 0.5 * z + 2, so a vertex with z = 0 has its transformed position halved.
    perspective(2, 3) = 0.5f, perspective(3, 3) = 2.0f;
    const ADevMatrix* matrices[] = {nullptr, &move, &turn, &perspective};
    const uint32_t layouts[] = {eVFPosition,
                                eVFPosition | eVFNormal,
                                eVFPosition | eVFNormal | eVFTexCoord0,
                                eVFPosition | eVFColor,
                                eVFPosition | eVFNormal | eVFColor | eVFTexCoord0,
                                eVFPosition | eVFDrawOrder | eVFColorFloat4};
    for (uint32_t bits : layouts)
        for (int which = 0; which < 4; ++which)
        {
            const ADevMatrix* matrix = matrices[which];
            AVertexFormat* format = FormatCache::Acquire(bits);
            const int stride = format->Stride(0);
            VertexBufferBuilder source(format);
            std::vector<float> data;
            // Every fifth word along v + k is a zero, negative when v + k is odd: v = 0, k = 0
            // gives 0.0 and v = 5, k = 0 gives -0.0. The others vary, as v = 1, k = 0 gives 0.37 *
            // 7 - 4 = -1.41.
            for (int v = 0; v < 24; ++v)
                for (int k = 0; k < stride; ++k)
                    data.push_back((v + k) % 5 == 0 ? ((v + k) % 2 ? -0.0f : 0.0f)
                                                      : 0.37f * float(v * 7 + k * 3) - 4.0f);
            ASSERT_EQ(source.AddVertices(24, data.data()), 0);
            Vyx::Objects::AutoPtr<AVertexBuffer> buffer = source.ToVertexBuffer();
            ASSERT_NE(buffer, nullptr);

            VertexBufferBuilder appended(format), plain(format);
            // Both builders start with the same vertex, so the appended ones never begin at index
            // 0.
            std::vector<float> held(size_t(stride), 3.0f);
            appended.AddVertex(held.data());
            plain.AddVertex(held.data());
            for (int round = 0; round < 3; ++round)
            {
                // The three rounds start at 1, 25 and 49, so later appends also meet vertices that
                // an earlier one has transformed and must not touch again.
                EXPECT_EQ(appended.AppendVertexBuffer(buffer, matrix), 1 + 24 * round);
                ADevMatrix inverseTranspose;
                if (matrix)
                    inverseTranspose.SetTranspose(ADevMatrix::Invert(*matrix));
                for (int v = 0; v < 24; ++v)
                {
                    const float* from = data.data() + size_t(v) * size_t(stride);
                    // The whole vertex is copied first; only its position and normal are then
                    // overwritten, which leaves colours, texture coordinates and draw order as
                    // given.
                    const int at = plain.AddVertex(from);
                    if (!matrix)
                        continue;
                    const Vyx::vec3<float> p{from[0], from[1], from[2]};
                    const Vyx::vec3<float> t = matrix->TransformPoint(p);
                    // The brackets fix the order of the sum. Floating-point addition is not
                    // associative, so another grouping could change the last bits.
                    const float w =
                        ((p.x * (*matrix)(0, 3) + p.y * (*matrix)(1, 3)) + p.z * (*matrix)(2, 3)) + (*matrix)(3, 3);
                    // A w of zero divides by 1 instead, which leaves the point as transformed.
                    const float d = w != 0.0f ? w : 1.0f;
                    plain.SetPosition(at, t.x / d, t.y / d, t.z / d);
                    if (bits & eVFNormal)
                    {
                        const Vyx::vec3<float> n = inverseTranspose.TransformDirection(Vyx::vec3<float>{from[3], from[4], from[5]});
                        plain.SetNormal(at, n.x, n.y, n.z);
                    }
                }
            }
            ASSERT_EQ(appended.VertexCount(), plain.VertexCount());
            // Bytes are compared because == takes -0.0 and 0.0 as equal and would miss a lost
            // sign.
            EXPECT_EQ(std::memcmp(appended.Stream(0), plain.Stream(0),
                                  sizeof(float) * size_t(stride) * size_t(plain.VertexCount())),
                      0)
                << "layout " << bits << ", matrix " << which;
            buffer = nullptr;
        }
}

TEST(VertexBufferBuilderTest, InsertedVerticesGoBeforeTheGivenVertexOrNowhere)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition));
    VertexBufferBuilder more(FormatCache::Acquire(eVFPosition));
    for (float x : {0.0f, 1.0f, 2.0f})
        vb.AddPosition(x, 0.0f, 0.0f);
    for (float x : {10.0f, 11.0f})
        more.AddPosition(x, 0.0f, 0.0f);
    // With three vertices held, places 0 to 3 are valid; 4 and -1 are not.
    EXPECT_EQ(vb.InsertVertexBufferBuilder(more, 4), -1);
    EXPECT_EQ(vb.InsertVertexBufferBuilder(more, -1), -1);
    VertexBufferBuilder other(FormatCache::Acquire(eVFPosition | eVFNormal));
    other.AddPosition(5.0f, 0.0f, 0.0f);
    EXPECT_EQ(vb.InsertVertexBufferBuilder(other, 0), -1);
    ASSERT_EQ(vb.VertexCount(), 3);
    EXPECT_EQ(vb.InsertVertexBufferBuilder(more, 1), 1);
    const float expected[] = {0, 10, 11, 1, 2};
    ASSERT_EQ(vb.VertexCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(vb.Stream(0)[i * 3], expected[i]) << i;
    // A place equal to the count appends: 10 and 11 become vertices 5 and 6, so the x read at word
    // 18 is 11.
    EXPECT_EQ(vb.InsertVertexBufferBuilder(more, 5), 5);
    EXPECT_FLOAT_EQ(vb.Stream(0)[6 * 3], 11.0f);
}
} // namespace DeviceTests

namespace DeviceTests
{
TEST(VertexBufferBuilderTest, GivenVerticesAreKeptAfterThoseHeldAndMakeTheBufferUnchanged)
{
    VertexBufferBuilder vb(FormatCache::Acquire(eVFPosition | eVFTexCoord0));
    const float first[5] = {1, 2, 3, 4, 5};
    const float more[10] = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(vb.AddVertices(1, first), 0);
    EXPECT_EQ(vb.AddVertices(2, more), 1);
    // Room given without values comes cleared.
    EXPECT_EQ(vb.AddVertices(1, nullptr), 3);
    ASSERT_EQ(vb.VertexCount(), 4);
    Vyx::Objects::AutoPtr<AVertexBuffer> buffer = vb.ToVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->VertexCount(), 4);
    const auto* data = reinterpret_cast<const float*>(buffer->StreamData(0));
    // At five words a vertex, the first three fill words 0 to 14 with 1 to 15, in the order given;
    // the cleared fourth takes words 15 to 19.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(data[i], float(i + 1)) << i;
    for (int i = 15; i < 20; ++i)
        EXPECT_EQ(data[i], 0.0f) << i;
}

TEST(VertexBufferBuilderTest, ABufferHoldsItsInstancedBufferButNotItself)
{
    Vyx::Objects::AutoPtr<AVertexBuffer> shape(new AVertexBuffer(FormatCache::Acquire(eVFPosition), 6));
    Vyx::Objects::AutoPtr<AVertexBuffer> page(new AVertexBuffer(FormatCache::Acquire(eVFPosition), 12));
    const int held = shape->RefCount();
    page->InstancedBuffer(shape.Get());
    EXPECT_EQ(page->InstancedBuffer(), shape.Get());
    EXPECT_EQ(shape->RefCount(), held + 1);
    page->InstancedBuffer(nullptr);
    EXPECT_EQ(shape->RefCount(), held);
    // A buffer that is its own instanced buffer keeps no reference on itself.
    const int own = page->RefCount();
    // Setting itself also lets go of shape. A counted reference to itself would keep the page's
    // count from ever reaching zero, and the page would never be freed.
    page->InstancedBuffer(page.Get());
    EXPECT_EQ(page->RefCount(), own);
    // The page took no reference on itself, so replacing that pointer must not release one either;
    // its count stays the same while shape gains one again.
    page->InstancedBuffer(shape.Get());
    EXPECT_EQ(page->RefCount(), own);
    EXPECT_EQ(shape->RefCount(), held + 1);
    page = nullptr;
    EXPECT_EQ(shape->RefCount(), held) << "the page lets go of it";
}
} // namespace DeviceTests
